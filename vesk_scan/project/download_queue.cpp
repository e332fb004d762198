/*
 * Guards one vector of download requests with its own mutex: producers append, and the worker
 * drains everything at once with TakeAll or puts back a new list with ReplaceAll.
 */
#include "project/download_queue.h"

void CDownloadQueue::Append(const DownloadRequest &tRequest)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vRequests.push_back(tRequest);
}

bool CDownloadQueue::TakeAll(std::vector<DownloadRequest> &vOut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    vOut = std::move(m_vRequests);
    // Puts the moved-from vector into a known empty state.
    m_vRequests.clear();
    return !vOut.empty();
}

void CDownloadQueue::ReplaceAll(std::vector<DownloadRequest> vRequests)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vRequests = std::move(vRequests);
}

void CDownloadQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vRequests.clear();
}

bool CDownloadQueue::IsEmpty() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vRequests.empty();
}
