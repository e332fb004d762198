/*
 * Plays a window's message loop for code without a window. Handlers, asker and observer are set
 * under m_mutex; a send from another thread queues an Item with a promise and blocks on its future
 * until the thread in Pump dispatches it, while a send from the pump thread itself runs at once.
 * Posts queue without waiting, and timers, kept as next-due time and period, fire as WM_TIMER on
 * the main handler when the queue is empty. Close answers every waiting sender with 0 and refuses
 * new items.
 */
#include "device/headless_host.h"

#include "window/win_api.h"

void CHeadlessSessionHost::SetHandlers(Handler fnMain, Handler fnMenu)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnMain = std::move(fnMain);
    m_fnMenu = std::move(fnMenu);
}

void CHeadlessSessionHost::SetAsker(Asker fnAsker)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnAsker = std::move(fnAsker);
}

void CHeadlessSessionHost::SetBoxObserver(std::function<void(const std::string &)> fnObserver)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnBoxObserver = std::move(fnObserver);
}

bool CHeadlessSessionHost::IsPumpThread()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pumpThread == std::this_thread::get_id();
}

LRESULT CHeadlessSessionHost::Dispatch(const Item &item)
{
    // The handler is copied under the lock and called outside it, so a handler may itself send
    // messages or set handlers without deadlocking on m_mutex.
    Handler fn;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fn = item.bMenu ? m_fnMenu : m_fnMain;
    }
    // Without a handler the message answers 0.
    return fn ? fn(item.nMsg, item.wParam, item.lParam) : 0;
}

LRESULT CHeadlessSessionHost::Enqueue(Item item, bool bWait)
{
    std::future<LRESULT> result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After Close nothing is queued: sends answer 0 and posts report FALSE.
        if (m_bClosed)
            return 0;
        if (bWait) {
            item.pResult = std::make_shared<std::promise<LRESULT>>();
            result = item.pResult->get_future();
        }
        m_queue.push_back(std::move(item));
    }
    m_cv.notify_all();
    // The sender blocks until Pump sets the promise or Close answers 0.
    return bWait ? result.get() : TRUE;
}

LRESULT CHeadlessSessionHost::SendToMain(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Queuing a send from the pump thread would wait on a future that only this thread can fulfil,
    // so it is dispatched directly.
    if (IsPumpThread())
        return Dispatch({false, nMsg, wParam, lParam, nullptr});
    return Enqueue({false, nMsg, wParam, lParam, nullptr}, true);
}

BOOL CHeadlessSessionHost::PostToMain(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    return static_cast<BOOL>(Enqueue({false, nMsg, wParam, lParam, nullptr}, false));
}

LRESULT CHeadlessSessionHost::SendToScanMenu(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (IsPumpThread())
        return Dispatch({true, nMsg, wParam, lParam, nullptr});
    return Enqueue({true, nMsg, wParam, lParam, nullptr}, true);
}

void CHeadlessSessionHost::SetMainTimer(UINT_PTR nId, UINT nElapseMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto tPeriod = std::chrono::milliseconds(nElapseMs);
        // Setting an id already in use restarts it with the new period; with nElapseMs 500 it
        // first fires about 500 ms from now.
        m_timers[nId] = {Clock::now() + tPeriod, tPeriod};
    }
    m_cv.notify_all();
}

void CHeadlessSessionHost::KillMainTimer(UINT_PTR nId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.erase(nId);
}

int CHeadlessSessionHost::MessageBoxFromAnyThread(const std::string &strText, const char *pszCaption, UINT nType)
{
    Asker fn;
    std::function<void(const std::string &)> fnObserver;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fn = m_fnAsker;
        fnObserver = m_fnBoxObserver;
    }
    if (fnObserver)
        fnObserver(strText);
    // Without an asker every box answers IDOK, after the observer has seen the text.
    return fn ? fn(strText, pszCaption, nType) : static_cast<int>(IDOK);
}

// Under m_mutex. A due timer is re-armed for its next period, as window timers are.
bool CHeadlessSessionHost::TakeDueTimer(UINT_PTR &nId)
{
    const Clock::time_point tNow = Clock::now();
    for (auto &[nTimer, tTimer] : m_timers) {
        if (tTimer.first <= tNow) {
            // Re-armed from now rather than from the due time, so a late timer fires once instead
            // of catching up; only the first due timer in id order is taken per pass.
            tTimer.first = tNow + tTimer.second;
            nId = nTimer;
            return true;
        }
    }
    return false;
}

bool CHeadlessSessionHost::Pump(const std::function<bool()> &fnDone, int nTimeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded so that sends from handlers running on this thread dispatch directly.
        m_pumpThread = std::this_thread::get_id();
    }
    const Clock::time_point tEnd = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    bool bDone = false;
    // fnDone is checked before each wait, so a condition already true returns at once without
    // handling anything.
    while (!(bDone = fnDone()) && Clock::now() < tEnd) {
        Item item;
        UINT_PTR nTimer = 0;
        bool bItem = false, bTimer = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waits at most 20 ms for an item; timers are looked at only when the queue is empty,
            // so queued items go before due timers.
            m_cv.wait_for(lock, std::chrono::milliseconds(20), [this] { return !m_queue.empty(); });
            if (!m_queue.empty()) {
                item = std::move(m_queue.front());
                m_queue.pop_front();
                bItem = true;
            } else {
                bTimer = TakeDueTimer(nTimer);
            }
        }
        if (bItem) {
            LRESULT nResult = Dispatch(item);
            // A sent item wakes its sender only after the handler has returned.
            if (item.pResult)
                item.pResult->set_value(nResult);
        } else if (bTimer) {
            Dispatch({false, WM_TIMER, nTimer, 0, nullptr});
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared on exit so later sends from this thread queue instead of dispatching.
    m_pumpThread = std::thread::id();
    return bDone;
}

void CHeadlessSessionHost::Close()
{
    std::deque<Item> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
        // The queue is taken under the lock and its waiting senders are answered outside it.
        pending.swap(m_queue);
        m_timers.clear();
    }
    for (Item &item : pending) {
        if (item.pResult)
            item.pResult->set_value(0);
    }
}
