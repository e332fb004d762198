// The message queue of one background thread (what PostThreadMessage,
// PeekMessage and GetMessage give a Windows thread). Any thread may post;
// the owning thread waits, peeks and takes. Messages keep their order, and
// a range take leaves messages outside the range where they are.
#pragma once

#include "window/win_types.h"

#include <condition_variable>
#include <deque>
#include <mutex>

struct ThreadMsg {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class CThreadQueue
{
public:
    // Always TRUE: the queue has no size limit.
    BOOL PostThreadMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The first message with min <= id <= max (0, 0: any); TRUE when there
    // is one. bRemove takes it out of the queue.
    BOOL PeekMessage(ThreadMsg &out, UINT nMin, UINT nMax, BOOL bRemove);
    // Waits up to nTimeoutMs (-1: for ever) for a message in the range and
    // takes it; FALSE on time-out.
    BOOL WaitMessage(ThreadMsg &out, UINT nMin, UINT nMax, int nTimeoutMs);
    // Drops every waiting message; returns how many there were.
    size_t RemoveAll();
    size_t GetCount() const;

private:
    // Under m_mutex: position of the first message in range, or end.
    std::deque<ThreadMsg>::iterator FindInRange(UINT nMin, UINT nMax);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<ThreadMsg> m_queue;
};
