// A stand-in for the main screen's window when there is none (veskctl, tests):
// the thread that calls Pump plays the user-interface thread. Messages sent
// from other threads wait until Pump has handled them; timers fire inside Pump.
#pragma once

#include "device/scan_session_host.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class CHeadlessSessionHost : public IScanSessionHost
{
public:
    using Handler = std::function<LRESULT(UINT, WPARAM, LPARAM)>;
    using Asker = std::function<int(const std::string &, const char *, UINT)>;

    // Messages to the main screen and to the scan control menu.
    void SetHandlers(Handler fnMain, Handler fnMenu);
    // Answers message boxes; without one every box answers IDOK.
    void SetAsker(Asker fnAsker);
    // Sees the text of every box before the asker answers it.
    void SetBoxObserver(std::function<void(const std::string &)> fnObserver);
    // Handles messages and timers on the calling thread until fnDone() holds
    // or nTimeoutMs pass; true when fnDone() held.
    bool Pump(const std::function<bool()> &fnDone, int nTimeoutMs);
    // From now on messages are answered 0 without being handled (the window
    // is gone), so threads that still send do not wait for ever.
    void Close();

    LRESULT SendToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    BOOL PostToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    LRESULT SendToScanMenu(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void SetMainTimer(UINT_PTR nId, UINT nElapseMs) override;
    void KillMainTimer(UINT_PTR nId) override;
    int MessageBoxFromAnyThread(const std::string &strText, const char *pszCaption, UINT nType) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Item {
        bool bMenu = false;
        UINT nMsg = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        std::shared_ptr<std::promise<LRESULT>> pResult; // set for sent messages
    };
    LRESULT Dispatch(const Item &item);
    LRESULT Enqueue(Item item, bool bWait);
    bool TakeDueTimer(UINT_PTR &nId);
    bool IsPumpThread();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Item> m_queue;
    std::map<UINT_PTR, std::pair<Clock::time_point, std::chrono::milliseconds>> m_timers;
    Handler m_fnMain, m_fnMenu;
    Asker m_fnAsker;
    std::function<void(const std::string &)> m_fnBoxObserver;
    std::thread::id m_pumpThread;
    bool m_bClosed = false;
};
