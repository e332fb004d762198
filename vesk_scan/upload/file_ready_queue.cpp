#include "upload/file_ready_queue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

void FileReadyNotice::SetPath(const std::string &strPath)
{
    size_t n = std::min(strPath.size(), sizeof(path) - 1);
    memcpy(path, strPath.data(), n);
    path[n] = 0;
}

void FileReadyQueue::Add(const FileReadyNotice &tNotice)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_list.push_back(tNotice);
    }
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

size_t FileReadyQueue::Size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_list.size();
}
