/*
 * Holds a deque of posted messages under one mutex. Posting appends and wakes every waiter, and
 * readers take the first message whose id lies in a range. They find it through FindInRange, which
 * must run with the mutex held. Erasing only the found element keeps the order of all the others.
 */
#include "app/thread_queue.h"

#include <chrono>

BOOL CThreadQueue::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(ThreadMsg{message, wParam, lParam});
    }
    // notify_all rather than notify_one, because waiters may wait on different ranges and only
    // some may match the new message.
    m_cv.notify_all();
    return TRUE;
}

std::deque<ThreadMsg>::iterator CThreadQueue::FindInRange(UINT nMin, UINT nMax)
{
    // The pair 0, 0 means any message: the front, or end when the queue is empty.
    if (nMin == 0 && nMax == 0)
        return m_queue.begin();
    auto it = m_queue.begin();
    while (it != m_queue.end() && (it->message < nMin || it->message > nMax))
        ++it;
    return it;
}

BOOL CThreadQueue::PeekMessage(ThreadMsg &out, UINT nMin, UINT nMax, BOOL bRemove)
{
    std::lock_guard lock(m_mutex);
    auto it = FindInRange(nMin, nMax);
    if (it == m_queue.end())
        return FALSE;
    out = *it;
    if (bRemove)
        m_queue.erase(it);
    return TRUE;
}

BOOL CThreadQueue::WaitMessage(ThreadMsg &out, UINT nMin, UINT nMax, int nTimeoutMs)
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked under the lock before waiting and after each wake. A message posted
    // before the call is therefore found at once, and spurious wakes are ignored.
    auto ready = [&] { return FindInRange(nMin, nMax) != m_queue.end(); };
    if (nTimeoutMs < 0)
        m_cv.wait(lock, ready);
    else if (!m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), ready))
        return FALSE;
    // The search runs again because the predicate keeps no iterator. The lock has been held since
    // the predicate held true, so it finds the same message.
    auto it = FindInRange(nMin, nMax);
    out = *it;
    m_queue.erase(it);
    return TRUE;
}

size_t CThreadQueue::RemoveAll()
{
    std::lock_guard lock(m_mutex);
    size_t n = m_queue.size();
    m_queue.clear();
    return n;
}

size_t CThreadQueue::GetCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}
