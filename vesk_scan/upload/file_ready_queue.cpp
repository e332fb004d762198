/*
 * A mutex-guarded deque with a condition variable. Producers append notices, or prepend them for
 * retries, and wake every waiter. Take blocks the upload thread until a notice arrives or the wait
 * runs out. Remove and Clear drop pending notices without waking anyone.
 */
#include "upload/file_ready_queue.h"

#include <chrono>

void FileReadyQueue::Add(const FileReadyNotice &tNotice)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_list.push_back(tNotice);
    }
    // Notified after unlocking, so a woken waiter does not block at once on the mutex.
    m_cv.notify_all();
}

void FileReadyQueue::AddFront(const FileReadyNotice &tNotice)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_list.push_front(tNotice);
    }
    m_cv.notify_all();
}

bool FileReadyQueue::Take(FileReadyNotice &tNotice, int nWaitMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate guards against spurious wakeups and returns at once when a notice is already
    // queued. A timeout with the list still empty gives false.
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(nWaitMs), [this] { return !m_list.empty(); }))
        return false;
    tNotice = m_list.front();
    m_list.pop_front();
    return true;
}

void FileReadyQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_list.clear();
}

void FileReadyQueue::Remove(const UploadTask *pTask)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Notices are matched by the identity of their shared task; std::erase_if needs C++20.
    std::erase_if(m_list, [pTask](const FileReadyNotice &t) { return t.pTask.get() == pTask; });
}

size_t FileReadyQueue::Size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_list.size();
}
