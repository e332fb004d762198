/*
 * Implements the handle-based window calls. Each checks the handle table, then hands its work to
 * RunOnGuiThread. Every call except PostMessage waits for the answer; PostMessage queues and
 * returns. The window is looked up again when the work runs, because it may be destroyed while the
 * call sits in the queue.
 */
#include "window/win_api.h"

#include "window/handle_table.h"
#include "window/message_queue.h"
#include "window/wnd.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdint>

using vesk_window::LookupHandle;
using vesk_window::RunOnGuiThread;

namespace
{

// Runs fn with the live window of hWnd on the GUI thread, waiting for it;
// answers fallback when the window is gone.
template <typename Fn> LRESULT WithWindow(HWND hWnd, LRESULT fallback, Fn fn)
{
    // A handle already gone answers at once without queuing anything.
    if (!LookupHandle(hWnd))
        return fallback;
    LRESULT result = fallback;
    // Capturing the handle instead of the CWnd pointer means a window destroyed while queued
    // yields fallback rather than a call on a deleted object.
    auto call = [hWnd, fallback, fn]() -> LRESULT {
        CWnd *pWnd = LookupHandle(hWnd);
        return pWnd ? fn(pWnd) : fallback;
    };
    // This fails when there is no GUI thread or the layer was shut down.
    if (!RunOnGuiThread(call, true, &result))
        return fallback;
    return result;
}

} // namespace

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A gone window and a handler answering 0 look the same to the caller.
    return WithWindow(hWnd, 0, [=](CWnd *pWnd) { return pWnd->WindowProc(msg, wParam, lParam); });
}

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!LookupHandle(hWnd))
        return FALSE;
    // The handler's result is dropped; TRUE only means the call was queued.
    auto call = [=]() -> LRESULT {
        CWnd *pWnd = LookupHandle(hWnd);
        return pWnd ? pWnd->WindowProc(msg, wParam, lParam) : 0;
    };
    return RunOnGuiThread(call, false, nullptr);
}

BOOL WaitHandlingSentMessages(const std::function<bool()> &fnDone, int nTimeoutMs)
{
    return vesk_window::WaitHandlingSentMessages(fnDone, nTimeoutMs);
}

BOOL IsWindow(HWND hWnd)
{
    // A null handle answers FALSE without a table lookup.
    return hWnd && LookupHandle(hWnd) != nullptr;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    return static_cast<BOOL>(WithWindow(hWnd, FALSE, [=](CWnd *pWnd) { return pWnd->ShowWindow(nCmdShow); }));
}

BOOL IsWindowVisible(HWND hWnd)
{
    return static_cast<BOOL>(WithWindow(hWnd, FALSE, [](CWnd *pWnd) { return pWnd->IsWindowVisible(); }));
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    return static_cast<BOOL>(WithWindow(hWnd, FALSE, [=](CWnd *pWnd) { return pWnd->EnableWindow(bEnable); }));
}

BOOL IsWindowEnabled(HWND hWnd)
{
    return static_cast<BOOL>(WithWindow(hWnd, FALSE, [](CWnd *pWnd) { return pWnd->IsWindowEnabled(); }));
}

BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL bRepaint)
{
    return static_cast<BOOL>(
        WithWindow(hWnd, FALSE, [=](CWnd *pWnd) { return pWnd->MoveWindow(x, y, cx, cy, bRepaint); }));
}

// Answers the id on success, 0 when the window is gone.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse)
{
    return static_cast<UINT_PTR>(
        WithWindow(hWnd, 0, [=](CWnd *pWnd) { return static_cast<LRESULT>(pWnd->SetTimer(nIDEvent, uElapse)); }));
}

BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent)
{
    return static_cast<BOOL>(WithWindow(hWnd, FALSE, [=](CWnd *pWnd) { return pWnd->KillTimer(nIDEvent); }));
}

int GetSystemMetrics(int nIndex)
{
    LRESULT result = 0;
    // The screen is read on the GUI thread; any other index answers 0, and a 1920x1080 primary
    // screen gives 1920 for SM_CXSCREEN and 1080 for SM_CYSCREEN.
    auto call = [nIndex]() -> LRESULT {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return 0;
        QRect r = screen->geometry();
        return nIndex == SM_CXSCREEN ? r.width() : nIndex == SM_CYSCREEN ? r.height() : 0;
    };
    // When this fails result stays 0, the header's "no GUI" answer.
    RunOnGuiThread(call, true, &result);
    return static_cast<int>(result);
}

long HandleToLong(HWND hWnd)
{
    // The pointer passes through uintptr_t because it cannot be cast straight to long.
    return static_cast<long>(reinterpret_cast<std::uintptr_t>(hWnd));
}
