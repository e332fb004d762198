/*
 * Holds one upload's state under m_mutex, and the window pointer under its own m_mutexWindow, so
 * that messages go out with no counter lock held. Packing calls BeginPacking, then OnTotal, then
 * MakeNotice for each archive, numbering them in order. The upload thread calls CountTry after
 * each try and PostFinished at the end, which takes effect only once. RequestStop and SetChild
 * meet under m_mutex, so a stop either ends the registered child's group or is reported when the
 * child is registered.
 */
#include "upload/upload_task.h"

#include "app/debug_trace.h"
#include "device/scan_session_host.h"
#include "device/session_messages.h"
#include "upload/file_ready_queue.h"

#include <csignal>
#include <cstdio>
#include <filesystem>

// Each construction takes the next value, so the first task gets generation 1.
std::atomic<int> UploadTask::s_nGenerations{0};

UploadTask::UploadTask(std::shared_ptr<CProject> pProject, int32_t nNodeId, UploadTarget tTarget,
                       std::shared_ptr<IScanSessionHost> pWindow)
    : m_nGeneration(++s_nGenerations), m_pProject(std::move(pProject)), m_nNodeId(nNodeId),
      m_tTarget(std::move(tTarget)), m_pWindow(std::move(pWindow))
{
}

std::shared_ptr<IScanSessionHost> UploadTask::Window() const
{
    std::lock_guard<std::mutex> lock(m_mutexWindow);
    return m_pWindow;
}

UploadCounts UploadTask::GetCounts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tCounts;
}

bool UploadTask::IsEnded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bEnded;
}

std::string UploadTask::GetText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strText;
}

void UploadTask::DetachWindow()
{
    std::lock_guard<std::mutex> lock(m_mutexWindow);
    m_pWindow.reset();
}

void UploadTask::RequestStop()
{
    // Set before the lock is taken. SetChild reads it under that lock, so a child registered after
    // this call is reported back as stopped.
    m_bStop = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A silent rsync would otherwise hold the upload thread until its idle limit.
    if (m_nChild > 0)
        kill(-m_nChild, SIGTERM);
}

bool UploadTask::SetChild(pid_t nPid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nChild = nPid;
    // True when clearing the child (-1) or when no stop came yet. For example, a stop before
    // SetChild(1234) makes it return false, and the caller ends the child itself.
    return nPid <= 0 || !m_bStop;
}

void UploadTask::BeginPacking()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tCounts.percent = 1;
    }
    SendProgress();
}

void UploadTask::OnTotal(int nTotal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tCounts.totalCount = nTotal;
    // Restarts the numbering, so the next MakeNotice gets index 0.
    m_nFileIndex = 0;
}

FileReadyNotice UploadTask::MakeNotice(const std::string &strPath, bool bFinal)
{
    FileReadyNotice tNotice;
    tNotice.kind = NOTIFY_FILE_READY;
    tNotice.path = strPath;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tNotice.index = m_nFileIndex++;
        tNotice.count = m_tCounts.totalCount;
    }
    // With count 5, the notice of index 4 is final even when bFinal is false. With count -1 (no
    // total yet), only bFinal can mark it final.
    tNotice.final = (bFinal || tNotice.index == tNotice.count - 1) ? 1 : 0;
    std::error_code ec;
    const auto nSize = std::filesystem::file_size(strPath, ec);
    // A size that cannot be read adds 0 bytes to the expected total instead of failing the notice.
    m_rate.AddTotal(ec ? 0 : static_cast<int64_t>(nSize));
    char szTrace[128];
    snprintf(szTrace, sizeof(szTrace),
             bFinal ? "NOTIFY_FINALFILE_READY::nNodeCount=%d,nNodeID=%d\n"
                    : "NOTIFY_FILE_READY::nNodeCount=%d,nNodeID=%d\n",
             tNotice.count, tNotice.index);
    DebugTraceFn("DataCompress_cb", szTrace);
    return tNotice;
}

int UploadTask::CountTry(bool bOk, int nCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_tCounts.doneCount;
    if (bOk) {
        ++m_tCounts.okCount;
        // Percent compares successes with nCount and is truncated, so 2 of 3 gives 66. A count of
        // 0 or less divides by 1. Failed tries leave the percent unchanged.
        m_tCounts.percent = m_tCounts.okCount * 100 / (nCount > 0 ? nCount : 1);
    } else {
        ++m_tCounts.errorCount;
    }
    return m_tCounts.percent;
}

bool UploadTask::PostFinished()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bEnded)
            return false;
        // Set under the lock, so only the first caller goes on to post the end messages.
        m_bEnded = true;
    }
    if (std::shared_ptr<IScanSessionHost> pWindow = Window()) {
        pWindow->PostToMain(VESKMSG_PROGRESS, 0, GetCounts().percent);
        // The generation tells the window which upload ended, since a newer task may already be
        // running.
        pWindow->PostToMain(VESKMSG_UPLOAD_FINISHED, 0, m_nGeneration);
    }
    return true;
}

void UploadTask::SendText(const std::string &strText)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strText = strText;
    }
    // No lock is held while the window's thread handles it: that thread may stop us.
    if (std::shared_ptr<IScanSessionHost> pWindow = Window())
        pWindow->SendToMain(VESKMSG_UPLOAD_TEXT, reinterpret_cast<WPARAM>(strText.c_str()), m_nGeneration);
}

void UploadTask::SendProgress()
{
    // The percent is copied out under the lock first, so no lock is held while the window handles
    // the message.
    const int nPercent = GetCounts().percent;
    if (std::shared_ptr<IScanSessionHost> pWindow = Window())
        pWindow->SendToMain(VESKMSG_PROGRESS, 0, nPercent);
}
