#include "app/task_queue.h"

#include "app/debug_trace.h"

#include <cstdio>
#include <exception>

TaskQueue::TaskQueue()
{
    // Set before the thread starts: a queue destroyed at once must still see
    // its worker stop instead of waiting for a start that comes too late.
    m_bRunning = true;
    m_thread = std::thread(&TaskQueue::Run, this);
}

TaskQueue::~TaskQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_bRunning = false;
    }
    m_cond.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    m_jobs.clear();
}

void TaskQueue::Add(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        ++m_nPending;
    }
    m_cond.notify_one();
}

void TaskQueue::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (m_nPending > 0) {
            fprintf(stderr, "Number of pending task are %d\n", m_nPending);
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            --m_nPending;
            lock.unlock();
            // A job that throws (or an empty one) must not end the program.
            try {
                job();
            } catch (const std::exception &e) {
                DebugTrace("TaskQueue job failed: %s", e.what());
            } catch (...) {
                DebugTrace("TaskQueue job failed");
            }
            job = nullptr; // its captures are released outside the lock
            lock.lock();
        }
        m_cond.notify_all();
        if (!m_bRunning)
            return;
        m_cond.wait(lock);
    }
}
