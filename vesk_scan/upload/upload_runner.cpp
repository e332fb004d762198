/*
 * Start records a task as the running one and queues its packing on the pack queue. A thread
 * started in the constructor consumes the ready-archive notices. Shutdown stops the running task,
 * kills the tools, queues a quit notice, then waits for that thread and all pack jobs before
 * joining and freeing the pack queue.
 */
#include "upload/upload_runner.h"

#include "upload/upload_task.h"

#include <chrono>

namespace
{

bool PlainWait(const std::function<bool()> &fnDone, int nTimeoutMs)
{
    // Polls every 20 ms. With a timeout of 0 or less, fnDone is still checked once before giving
    // up.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!fnDone()) {
        if (std::chrono::steady_clock::now() >= tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

constexpr int kShutdownWaitMs = 15000;

} // namespace

CUploadRunner::CUploadRunner() : m_pPackQueue(std::make_unique<TaskQueue>())
{
    m_thread = std::thread([this] {
        RunThread();
        // Set after RunThread returns, so that Shutdown's wait can see the end without joining.
        m_bThreadEnded = true;
    });
}

CUploadRunner::~CUploadRunner()
{
    Shutdown(PlainWait, kShutdownWaitMs);
    // A thread that outlived the limit still uses this object.
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<UploadTask> CUploadRunner::Running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pRunning;
}

void CUploadRunner::Start(std::shared_ptr<UploadTask> pTask)
{
    if (m_bQuit)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pRunning = pTask;
    }
    // Counted before the job is queued, so that the shutdown wait cannot see zero while this job
    // is pending.
    ++m_nPackJobs;
    m_pPackQueue->Add([this, pTask] {
        Pack(pTask);
        --m_nPackJobs;
    });
}

void CUploadRunner::Stop(UploadTask &task)
{
    task.RequestStop();
    m_queue.Remove(&task);
}

bool CUploadRunner::Shutdown(const Waiter &fnWait, int nTimeoutMs)
{
    m_bQuit = true;
    if (std::shared_ptr<UploadTask> pTask = Running())
        Stop(*pTask);
    // Packing runs its tools to the end of each archive: end them now.
    for (const char *pszTool : {"7z", "enfuse", "rsync", "ssh"})
        ::KillByName(pszTool);
    m_queue.Clear();
    // Queued after Clear, so that the thread takes it next and returns.
    FileReadyNotice tQuit;
    tQuit.kind = NOTIFY_QUIT;
    m_queue.Add(tQuit);
    // Both may be sending to the caller's window while it waits.
    if (!fnWait([this] { return m_bThreadEnded.load() && m_nPackJobs == 0; }, nTimeoutMs))
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_pPackQueue.reset();
    return true;
}
