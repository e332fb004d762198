// The upload thread: takes the ready archives one by one and sends each to
// the upload server or to object storage, retrying a failed one at once.
#include "app/config.h"
#include "app/debug_trace.h"
#include "project/project.h"
#include "project/transfer_record.h"
#include "upload/file_md5.h"
#include "upload/object_uploader.h"
#include "upload/oss_credentials.h"
#include "upload/transfer_journey.h"
#include "upload/upload_commands.h"
#include "upload/upload_record.h"
#include "upload/upload_runner.h"
#include "upload/upload_task.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace
{

void Pause(int nMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}

// The object uploader's part threads report each part sent.
bool ObjectProgress_cb(int nFlag, int nPartNumber, void *pContext)
{
    auto *pTask = static_cast<UploadTask *>(pContext);
    if (nFlag == 0)
        pTask->SendText(nPartNumber % 81 == 80 ? ".\n" : ".");
    return !pTask->IsStopped();
}

} // namespace

void CUploadRunner::RunThread()
{
    while (!m_bQuit) {
        FileReadyNotice tNotice;
        if (!m_queue.Take(tNotice, 800))
            continue;
        if (tNotice.kind == NOTIFY_QUIT)
            return;
        if (tNotice.kind == NOTIFY_FILE_READY && tNotice.pTask)
            HandleNotice(std::move(tNotice));
    }
}

void CUploadRunner::HandleNotice(FileReadyNotice tNotice)
{
    UploadTask &task = *tNotice.pTask;
    // A stopped upload's end was posted by whoever stopped it.
    if (task.IsStopped())
        return;
    int nErrorCode = 0;
    task.Rate().BeginArchive();
    const bool bOk = task.GetTarget().bOss ? TransferToObjectStorage(tNotice, nErrorCode) : TransferToServer(tNotice);
    if (task.IsStopped())
        return;
    if (bOk || tNotice.retries >= UPLOAD_MAX_RETRIES) {
        std::error_code ec;
        const auto nSize = std::filesystem::file_size(tNotice.path, ec);
        task.Rate().EndArchive(ec ? 0 : static_cast<int64_t>(nSize));
    }
    task.CountTry(bOk, tNotice.count);
    if (bOk) {
        RecordArchiveSent(task.GetProject()->GetProjectFolder(), task.GetTarget().Name(), tNotice.path);
        task.SendProgress();
        if (task.GetTarget().bOss)
            task.SendText("Done\n");
        else
            Pause(200);
    } else if (tNotice.retries < UPLOAD_MAX_RETRIES) {
        ++tNotice.retries;
        Pause(500);
        m_queue.AddFront(tNotice);
        return;
    } else if (nErrorCode == OSS_UPLOAD_ERR_HEAD) {
        // The service does not answer at all: every archive after this one
        // would wait out the same time limits. The upload ends incomplete.
        task.SendText("对象存储服务无应答,上传终止\r\n");
        Stop(task);
        task.PostFinished();
        return;
    }
    if (tNotice.final) {
        if (!task.GetTarget().bOss)
            CloseSharedConnection(task);
        task.PostFinished();
    }
}

void CUploadRunner::CloseSharedConnection(const UploadTask &task)
{
    // Nothing to close when the folder-making ssh never connected.
    ShellRunAndWait("ssh", CloseConnectionArgs(task.GetTarget().strServer));
}

bool CUploadRunner::TransferToObjectStorage(const FileReadyNotice &tNotice, int &nErrorCode)
{
    UploadTask &task = *tNotice.pTask;
    task.SendText(tNotice.path + "\r\n");
    const OssCredentials tKeys = ReadOssCredentials();
    bool bOk = false;
    if (!tKeys.IsSet()) {
        task.SendText(std::string(OSS_NO_CREDENTIALS_TEXT) + "\r\n");
        nErrorCode = OSS_UPLOAD_ERR_INIT;
    } else {
        ObjectUploader uploader("", tKeys.strKeyId, tKeys.strKeySecret, UPLOAD_BUCKET);
        uploader.SetProgressCallback(ObjectProgress_cb, &task);
        uploader.SetCancelFlag(&task.StopFlag());
        uploader.SetSentCounter(&task.Rate().SentCounter());
        uploader.SetSendLimit(static_cast<int64_t>(GetConfig().GetUploadBwLimit()) * 1024);
        // The key is what the service looks the archive up by, whatever folder
        // the data directory is.
        const std::string strKey =
            task.GetProject()->GetGuid() + "/zipdata/" + std::filesystem::path(tNotice.path).filename().string();
        bOk = uploader.WriteFile(tNotice.path, strKey, nErrorCode);
        if (!task.IsStopped() && !uploader.LastLocalCrc().empty()) {
            ServerCheck tCheck{bOk && nErrorCode == 0, "crc64", uploader.LastLocalCrc(), uploader.LastRemoteCrc(),
                               "error " + std::to_string(nErrorCode)};
            RecordArchiveOnServer(*task.GetProject(), task.GetTarget().Name(), tNotice.path, tCheck);
        }
    }
    if (bOk && nErrorCode == 0)
        return true;
    char szText[96];
    snprintf(szText, sizeof(szText), "Error:OSS upload<%d> err_code:%d\r\n", tNotice.index, nErrorCode);
    task.SendText(szText);
    return false;
}

bool CUploadRunner::TransferToServer(const FileReadyNotice &tNotice)
{
    UploadTask &task = *tNotice.pTask;
    task.SendText("数据上传:\r\n");
    task.SendText(tNotice.path + "\r\n");
    // rsync checks each file it sends whole; the MD5 names what was sent. It
    // is read beside rsync's own read, not before it.
    std::string strMd5;
    std::thread digest;
    if (IsTransferRecording()) {
        try {
            digest = std::thread([&strMd5, strPath = tNotice.path] { strMd5 = FileMd5(strPath, 32, true); });
        } catch (const std::system_error &) {
            strMd5 = FileMd5(tNotice.path, 32, true);
        }
    }
    const int nResult = RunTransfer(task, tNotice.path);
    if (digest.joinable())
        digest.join();
    if (!task.IsStopped()) {
        ServerCheck tCheck{nResult == EXEC_RESULT_ENDED && !strMd5.empty(), "md5", strMd5, "rsync whole-file check",
                           "rsync result " + std::to_string(nResult)};
        RecordArchiveOnServer(*task.GetProject(), task.GetTarget().Name(), tNotice.path, tCheck);
    }
    if (nResult == EXEC_RESULT_ENDED)
        return true;
    DebugTrace("upload asyncExec error:\n");
    char szText[64];
    snprintf(szText, sizeof(szText), "upload asyncExec error:%d\r\n", nResult);
    task.SendText(szText);
    return false;
}

int CUploadRunner::RunTransfer(UploadTask &task, const std::string &strArchive)
{
    m_exec.ClearMatchers();
    for (const auto &[strText, nCode] : RsyncMarkers())
        m_exec.AddMatcher(strText, nCode);
    m_exec.ClearAnswers();
    m_exec.SetSplitOnCarriageReturn(true);
    m_exec.AddAnswer("y/n", "y");
    m_exec.AddAnswer("yes/no", "yes");
    // Sent before: rsync compares content, not only size and time.
    const bool bRepeated = WasArchiveRecorded(*task.GetProject(), task.GetTarget().Name(), strArchive);
    const std::vector<std::string> vArgs =
        RsyncArgs(GetConfig().GetStartDir(), task.GetTarget().strServer, task.GetProject()->GetGuid(), strArchive,
                  bRepeated, GetConfig().GetUploadBwLimit());
    m_exec.Terminate();
    m_exec.SetResult(EXEC_RESULT_ENDED);
    if (task.IsStopped())
        return EXEC_RESULT_STOPPED;
    if (!m_exec.Execute("rsync", vArgs)) {
        task.SendText("rsync could not be started (Debian package rsync)\r\n");
        return 2;
    }
    int64_t nInFlight = 0;
    // A stop that came while rsync started ends it here.
    if (!task.SetChild(m_exec.GetProcessId()))
        m_exec.Terminate();
    m_exec.Wait(
        UPLOAD_RSYNC_IDLE_MS,
        [&task, &nInFlight](const std::string &strText, int, void *) {
            int64_t nBytes = 0;
            if (ParseRsyncProgress(strText, nBytes)) {
                // Its progress line counts the file's bytes so far.
                if (nBytes > nInFlight)
                    task.Rate().AddSent(nBytes - nInFlight);
                nInFlight = std::max(nInFlight, nBytes);
                if (strText.find("100%") == std::string::npos)
                    return !task.IsStopped();
            }
            if (!strText.empty())
                task.SendText(strText + "\r\n");
            return !task.IsStopped();
        },
        nullptr);
    int nResult = m_exec.GetResult();
    task.SetChild(-1);
    // A marker or the time limit ended the wait: rsync may still run.
    if (m_exec.IsRunning())
        m_exec.Terminate();
    const int nExit = m_exec.GetExitCode();
    m_exec.Terminate();
    // rsync can fail without printing any of the markers.
    if (nResult == EXEC_RESULT_ENDED && nExit != 0) {
        char szText[64];
        snprintf(szText, sizeof(szText), "rsync exit code:%d\r\n", nExit);
        task.SendText(szText);
        nResult = 2;
    }
    return nResult;
}
