// The upload thread: takes the ready archives one by one and sends each to
// the upload server or to object storage, retrying a failed one at once.
#include "app/config.h"
#include "app/debug_trace.h"
#include "project/project.h"
#include "upload/object_uploader.h"
#include "upload/upload_commands.h"
#include "upload/upload_task.h"

#include <chrono>
#include <thread>

namespace
{

void Pause(int nMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}

} // namespace

void UploadTask::RunUploadThread(const std::atomic<bool> *pQuit)
{
    while (pQuit == nullptr || !*pQuit) {
        FileReadyNotice tNotice;
        if (!m_queue.Take(tNotice, 800))
            continue;
        if (tNotice.kind == NOTIFY_QUIT)
            return;
        if (tNotice.kind == NOTIFY_FILE_READY)
            HandleNotice(tNotice);
    }
}

void UploadTask::HandleNotice(FileReadyNotice tNotice)
{
    if (tNotice.generation != m_nGeneration)
        return; // queued for an upload that has ended
    bool bOk = false;
    int nErrorCode = 0;
    if (GetConfig().IsOssUpload())
        bOk = TransferToObjectStorage(tNotice, nErrorCode);
    else
        bOk = TransferToServer(tNotice);
    if (tNotice.generation != m_nGeneration)
        return;
    ++m_nDoneCount;
    if (bOk) {
        ++m_nOkCount;
        const int nCount = tNotice.count > 0 ? tNotice.count : 1;
        m_nPercent = m_nOkCount * 100 / nCount;
        SendProgress();
        if (GetConfig().IsOssUpload())
            SendText("Done\n");
        else
            Pause(200);
    } else {
        ++m_nErrorCount;
        if (tNotice.retries < UPLOAD_MAX_RETRIES && !IsStopped()) {
            ++tNotice.retries;
            Pause(500);
            m_queue.AddFront(tNotice);
            return;
        }
    }
    if (tNotice.final) {
        if (!GetConfig().IsOssUpload())
            CloseSharedConnection();
        m_nFinished = 1;
        m_nStop = 1;
        PostFinished();
    }
}

void UploadTask::CloseSharedConnection()
{
    // Nothing to close when the folder-making ssh never connected.
    ShellRunAndWait("ssh", CloseConnectionArgs(GetConfig().GetUploadUrl()));
}

bool UploadTask::TransferToObjectStorage(const FileReadyNotice &tNotice, int &nErrorCode)
{
    SendText(std::string(tNotice.path) + "\r\n");
    const bool bOk = m_pObjectUploader->WriteFile(tNotice.path, nErrorCode);
    if (bOk && nErrorCode == 0)
        return true;
    char szText[96];
    snprintf(szText, sizeof(szText), "Error:OSS upload<%d> err_code:%d\r\n", tNotice.index, nErrorCode);
    SendText(szText);
    return false;
}

bool UploadTask::TransferToServer(const FileReadyNotice &tNotice)
{
    CProject *pProject = m_pProject;
    if (pProject == nullptr)
        return false;
    SendText("数据上传:\r\n");
    SendText(std::string(tNotice.path) + "\r\n");
    const int nResult = RunTransfer(GetConfig().GetUploadUrl(), pProject->GetGuid(), tNotice.path);
    if (nResult == EXEC_RESULT_ENDED)
        return true;
    DebugTrace("upload asyncExec error:\n");
    char szText[64];
    snprintf(szText, sizeof(szText), "upload asyncExec error:%d\r\n", nResult);
    SendText(szText);
    return false;
}

int UploadTask::RunTransfer(const std::string &strServer, const std::string &strGuid, const std::string &strArchive)
{
    m_exec.ClearMatchers();
    for (const auto &[strText, nCode] : RsyncMarkers())
        m_exec.AddMatcher(strText, nCode);
    m_exec.ClearAnswers();
    m_exec.AddAnswer("y/n", "y");
    m_exec.AddAnswer("yes/no", "yes");
    const std::vector<std::string> vArgs = RsyncArgs(GetConfig().GetStartDir(), strServer, strGuid, strArchive);
    m_exec.Terminate();
    m_exec.SetResult(EXEC_RESULT_ENDED);
    if (IsStopped())
        return EXEC_RESULT_STOPPED;
    {
        std::lock_guard<std::mutex> lock(m_mutexTransfer);
        if (!m_exec.Execute("rsync", vArgs)) {
            SendText("rsync could not be started (Debian package rsync)\r\n");
            return 2;
        }
        m_nTransferPid = m_exec.GetProcessId();
    }
    m_exec.Wait(
        UPLOAD_RSYNC_IDLE_MS,
        [this](const std::string &strText, int, void *) {
            if (!strText.empty())
                SendText(strText + "\r\n");
            return !IsStopped();
        },
        nullptr);
    int nResult = m_exec.GetResult();
    {
        std::lock_guard<std::mutex> lock(m_mutexTransfer);
        m_nTransferPid = -1;
        // A marker or the time limit ended the wait: rsync may still run.
        if (m_exec.IsRunning())
            m_exec.Terminate();
    }
    const int nExit = m_exec.GetExitCode();
    m_exec.Terminate();
    // rsync can fail without printing any of the markers.
    if (nResult == EXEC_RESULT_ENDED && nExit != 0) {
        char szText[64];
        snprintf(szText, sizeof(szText), "rsync exit code:%d\r\n", nExit);
        SendText(szText);
        nResult = 2;
    }
    return nResult;
}
