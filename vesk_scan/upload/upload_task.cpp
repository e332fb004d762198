#include "upload/upload_task.h"

#include "app/config.h"
#include "app/debug_trace.h"
#include "app/registry.h"
#include "device/scan_session_host.h"
#include "device/session_messages.h"
#include "project/pack_progress.h"
#include "upload/object_uploader.h"

#include <chrono>
#include <csignal>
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

UploadTask &UploadTask::Instance()
{
    static UploadTask *s_pTask = new UploadTask(); // lives as long as the process
    return *s_pTask;
}

UploadTask::UploadTask()
{
    m_pObjectUploader = std::make_unique<ObjectUploader>(ReadRegistryValue("oss_endpoint"), OSS_ACCESS_KEY_ID,
                                                         OSS_ACCESS_KEY_SECRET, UPLOAD_BUCKET);
    m_pObjectUploader->SetProgressCallback(ObjectProgress_cb, this);
}

std::string UploadTask::GetText() const
{
    std::lock_guard<std::mutex> lock(m_mutexText);
    return m_strText;
}

void UploadTask::SetWindow(IScanSessionHost *pWindow, void *pOwner)
{
    m_pWindow = pWindow;
    m_pOwner = pOwner;
}

void UploadTask::Reset()
{
    m_nPercent = 0;
    m_nErrorCount = 0;
    m_nDoneCount = 0;
    m_nOkCount = 0;
    m_nFileIndex = 0;
    m_nTotalCount = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutexText);
        m_strText.clear();
    }
    m_nStop = 0;
    m_nFinished = 0;
}

void UploadTask::Start(CProject *pProject, int32_t nNodeId)
{
    ++m_nGeneration;
    m_queue.Clear();
    m_bEndPosted = false;
    m_pProject = pProject;
    m_nNodeId = nNodeId;
    Reset();
    if (IScanSessionHost *pMain = m_pMain)
        pMain->SendToMain(VESKMSG_UPLOAD_START, 0, reinterpret_cast<LPARAM>(this));
}

void UploadTask::RequestStop()
{
    m_nStop = 1;
    {
        // A silent rsync would otherwise hold the upload thread until its idle limit.
        std::lock_guard<std::mutex> lock(m_mutexTransfer);
        if (m_nTransferPid > 0)
            kill(-m_nTransferPid, SIGTERM);
    }
    if (!GetConfig().IsOssUpload())
        CloseSharedConnection();
}

void UploadTask::Stop(bool bImmediate)
{
    RequestStop();
    if (!bImmediate)
        Pause(1000);
    PostFinished();
    if (!bImmediate)
        Pause(1000);
}

void UploadTask::SendText(const std::string &strText)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexText);
        m_strText = strText;
    }
    if (IScanSessionHost *pWindow = m_pWindow)
        pWindow->SendToMain(VESKMSG_UPLOAD_TEXT, reinterpret_cast<WPARAM>(strText.c_str()),
                            reinterpret_cast<LPARAM>(this));
}

void UploadTask::SendProgress()
{
    if (IScanSessionHost *pWindow = m_pWindow)
        pWindow->SendToMain(VESKMSG_PROGRESS, 0, reinterpret_cast<LPARAM>(this));
}

void UploadTask::PostFinished()
{
    if (m_bEndPosted.exchange(true))
        return;
    if (IScanSessionHost *pWindow = m_pWindow) {
        pWindow->PostToMain(VESKMSG_PROGRESS, 0, reinterpret_cast<LPARAM>(this));
        pWindow->PostToMain(VESKMSG_UPLOAD_FINISHED, 0, reinterpret_cast<LPARAM>(this));
    }
}

void UploadTask::OnTotal(int nTotal)
{
    m_nTotalCount = nTotal;
    m_nFileIndex = 0;
}

void UploadTask::OnArchiveReady(const std::string &strPath, bool bFinal)
{
    FileReadyNotice tNotice;
    tNotice.kind = NOTIFY_FILE_READY;
    tNotice.index = m_nFileIndex;
    tNotice.count = m_nTotalCount;
    tNotice.SetPath(strPath);
    tNotice.final = (bFinal || tNotice.index == tNotice.count - 1) ? 1 : 0;
    tNotice.generation = m_nPackGeneration;
    char szTrace[128];
    snprintf(szTrace, sizeof(szTrace),
             bFinal ? "NOTIFY_FINALFILE_READY::nNodeCount=%d,nNodeID=%d\n"
                    : "NOTIFY_FILE_READY::nNodeCount=%d,nNodeID=%d\n",
             tNotice.count, tNotice.index);
    DebugTraceFn("DataCompress_cb", szTrace);
    // After a stop nothing more is queued: the stop already emptied the queue.
    if (KeepPacking())
        m_queue.Add(tNotice);
    ++m_nFileIndex;
}

bool DataCompress_cb(int nKind, int64_t nCount, const std::string &strValue, void *pContext)
{
    auto *pTask = static_cast<UploadTask *>(pContext);
    switch (nKind) {
    case PACK_PROGRESS_TOTAL:
        pTask->OnTotal(static_cast<int>(nCount));
        break;
    case PACK_PROGRESS_ARCHIVE:
        pTask->OnArchiveReady(strValue, false);
        break;
    case PACK_PROGRESS_FINAL:
        pTask->OnArchiveReady(strValue, true);
        break;
    case PACK_PROGRESS_TEXT:
        pTask->SendText(strValue);
        break;
    default:
        break;
    }
    return pTask->KeepPacking();
}
