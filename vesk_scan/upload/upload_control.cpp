/*
 * Turns the main screen's upload messages into checks, a started task and a recorded end.
 * OnRequest checks the open project, its scanned nodes and the object-storage credentials, asks
 * the user, marks the project uploading, points the info panel at the upload log and calls
 * StartUpload, which queues the entry and hands the task to the runner. The task reports back with
 * VESKMSG_UPLOAD_FINISHED carrying its generation. OnFinished accepts that only for m_pCurrent,
 * records the result through RecordEnd, shows the outcome and returns the project to idle.
 * Shutdown detaches the current task's window before waiting for the runner.
 */
#include "upload/upload_control.h"

#include "app/config.h"
#include "app/debug_trace.h"
#include "app/ui_text.h"
#include "device/info_panel_text.h"
#include "device/scan_session_host.h"
#include "device/session_messages.h"
#include "processing/archive_paths.h"
#include "project/project.h"
#include "upload/oss_credentials.h"
#include "upload/register_project.h"
#include "upload/transfer_journey.h"
#include "upload/upload_queue.h"
#include "upload/upload_record.h"
#include "upload/upload_task.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace
{

// Message box types of the session host.
constexpr UINT BOX_OK = 0;
constexpr UINT BOX_OK_CANCEL = 1;

void Pause(int nMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}

// Polls fnDone every 20 ms until it holds or the time is up, then asks fnDone once more, so a
// condition met right at the deadline still counts as done; it handles nothing the threads send
// meanwhile.
bool PlainWait(const std::function<bool()> &fnDone, int nTimeoutMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!fnDone() && std::chrono::steady_clock::now() < tEnd)
        Pause(20);
    return fnDone();
}

} // namespace

CUploadControl::CUploadControl(std::shared_ptr<IScanSessionHost> pHostMain, CInfoPanelText &info,
                               std::function<std::shared_ptr<CProject>()> fnProject)
    : m_pHostMain(std::move(pHostMain)), m_info(info), m_fnProject(std::move(fnProject))
{
}

CUploadControl::~CUploadControl()
{
    // Waits up to 15000 ms with the plain poll, since no message handling is available once the
    // control is being destroyed.
    Shutdown(PlainWait, 15000);
}

bool CUploadControl::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult)
{
    nResult = 0;
    switch (nMsg) {
    case VESKMSG_UPLOAD_REQUEST:
        OnRequest(wParam, lParam);
        return true;
    case VESKMSG_UPLOAD_STOP:
        OnStop(wParam);
        return true;
    case VESKMSG_UPLOAD_TEXT:
        OnText(wParam);
        return true;
    case VESKMSG_UPLOAD_FINISHED:
        OnFinished(lParam);
        return true;
    case VESKMSG_UPLOAD_RATE:
        // wParam is a std::string owned by the sender; nResult 1 tells it a rate was written, 0
        // that no upload runs. A null pointer still answers whether one runs.
        nResult = RateText(reinterpret_cast<std::string *>(wParam)) ? 1 : 0;
        return true;
    default:
        return false;
    }
}

bool CUploadControl::RateText(std::string *pText) const
{
    // An ended or stopped task no longer counts as running even while it is still m_pCurrent.
    // Rate().Text() takes a speed sample, so each call here adds one.
    if (!m_pCurrent || m_pCurrent->IsEnded() || m_pCurrent->IsStopped())
        return false;
    if (pText != nullptr)
        *pText = m_pCurrent->Rate().Text();
    return true;
}

std::string CUploadControl::UploadLogPath(const CProject &project)
{
    // For example, root "/data" and guid "abc" give "/data/abc/input/log/upload.log".
    return project.GetProjectRoot() + "/" + project.GetGuid() + "/input/log/upload.log";
}

bool CUploadControl::ChosenNodesScanned(const CProject &project, int32_t nNodeId) const
{
    const std::vector<NodeInfo> vNodes = project.GetNodeList();
    // A project without nodes can never be uploaded.
    if (vNodes.empty())
        return false;
    // A chosen node needs only its own status done; -1 (the whole project) needs every node done.
    if (nNodeId >= 0)
        return project.GetNodeStatus(nNodeId) == NODE_STATUS_DONE;
    for (const NodeInfo &tNode : vNodes)
        if (tNode.status != NODE_STATUS_DONE)
            return false;
    return true;
}

std::shared_ptr<UploadTask> CUploadControl::StartUpload(std::shared_ptr<CProject> pProject, int32_t nNodeId,
                                                        std::shared_ptr<IScanSessionHost> pWindow)
{
    // The target is read from the config at each call: the object-storage flag and the upload URL.
    return StartUpload(std::move(pProject), nNodeId,
                       UploadTarget{GetConfig().IsOssUpload(), GetConfig().GetUploadUrl()}, std::move(pWindow));
}

std::shared_ptr<UploadTask> CUploadControl::StartUpload(std::shared_ptr<CProject> pProject, int32_t nNodeId,
                                                        const UploadTarget &tTarget,
                                                        std::shared_ptr<IScanSessionHost> pWindow)
{
    // A null project returns before anything is queued, so no queue entry exists without a task.
    if (!pProject)
        return nullptr;
    // Kept until the upload is complete, so that a kill or a power cut cannot lose it.
    AddToUploadQueue({pProject->GetProjectFolder(), nNodeId, tTarget.Name()});
    auto pTask = std::make_shared<UploadTask>(std::move(pProject), nNodeId, tTarget, std::move(pWindow));
    // Replacing m_pCurrent before the start means a finished message from any earlier task no
    // longer matches its generation in OnFinished.
    m_pCurrent = pTask;
    m_runner.Start(pTask);
    return pTask;
}

void CUploadControl::OnRequest(WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<CProject> pProject = m_fnProject();
    // Not idle covers an upload already running, so a second request cannot start over the first.
    if (!pProject || pProject->GetCurrentNodeId() < 0 || pProject->GetActivity() != PROJECT_ACTIVITY_IDLE)
        return;
    // For example, wParam 1 and lParam 3 upload node 3; wParam 0 uploads the whole project
    // whatever lParam holds.
    const int32_t nNodeId = wParam != 0 ? static_cast<int32_t>(lParam) : -1;
    if (!ChosenNodesScanned(*pProject, nNodeId)) {
        m_pHostMain->MessageBoxFromAnyThread(TrText("CUploadControl", "禁止上传:部分采集点尚未扫描或数据不完整!"),
                                             "警告", BOX_OK);
        return;
    }
    // Only object-storage uploads need credentials here; an rsync target is not checked.
    if (GetConfig().IsOssUpload() && !ReadOssCredentials().IsSet()) {
        m_pHostMain->MessageBoxFromAnyThread(TrText("OssCredentials", OSS_NO_CREDENTIALS_TEXT), "错误", BOX_OK);
        return;
    }
    if (m_pHostMain->MessageBoxFromAnyThread(
            TrText("CUploadControl", "请确认是否已连接至上传网络? 如已经连接,点击确认进行上传!"), "警告",
            BOX_OK_CANCEL) != IDOK)
        return;
    // OnStop and OnFinished both act only while the project is uploading, so this step arms them.
    pProject->SetActivity(PROJECT_ACTIVITY_UPLOADING);
    m_info.Clear();
    const std::string strLog = UploadLogPath(*pProject);
    std::error_code ec;
    // Errors go to ec instead of throwing, so a log folder that cannot be made does not stop the
    // upload.
    std::filesystem::create_directories(std::filesystem::path(strLog).parent_path(), ec);
    m_info.SetLogFile(strLog, UPLOAD_LOG_THRESHOLD);
    StartUpload(pProject, nNodeId, m_pHostMain);
}

void CUploadControl::OnText(WPARAM wParam)
{
    // wParam 0 is ignored; any other value is read as NUL-terminated text that the sender still
    // owns.
    if (wParam != 0)
        m_info.Append(reinterpret_cast<const char *>(wParam));
}

void CUploadControl::EnableScanMenu(bool bEnable)
{
    if (m_tHooks.fnEnableScanMenu)
        m_tHooks.fnEnableScanMenu(bEnable);
}

void CUploadControl::StopUpload(UploadTask &task, bool bImmediate)
{
    // The runner stops the task first; the pauses give the stopped transfer time to wind down
    // before and after its end is posted.
    m_runner.Stop(task);
    if (!bImmediate)
        Pause(1000);
    task.PostFinished();
    if (!bImmediate)
        Pause(1000);
}

void CUploadControl::OnStop(WPARAM wParam)
{
    std::shared_ptr<CProject> pProject = m_fnProject();
    if (!pProject || pProject->GetActivity() != PROJECT_ACTIVITY_UPLOADING || !m_pCurrent)
        return;
    // wParam 0 asks the user first; any other value stops at once.
    if (wParam == 0 && m_pHostMain->MessageBoxFromAnyThread(TrText("CUploadControl", "请确认是否停止当前上传任务"),
                                                            "警告", BOX_OK_CANCEL) != IDOK)
        return;
    // The scan menu stays disabled through StopUpload's pauses and is enabled again after them.
    EnableScanMenu(false);
    StopUpload(*m_pCurrent, false);
    EnableScanMenu(true);
}

// The project's upload status: 2 only when all of it is on the server, which
// an upload of one node may complete; registered then.
void CUploadControl::RecordEnd(UploadTask &task)
{
    CProject &project = *task.GetProject();
    m_bLastComplete = task.IsComplete();
    m_bLastRegistered = false;
    // An incomplete upload keeps its queue entry, so it can be resumed, and leaves status 1.
    if (!m_bLastComplete) {
        project.SetUploadStatus(1);
        project.Save(false);
        return;
    }
    const UploadQueueEntry tEntry{project.GetProjectFolder(), task.GetNodeId(), task.GetTarget().Name()};
    // A node upload counts as whole when the record shows every archive of the project sent to
    // this target. For example, node 2 completes after nodes 0 and 1 were sent earlier, so the
    // project is registered.
    const bool bWhole = task.GetNodeId() == -1 || AllArchivesSent(project.GetProjectFolder(), task.GetTarget().Name(),
                                                                  ProjectArchivePaths(project, -1));
    if (!bWhole) {
        // Every archive of the node was checked on the target as it arrived.
        RemoveFromUploadQueue(tEntry);
        return;
    }
    project.SetUploadStatus(2);
    project.Save(false);
    long nStatus = 0;
    // If registration fails, the whole project's queue entry stays, so a later start can retry.
    m_bLastRegistered = RegisterProject(&task, &project, &nStatus);
    RecordRegistration(project, task.GetTarget().Name(), m_bLastRegistered, nStatus);
    if (m_bLastRegistered)
        RemoveFromUploadQueue({project.GetProjectFolder(), -1, task.GetTarget().Name()});
}

void CUploadControl::OnFinished(LPARAM lParam)
{
    // Only the upload this screen started last ends here.
    std::shared_ptr<UploadTask> pTask = m_pCurrent;
    // lParam is compared as int with the task's generation, so a late message from a replaced task
    // does nothing.
    if (!pTask || pTask->GetGeneration() != static_cast<int>(lParam))
        return;
    CProject &project = *pTask->GetProject();
    // OnFinished itself sets the activity to idle below, so a second finished message for the same
    // task stops here.
    if (project.GetActivity() != PROJECT_ACTIVITY_UPLOADING)
        return;
    EnableScanMenu(false);
    const UploadCounts tCounts = pTask->GetCounts();
    DebugTrace("TOTAL=%d, =%d, ErrorCount=%d\n", tCounts.totalCount, tCounts.okCount, tCounts.errorCount);
    RecordEnd(*pTask);
    if (!m_bLastComplete) {
        // The third argument is -1 for an incomplete upload and 0 for a complete one.
        m_pHostMain->SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_UPLOAD_ENDED, -1);
        m_pHostMain->MessageBoxFromAnyThread(
            TrText("CUploadControl", " 上传终止或部分数据未成功上传, 请检查网络连接之后重新上载"), "提示", BOX_OK);
    } else {
        m_pHostMain->SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_UPLOAD_ENDED, 0);
        m_pHostMain->MessageBoxFromAnyThread(TrText("CUploadControl", " 项目上传完毕"), "提示", BOX_OK);
    }
    // The project is idle before the hooks run, so a refreshed list or menu sees it free.
    project.SetActivity(PROJECT_ACTIVITY_IDLE);
    if (m_tHooks.fnProjectsChanged)
        m_tHooks.fnProjectsChanged();
    if (m_tHooks.fnFinishedToScanMenu)
        m_tHooks.fnFinishedToScanMenu(project.GetGuid());
    EnableScanMenu(true);
    m_info.SaveToLog();
    // Detaching with an empty path keeps later panel text out of this upload's log.
    m_info.SetLogFile("", 0);
}

bool CUploadControl::Shutdown(const CUploadRunner::Waiter &fnWait, int nTimeoutMs)
{
    // The task stops reporting to the window before the runner's threads are waited for.
    if (m_pCurrent)
        m_pCurrent->DetachWindow();
    return m_runner.Shutdown(fnWait, nTimeoutMs);
}
