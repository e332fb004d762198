#include "upload/headless_upload.h"

#include "device/session_messages.h"
#include "project/project.h"
#include "upload/upload_task.h"

CHeadlessUpload::CHeadlessUpload()
    : m_session(m_host, m_info), m_control(
                                     m_host, m_info, m_session.WorkerQueue(), [this] { return m_pProject; }, this)
{
    m_host.SetHandlers([this](UINT m, WPARAM w, LPARAM l) { return OnMainMessage(m, w, l); }, nullptr);
    m_host.SetAsker([this](const std::string &strText, const char *, UINT) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vBoxes.push_back(strText);
        return m_nAnswer.load();
    });
    m_session.SetUploadPackHandler(
        [](WPARAM wParam, LPARAM) { reinterpret_cast<UploadTask *>(wParam)->RunPackStage(); });
    m_session.StartThreads();
    m_uploadThread = std::thread([this] { UploadTask::Instance().RunUploadThread(&m_bQuit); });
}

CHeadlessUpload::~CHeadlessUpload()
{
    UploadTask &task = UploadTask::Instance();
    if (task.GetOwner() == this)
        task.RequestStop();
    // Threads may still send while they end: answer them without a pump.
    m_host.Close();
    m_bQuit = true;
    m_session.StopThreads();
    if (m_uploadThread.joinable())
        m_uploadThread.join();
    if (task.GetOwner() == this)
        task.SetWindow(nullptr, nullptr);
    task.SetMainScreen(nullptr);
    m_session.SetProject(nullptr);
}

void CHeadlessUpload::Open(CProject *pProject)
{
    m_pProject = pProject;
    // The caller owns the project and keeps it past Close, which lets go of it.
    m_session.SetProject(std::shared_ptr<CProject>(pProject, [](CProject *) {}));
}

bool CHeadlessUpload::Upload(int32_t nNodeId, int nTimeoutMs)
{
    m_bEnded = false;
    m_host.PostToMain(VESKMSG_UPLOAD_REQUEST, nNodeId >= 0 ? 1 : 0, nNodeId);
    // The request is handled (and refused or started) on the pump's first turn.
    m_host.Pump([] { return false; }, 50);
    if (m_pProject == nullptr || m_pProject->GetActivity() != PROJECT_ACTIVITY_UPLOADING)
        return false;
    return WaitEnded(nTimeoutMs);
}

bool CHeadlessUpload::WaitEnded(int nTimeoutMs)
{
    return m_host.Pump([this] { return m_bEnded.load(); }, nTimeoutMs);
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
    if (nMsg == VESKMSG_PROGRESS && wParam == 0 && lParam != 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vPercents.push_back(reinterpret_cast<const UploadTask *>(lParam)->GetPercent());
        return 0;
    }
    LRESULT nResult = 0;
    const bool bWasUploading = m_pProject != nullptr && m_pProject->GetActivity() == PROJECT_ACTIVITY_UPLOADING;
    if (m_control.HandleMessage(nMsg, wParam, lParam, nResult) && nMsg == VESKMSG_UPLOAD_FINISHED && bWasUploading &&
        m_pProject->GetActivity() == PROJECT_ACTIVITY_IDLE)
        m_bEnded = true;
    return nResult;
}
