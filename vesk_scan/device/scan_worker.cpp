// The worker thread: one request at a time from its queue — download,
// verification, the packing stage of an upload, the layout build.
#include "app/config.h"
#include "app/debug_trace.h"
#include "device/info_panel_text.h"
#include "device/metadata_download.h"
#include "device/node_journey.h"
#include "device/node_verify.h"
#include "device/scan_session.h"
#include "device/session_messages.h"
#include "project/project.h"
#include "project/project_paths.h"

namespace
{

constexpr int MAX_REDOWNLOAD_PASSES = 3;

} // namespace

void CScanSession::RunWorkerThread()
{
    {
        std::lock_guard<std::mutex> lock(m_switchMutex);
        m_pJobProject = GetProject();
        m_switches.clear(); // the open project now is the one they led to
    }
    while (!IsQuitting()) {
        // Waiting on the queue wakes at once on a message; the time limit
        // only lets the loop see the quitting flag.
        ThreadMsg msg;
        if (!m_workerQueue.WaitMessage(msg, VESKMSG_THREAD_FIRST, VESKMSG_THREAD_LAST, 800))
            continue;
        if (msg.message == VESKMSG_QUIT_THREAD)
            return;
        HandleWorkerMessage(msg);
    }
}

// Each request runs for the project that was open when it was posted (the
// switch markers in the queue tell), and the requests it makes for itself run
// for the same project, also when another project was opened meanwhile.
void CScanSession::HandleWorkerMessage(const ThreadMsg &msg)
{
    std::shared_ptr<CProject> pProject;
    {
        std::lock_guard<std::mutex> lock(m_switchMutex);
        if (msg.message == VESKMSG_PROJECT_SWITCHED) {
            if (!m_switches.empty()) {
                m_pJobProject = std::move(m_switches.front());
                m_switches.pop_front();
            }
            return;
        }
        pProject = m_pJobProject;
    }
    RunWorkerJob(msg, pProject);
    while (!m_vFollowUps.empty()) {
        ThreadMsg next = m_vFollowUps.front();
        m_vFollowUps.erase(m_vFollowUps.begin());
        RunWorkerJob(next, pProject);
    }
}

void CScanSession::PostFollowUp(const CProject &project, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (IsOpen(project))
        m_workerQueue.PostThreadMessage(nMsg, wParam, lParam);
    else
        m_vFollowUps.push_back({nMsg, wParam, lParam});
}

void CScanSession::RunWorkerJob(const ThreadMsg &msg, const std::shared_ptr<CProject> &pProject)
{
    if (pProject == nullptr)
        return;
    switch (msg.message) {
    case VESKMSG_DOWNLOAD_METADATA:
        OnDownloadMetadata(*pProject);
        break;
    case VESKMSG_VERIFY_DATA:
        OnVerifyData(*pProject);
        break;
    case MSG_BUILD_LAYOUT_FILE:
        OnBuildLayout(*pProject, msg);
        break;
    default:
        break;
    }
}

void CScanSession::OnDownloadMetadata(CProject &project)
{
    DebugTrace("VESKMSG_DOWNLOAD_METADATA is received\n");
    std::vector<DownloadRequest> vRequests;
    if (!project.GetDownloadQueue().TakeAll(vRequests)) {
        DebugTrace("no more request in queue\n");
        return;
    }
    CMetadataDownload download({project, m_info, m_host, m_exec, [this] { return WorkerStopped(); },
                                [this, &project] { PostFollowUp(project, VESKMSG_VERIFY_DATA); }});
    int nResult = download.Run(project.GetGuid(), vRequests);
    if (nResult == DOWNLOAD_FINISHED || nResult == DOWNLOAD_NOTHING) {
        ThreadMsg msg;
        if (!project.GetDownloadQueue().IsEmpty() &&
            !m_workerQueue.PeekMessage(msg, VESKMSG_THREAD_FIRST, VESKMSG_THREAD_LAST, FALSE)) {
            PostFollowUp(project, VESKMSG_DOWNLOAD_METADATA);
            m_info.Append("Post download signal by self\n");
        }
    } else if (nResult == DOWNLOAD_STOPPED) {
        project.GetDownloadQueue().Clear();
        m_vFollowUps.clear();
        // What was queued is gone, switch markers too: the jobs from now on
        // are the open project's.
        std::lock_guard<std::mutex> lock(m_switchMutex);
        m_workerQueue.RemoveAll();
        m_switches.clear();
        m_pJobProject = GetProject();
        DebugTrace("== after clear message queue ==\n");
    }
}

void CScanSession::OnVerifyData(CProject &project)
{
    CProject *pProject = &project;
    // The node whose scan produced the data (the operator may have selected
    // another node on the layout meanwhile).
    const int32_t nNode = ScanNodeOf(*pProject);
    std::vector<DownloadRequest> vRequests;
    std::vector<std::string> vNames;
    std::string strText;
    bool bOk = VerifyNodeContent(*pProject, nNode, vRequests, vNames, strText);
    if (!bOk && m_nDownloadRetry < MAX_REDOWNLOAD_PASSES) {
        RequestRedownload(*pProject, nNode, vRequests, vNames, strText);
        return;
    }
    if (bOk && !CheckNodeFileCounts(*pProject, nNode, strText)) {
        m_info.Append(strText);
        bOk = false;
    }
    FinishVerification(*pProject, nNode, bOk);
}

void CScanSession::RequestRedownload(CProject &project, int32_t nNode, const std::vector<DownloadRequest> &vRequests,
                                     const std::vector<std::string> &vNames, const std::string &strText)
{
    // psftp names a file when it starts, so a file cut short is in the set;
    // what is asked for again must leave it, or the pass would skip it.
    for (const std::string &strName : vNames)
        project.RemoveDownloadedFile(strName);
    project.RemoveDownloadedFile(NodeFolderName(nNode) + ".js");
    project.GetDownloadQueue().ReplaceAll(vRequests);
    m_info.Append("Verify data content:redownload missing files:\n");
    for (const std::string &strName : vNames)
        m_info.Append(strName, true);
    m_info.Append(strText);
    PostFollowUp(project, VESKMSG_DOWNLOAD_METADATA);
    ++m_nDownloadRetry;
}

void CScanSession::FinishVerification(CProject &project, int32_t nNode, bool bDone)
{
    project.SetNodeStatus(nNode, bDone ? NODE_STATUS_DONE : NODE_STATUS_FAILED);
    RecordNodeDownload(project, nNode, bDone, "the files did not pass verification");
    if (bDone) {
        // Every file is fetched and verified: the bar says so, whatever share
        // its last file-by-file step showed.
        SendToMainIfOpen(project, VESKMSG_PROGRESS, PROGRESS_DOWNLOAD, 100);
        SendToMainIfOpen(project, VESKMSG_NODE_EVENT, NODE_EVENT_VERIFIED, nNode);
        PostFollowUp(project, MSG_BUILD_LAYOUT_FILE, LAYOUT_BUILD_OF_NODE, nNode);
        m_info.Append("Final Verify Result:ok\n");
        project.WriteNodeLog(nNode, m_info.GetText());
        // lParam: the node to check for similar pictures.
        if (IsOpen(project))
            m_host.PostToMain(VESKMSG_REFRESH_PREVIEW, 1, nNode);
    } else {
        m_info.Append("Final Verify Result:error,scanning terminate\n");
        SendToMainIfOpen(project, VESKMSG_PROGRESS, PROGRESS_DOWNLOAD, NodeDownloadShare(project, nNode));
        SendToMainIfOpen(project, VESKMSG_NODE_EVENT, NODE_EVENT_DOWNLOAD_FAILED, nNode);
        project.SetActivity(PROJECT_ACTIVITY_IDLE);
        project.WriteNodeLog(nNode, m_info.GetText());
    }
    // The node's final status is the operator's work: keep it on disk now,
    // not only when the project is closed.
    project.Save(false);
}

void CScanSession::OnBuildLayout(CProject &project, const ThreadMsg &msg)
{
    DebugTrace("MSG_BUILD_LAYOUT_FILE is received\n");
    CProject *pProject = &project;
    const int32_t nNode =
        msg.wParam == LAYOUT_BUILD_OF_NODE ? static_cast<int32_t>(msg.lParam) : pProject->GetCurrentNodeId();
    if (GetConfig().IsLayoutDisplay() && m_fnLayoutBuilder) {
        m_fnLayoutBuilder(*pProject, nNode);
    } else {
        SendToMainIfOpen(*pProject, VESKMSG_PROGRESS, PROGRESS_DOWNLOAD, 100);
        SendToMainIfOpen(*pProject, VESKMSG_NODE_EVENT, NODE_EVENT_LAYOUT_BUILT, nNode);
    }
    pProject->SetActivity(PROJECT_ACTIVITY_IDLE);
}

bool CScanSession::IsOpen(const CProject &project) const
{
    return GetProject().get() == &project;
}

// A job that outlived its project (another one was opened meanwhile) keeps
// its node ids away from the screen, which shows the other project now.
void CScanSession::SendToMainIfOpen(const CProject &project, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (IsOpen(project))
        m_host.SendToMain(nMsg, wParam, lParam);
}
