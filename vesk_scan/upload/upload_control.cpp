#include "upload/upload_control.h"

#include "app/debug_trace.h"
#include "app/thread_queue.h"
#include "device/info_panel_text.h"
#include "device/scan_session_host.h"
#include "device/session_messages.h"
#include "project/project.h"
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

} // namespace

CUploadControl::CUploadControl(IScanSessionHost &hostMain, CInfoPanelText &info, CThreadQueue &workerQueue,
                               std::function<CProject *()> fnProject, void *pOwner)
    : m_hostMain(hostMain), m_info(info), m_workerQueue(workerQueue), m_fnProject(std::move(fnProject)),
      m_pOwner(pOwner)
{
    UploadTask::Instance().SetMainScreen(&m_hostMain);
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
    case VESKMSG_UPLOAD_START:
        OnStartPacking(lParam);
        return true;
    case VESKMSG_UPLOAD_TEXT:
        OnText(wParam);
        return true;
    case VESKMSG_UPLOAD_FINISHED:
        OnFinished();
        return true;
    default:
        return false;
    }
}

std::string CUploadControl::UploadLogPath(const CProject &project)
{
    return project.GetProjectRoot() + "/" + project.GetGuid() + "/input/log/upload.log";
}

bool CUploadControl::ChosenNodesScanned(const CProject &project, int32_t nNodeId) const
{
    const std::vector<NodeInfo> vNodes = project.GetNodeList();
    if (vNodes.empty())
        return false;
    if (nNodeId >= 0)
        return project.GetNodeStatus(nNodeId) == NODE_STATUS_DONE;
    for (const NodeInfo &tNode : vNodes)
        if (tNode.status != NODE_STATUS_DONE)
            return false;
    return true;
}

void CUploadControl::OnRequest(WPARAM wParam, LPARAM lParam)
{
    CProject *pProject = m_fnProject();
    if (pProject == nullptr || pProject->GetCurrentNodeId() < 0 || pProject->GetActivity() != PROJECT_ACTIVITY_IDLE)
        return;
    const int32_t nNodeId = wParam != 0 ? static_cast<int32_t>(lParam) : -1;
    if (!ChosenNodesScanned(*pProject, nNodeId)) {
        m_hostMain.MessageBoxFromAnyThread("禁止上传:部分采集点尚未扫描或数据不完整!", "警告", BOX_OK);
        return;
    }
    if (m_hostMain.MessageBoxFromAnyThread("请确认是否已连接至上传网络? 如已经连接,点击确认进行上传!", "警告",
                                           BOX_OK_CANCEL) != IDOK)
        return;
    UploadTask &task = UploadTask::Instance();
    task.Reset();
    pProject->SetActivity(PROJECT_ACTIVITY_UPLOADING);
    m_info.Clear();
    const std::string strLog = UploadLogPath(*pProject);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(strLog).parent_path(), ec);
    m_info.SetLogFile(strLog, UPLOAD_LOG_THRESHOLD);
    task.SetWindow(&m_hostMain, m_pOwner);
    task.SetMainScreen(&m_hostMain);
    task.Start(pProject, nNodeId);
}

void CUploadControl::OnStartPacking(LPARAM lParam)
{
    m_workerQueue.PostThreadMessage(VESKMSG_UPLOAD_PACK, static_cast<WPARAM>(lParam), 0);
}

void CUploadControl::OnText(WPARAM wParam)
{
    if (wParam != 0)
        m_info.Append(reinterpret_cast<const char *>(wParam));
}

void CUploadControl::EnableScanMenu(bool bEnable)
{
    if (m_tHooks.fnEnableScanMenu)
        m_tHooks.fnEnableScanMenu(bEnable);
}

void CUploadControl::OnStop(WPARAM wParam)
{
    CProject *pProject = m_fnProject();
    if (pProject == nullptr || pProject->GetActivity() != PROJECT_ACTIVITY_UPLOADING)
        return;
    if (wParam == 0 && m_hostMain.MessageBoxFromAnyThread("请确认是否停止当前上传任务", "警告", BOX_OK_CANCEL) != IDOK)
        return;
    UploadTask &task = UploadTask::Instance();
    EnableScanMenu(false);
    task.Queue().Clear();
    task.RequestStop();
    Pause(1000);
    task.PostFinished();
    Pause(1000);
    EnableScanMenu(true);
}

void CUploadControl::OnFinished()
{
    CProject *pProject = m_fnProject();
    UploadTask &task = UploadTask::Instance();
    // Only the upload this screen started ends here.
    if (pProject == nullptr || pProject->GetActivity() != PROJECT_ACTIVITY_UPLOADING || task.GetProject() != pProject)
        return;
    EnableScanMenu(false);
    DebugTrace("TOTAL=%d, =%d, ErrorCount=%d\n", task.GetTotalCount(), task.GetOkCount(), task.GetErrorCount());
    m_bLastComplete = task.IsComplete();
    m_bLastRegistered = false;
    if (!m_bLastComplete) {
        pProject->SetUploadStatus(1);
        pProject->Save(false);
        m_hostMain.SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_UPLOAD_ENDED, -1);
        m_hostMain.MessageBoxFromAnyThread(" 上传终止或部分数据未成功上传, 请检查网络连接之后重新上载", "提示", BOX_OK);
    } else {
        pProject->SetUploadStatus(2);
        pProject->Save(false);
        m_bLastRegistered = RegisterProject(&task, pProject);
        m_hostMain.SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_UPLOAD_ENDED, 0);
        m_hostMain.MessageBoxFromAnyThread(" 项目上传完毕", "提示", BOX_OK);
    }
    pProject->SetActivity(PROJECT_ACTIVITY_IDLE);
    if (m_tHooks.fnProjectsChanged)
        m_tHooks.fnProjectsChanged();
    if (m_tHooks.fnFinishedToScanMenu)
        m_tHooks.fnFinishedToScanMenu(pProject->GetGuid());
    EnableScanMenu(true);
    task.SetFinished();
    m_info.SaveToLog();
    m_info.SetLogFile("", 0);
}
