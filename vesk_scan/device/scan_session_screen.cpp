/*
 * Routes the main screen's session messages and timers to the CScanSession it owns, and runs node
 * previews on a background TaskQueue. HandleMessage dispatches by message id. Progress and node
 * events first reach the optional callbacks, then go unchanged to the scan control menu, whose
 * answer becomes the result. RefreshPreview captures the open project and queues a job under
 * m_taskMutex. RunPreviewJob then fills the host's strip and looks for a similar picture pair.
 * DrainPreviewJobs swaps the queue under the same mutex, so jobs already queued finish first.
 */
#include "device/scan_session_screen.h"

#include "app/config.h"
#include "app/task_queue.h"
#include "app/ui_text.h"
#include "device/session_messages.h"
#include "device/similarity_check.h"
#include "device/status_line.h"
#include "project/project.h"
#include "window/win_api.h"

CScanSessionScreen::CScanSessionScreen(IScanSessionHost &host, CThreadQueue *pScanQueue, CThreadQueue *pWorkerQueue)
    : m_host(host), m_pTasks(std::make_unique<TaskQueue>())
{
    // Both queues must be given; with only one, the session makes its own threads.
    if (pScanQueue != nullptr && pWorkerQueue != nullptr)
        m_pSession = std::make_unique<CScanSession>(host, m_info, *pScanQueue, *pWorkerQueue);
    else
        m_pSession = std::make_unique<CScanSession>(host, m_info);
}

CScanSessionScreen::~CScanSessionScreen()
{
    // Queued jobs capture this and use m_host and the callbacks, so they are run while every
    // member still exists.
    DrainPreviewJobs();
}

void CScanSessionScreen::DrainPreviewJobs()
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    m_pTasks.reset(); // runs what is queued, then ends its thread
    // A fresh queue lets RefreshPreview keep adding jobs after a drain.
    m_pTasks = std::make_unique<TaskQueue>();
}

bool CScanSessionScreen::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult)
{
    // Only progress and node events return something other than 0: the scan menu's answer.
    nResult = 0;
    switch (nMsg) {
    case VESKMSG_PROJECT_CTRL:
        m_pSession->OnMsgProjectCtrl();
        return true;
    case VESKMSG_DEVICE_ERROR:
        // wParam is the session's error mask; a mask with no box text shows no box.
        if (const char *pszText = DeviceErrorBoxText(static_cast<uint32_t>(wParam)))
            m_host.MessageBoxFromAnyThread(TrText("DeviceError", pszText), "错误", 0);
        return true;
    case VESKMSG_PROGRESS:
        if (fnOnProgress)
            fnOnProgress(wParam, lParam);
        nResult = m_host.SendToScanMenu(nMsg, wParam, lParam);
        return true;
    case VESKMSG_NODE_EVENT:
        if (fnOnNodeEvent)
            fnOnNodeEvent(static_cast<int>(wParam), static_cast<int32_t>(lParam));
        nResult = m_host.SendToScanMenu(nMsg, wParam, lParam);
        return true;
    case VESKMSG_REFRESH_PREVIEW:
        RefreshPreview(wParam != 0, static_cast<int32_t>(lParam));
        return true;
    default:
        return false;
    }
}

bool CScanSessionScreen::OnTimer(UINT_PTR nId)
{
    // Other timer ids return false so the host can handle them itself.
    if (nId != TMEVT_NET_STATE && nId != TMEVT_SCANNING && nId != TMEVT_SCANNINGSTOP_VERIFY)
        return false;
    m_pSession->OnTimer(nId);
    return true;
}

void CScanSessionScreen::RefreshPreview(bool bShow, int32_t nCheckNode)
{
    std::shared_ptr<CProject> pProject = m_pSession->GetProject();
    const int32_t nShown = pProject != nullptr ? pProject->GetCurrentNodeId() : -1;
    std::lock_guard<std::mutex> lock(m_taskMutex);
    // With no project, or a project with no current node (-1), the job only empties the strip.
    if (!bShow || nShown < 0) {
        m_pTasks->Add([this] { m_host.ShowNodePreview({}); });
        return;
    }
    // For example, RefreshPreview(true) with current node 5 checks node 5; the worker passes the
    // node it just verified instead.
    const int32_t nCheck = nCheckNode > 0 ? nCheckNode : nShown;
    m_pTasks->Add([this, pProject, nShown, nCheck] { RunPreviewJob(pProject, nShown, nCheck); });
}

// Task thread. The job holds the project it was given, so a project closed or
// replaced meanwhile is still whole here.
void CScanSessionScreen::RunPreviewJob(const std::shared_ptr<CProject> &pProject, int32_t nShown, int32_t nCheck)
{
    const CConfig &config = GetConfig();
    NodePreview tShown = CollectNodePreview(*pProject, nShown, config.GetPreviewDir());
    m_host.ShowNodePreview(tShown.vShown);
    // Restored copies of another node must not replace the strip's pictures.
    NodePreview tChecked = nCheck == nShown ? tShown : CollectNodePreview(*pProject, nCheck, config.GetTempDir());
    const int nPair = FindSimilarPair(tChecked.vCompared);
    if (fnOnSimilarityChecked)
        fnOnSimilarityChecked(nCheck, nPair);
    if (nPair > 0)
        m_host.MessageBoxFromAnyThread(TrText("SimilarityCheck", SIMILAR_IMAGES_WARNING), "警告", 0);
}
