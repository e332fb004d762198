/*
 * Drives the upload control without windows. The constructor routes the headless host's
 * main-thread messages to OnMainMessage and answers each question box with a fixed answer while
 * recording its text. Upload posts the request the menu would post and pumps once so it is
 * handled. WaitEnded then pumps until OnMainMessage sees a finished message take the project from
 * uploading back to idle. Percents and box texts are kept under a mutex so they can be read from
 * any thread.
 */
#include "upload/headless_upload.h"

#include "device/session_messages.h"
#include "project/project.h"
#include "upload/upload_task.h"

#include <algorithm>
#include <chrono>

CHeadlessUpload::CHeadlessUpload() : m_pHost(std::make_shared<CHeadlessSessionHost>())
{
    m_pHost->SetHandlers([this](UINT m, WPARAM w, LPARAM l) { return OnMainMessage(m, w, l); }, nullptr);
    m_pHost->SetAsker([this](const std::string &strText, const char *, UINT) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vBoxes.push_back(strText);
        return m_nAnswer.load();
    });
    // The control gets the project through a getter, so a project opened later is still seen.
    m_pControl = std::make_unique<CUploadControl>(m_pHost, m_info, [this] { return m_pProject; });
}

CHeadlessUpload::~CHeadlessUpload()
{
    // Threads may still send while they end: answer them without a pump.
    m_pHost->Close();
    // The host is closed first, then the control and its threads are destroyed explicitly before
    // the other members.
    m_pControl.reset();
}

void CHeadlessUpload::Open(CProject *pProject)
{
    // The no-op deleter leaves ownership with the caller.
    m_pProject = std::shared_ptr<CProject>(pProject, [](CProject *) {});
}

bool CHeadlessUpload::Upload(int32_t nNodeId, int nTimeoutMs)
{
    m_bEnded = false;
    // wParam 1 with the node id in lParam asks for one node; 0 asks for all.
    m_pHost->PostToMain(VESKMSG_UPLOAD_REQUEST, nNodeId >= 0 ? 1 : 0, nNodeId);
    // The request is handled (and refused or started) on the pump's first turn.
    m_pHost->Pump([] { return false; }, 50);
    // The project must have switched to uploading; otherwise the request was refused.
    if (!m_pProject || m_pProject->GetActivity() != PROJECT_ACTIVITY_UPLOADING)
        return false;
    return WaitEnded(nTimeoutMs);
}

bool CHeadlessUpload::WaitEnded(int nTimeoutMs)
{
    if (!fnOnTick)
        return m_pHost->Pump([this] { return m_bEnded.load(); }, nTimeoutMs);
    // With a tick callback the wait is split into slices of at most 1000 ms, with fnOnTick called
    // between slices until the deadline.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        const auto nLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - std::chrono::steady_clock::now()).count();
        if (m_pHost->Pump([this] { return m_bEnded.load(); }, static_cast<int>(std::clamp<int64_t>(nLeft, 0, 1000))))
            return true;
        // When no more than a second was left, the slice just pumped already reached the deadline.
        if (nLeft <= 1000)
            return false;
        fnOnTick();
    }
}

std::vector<std::string> CHeadlessUpload::BoxTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vBoxes;
}

std::vector<int> CHeadlessUpload::Percents() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vPercents;
}

LRESULT CHeadlessUpload::OnMainMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (fnOnMessage)
        fnOnMessage(nMsg, wParam, lParam);
    // Upload percents (wParam 0) are recorded and never passed to the control.
    if (nMsg == VESKMSG_PROGRESS && wParam == 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vPercents.push_back(static_cast<int>(lParam));
        return 0;
    }
    LRESULT nResult = 0;
    // Read before handling, so the end is detected only as a finished message that moves the
    // project from uploading to idle, not a finished message outside an upload.
    const bool bWasUploading = m_pProject && m_pProject->GetActivity() == PROJECT_ACTIVITY_UPLOADING;
    if (m_pControl->HandleMessage(nMsg, wParam, lParam, nResult) && nMsg == VESKMSG_UPLOAD_FINISHED && bWasUploading &&
        m_pProject->GetActivity() == PROJECT_ACTIVITY_IDLE)
        m_bEnded = true;
    return nResult;
}
