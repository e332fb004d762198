// The packing stage of an upload, on the runner's task queue: the remote
// folder, then the packer, whose ready archives go to the upload thread.
#include "app/child_process.h"
#include "app/config.h"
#include "app/debug_trace.h"
#include "project/pack_progress.h"
#include "project/project.h"
#include "upload/transfer_journey.h"
#include "upload/upload_commands.h"
#include "upload/upload_runner.h"
#include "upload/upload_task.h"

#include <chrono>
#include <thread>
#include <vector>

namespace
{

struct PackContext {
    std::shared_ptr<UploadTask> pTask;
    FileReadyQueue *pQueue;
};

// The packer's progress callback; false once the upload is stopped.
bool DataCompress_cb(int nKind, int64_t nCount, const std::string &strValue, void *pContext)
{
    auto *pCtx = static_cast<PackContext *>(pContext);
    UploadTask &task = *pCtx->pTask;
    switch (nKind) {
    case PACK_PROGRESS_TOTAL:
        task.OnTotal(static_cast<int>(nCount));
        break;
    case PACK_PROGRESS_ARCHIVE:
    case PACK_PROGRESS_FINAL: {
        FileReadyNotice tNotice = task.MakeNotice(strValue, nKind == PACK_PROGRESS_FINAL);
        tNotice.pTask = pCtx->pTask;
        // After a stop nothing more is queued: the stop already dropped its notices.
        if (!task.IsStopped())
            pCtx->pQueue->Add(tNotice);
        // Listed while the upload thread already sends it, and while 7z's
        // output is fresh in the cache: its headers only.
        RecordPackedArchive(*task.GetProject(), strValue);
        break;
    }
    case PACK_PROGRESS_TEXT:
        task.SendText(strValue);
        break;
    default:
        break;
    }
    return !task.IsStopped();
}

} // namespace

void CUploadRunner::KillStaleTools()
{
    // Left over from an earlier, interrupted upload.
    if (!m_exec.GetProgramName().empty())
        ::KillByName(m_exec.GetProgramName());
    ::KillByName("ssh");
    ::KillByName("enfuse");
}

bool CUploadRunner::MakeRemoteFolder(UploadTask &task)
{
    const std::string strGuid = task.GetProject()->GetGuid();
    const std::vector<std::string> vArgs =
        RemoteFolderSshArgs(GetConfig().GetStartDir(), task.GetTarget().strServer, strGuid);
    DebugTrace("%s\n", FormatCommandLine("ssh", vArgs).c_str());
    CAsyncExec exec;
    if (!exec.Execute("ssh", vArgs)) {
        task.SendText("ssh error: ssh could not be started (Debian package openssh-client)\r\n");
        return false;
    }
    if (!task.SetChild(exec.GetProcessId()))
        exec.Terminate();
    // Waited for, so that the first rsync does not race the folder's making;
    // ssh gives up connecting after 5 s by itself.
    exec.Wait(
        30000,
        [&task](const std::string &strLine, int, void *) {
            if (!strLine.empty())
                task.SendText(strLine + "\r\n");
            return !task.IsStopped();
        },
        nullptr);
    task.SetChild(-1);
    const bool bTimedOut = exec.GetResult() == EXEC_RESULT_TIMEOUT;
    exec.Terminate();
    const int nExit = exec.GetExitCode();
    if (!bTimedOut && nExit == 0)
        return true;
    char szText[160];
    snprintf(szText, sizeof(szText), "ssh error: the remote folder was not made (%s %d)\r\n",
             bTimedOut ? "no answer for" : "exit code", bTimedOut ? 30 : nExit);
    task.SendText(szText);
    return false;
}

void CUploadRunner::Pack(const std::shared_ptr<UploadTask> &pTask)
{
    UploadTask &task = *pTask;
    if (task.IsStopped() || m_bQuit)
        return;
    task.BeginPacking();
    task.SendText("上传连接中，请等待...\r\n");
    KillStaleTools();
    // Object storage needs no remote folder: there is no server to make it on.
    if (!task.GetTarget().bOss)
        MakeRemoteFolder(task);
    if (task.IsStopped())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    task.SendText("数据打包传输...\r\n");
    std::vector<std::string> vArchives;
    PackContext tCtx{pTask, &m_queue};
    const bool bPacked = task.GetProject()->CompressData(task.GetNodeId(), vArchives, DataCompress_cb, &tCtx);
    if (!bPacked && !task.IsStopped()) {
        // Without the last archive the upload cannot complete: end it now
        // rather than send the rest for nothing.
        task.SendText("数据打包失败\r\n");
        Stop(task);
        if (!task.GetTarget().bOss)
            CloseSharedConnection(task);
        task.PostFinished();
    }
}
