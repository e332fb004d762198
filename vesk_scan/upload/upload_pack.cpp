// The packing stage of an upload, on the worker thread: the remote folder,
// then the packer, whose ready archives go to the upload thread's queue.
#include "app/child_process.h"
#include "app/config.h"
#include "app/debug_trace.h"
#include "project/project.h"
#include "upload/upload_commands.h"
#include "upload/upload_task.h"

#include <chrono>
#include <thread>
#include <vector>

void UploadTask::KillStaleTools()
{
    // Left over from an earlier, interrupted upload.
    if (!m_exec.GetProgramName().empty())
        ::KillByName(m_exec.GetProgramName());
    ::KillByName("ssh");
    ::KillByName("enfuse");
}

bool UploadTask::MakeRemoteFolder(const std::string &strServer, const std::string &strGuid)
{
    const std::vector<std::string> vArgs = RemoteFolderSshArgs(GetConfig().GetStartDir(), strServer, strGuid);
    DebugTrace("%s\n", FormatCommandLine("ssh", vArgs).c_str());
    CAsyncExec exec;
    if (!exec.Execute("ssh", vArgs)) {
        SendText("ssh error: ssh could not be started (Debian package openssh-client)\r\n");
        return false;
    }
    // Waited for, so that the first rsync does not race the folder's making;
    // ssh gives up connecting after 5 s by itself.
    exec.Wait(
        30000,
        [this](const std::string &strLine, int, void *) {
            if (!strLine.empty())
                SendText(strLine + "\r\n");
            return !IsStopped();
        },
        nullptr);
    const bool bTimedOut = exec.GetResult() == EXEC_RESULT_TIMEOUT;
    exec.Terminate();
    const int nExit = exec.GetExitCode();
    if (!bTimedOut && nExit == 0)
        return true;
    char szText[160];
    snprintf(szText, sizeof(szText), "ssh error: the remote folder was not made (%s %d)\r\n",
             bTimedOut ? "no answer for" : "exit code", bTimedOut ? 30 : nExit);
    SendText(szText);
    return false;
}

void UploadTask::RunPackStage()
{
    const int nGeneration = m_nGeneration;
    m_nPackGeneration = nGeneration;
    m_nPercent = 1;
    SendProgress();
    SendText("上传连接中，请等待...\r\n");
    CProject *pProject = m_pProject;
    if (pProject == nullptr)
        return;
    KillStaleTools();
    // Object storage needs no remote folder: there is no server to make it on.
    if (!GetConfig().IsOssUpload())
        MakeRemoteFolder(GetConfig().GetUploadUrl(), pProject->GetGuid());
    if (!KeepPacking())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SendText("数据打包传输...\r\n");
    m_queue.Clear();
    std::vector<std::string> vArchives;
    const bool bPacked = pProject->CompressData(m_nNodeId, vArchives, DataCompress_cb, this);
    if (!bPacked && !IsStopped() && nGeneration == m_nGeneration) {
        // Without the last archive the upload cannot complete: end it now
        // rather than send the rest for nothing.
        SendText("数据打包失败\r\n");
        m_queue.Clear();
        RequestStop();
        if (!GetConfig().IsOssUpload())
            CloseSharedConnection();
        PostFinished();
    }
}
