// The plain window-message interface: what the program's core may use to
// reach windows. Handles, messages sent and posted across threads, timers,
// show/enable/move. No toolkit header may be included here.
//
// Threading: every window belongs to the GUI thread. SendMessage from the GUI
// thread calls the window's handler at once; from any other thread it queues
// the message and blocks until the GUI thread has handled it (or the window
// is gone, which answers 0). PostMessage queues and returns. Sent and posted
// messages from other threads share one queue, so handlers run in the order
// the messages were sent. A thread waiting in WaitHandlingSentMessages
// handles the messages sent to it meanwhile, ahead of the posted ones.
#pragma once

#include "window/win_types.h"

#include <functional>

// Message ids keep their Windows values.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_SYSTIMER = 0x0118;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;

// Private notifications from the library's controls to their dialog.
constexpr UINT UM_STN_CLICKED = 0x464;
constexpr UINT UM_SUBCTRL_LBUTTONDOWN = 0x465;
constexpr UINT UM_SUBCTRL_LBUTTONUP = 0x466;
constexpr UINT UM_LIST_CLICKED = 0x467;
constexpr UINT UM_LAYOUT_ITEM_CLICKED = 0x468;
constexpr UINT UM_LAYOUT_ITEM_HOLDPRESSED = 0x469;
constexpr UINT UM_LAYOUT_MARK_CLICKED = 0x46A;
constexpr UINT UM_MENU_ITEM_CLICKED = 0x46C;
constexpr UINT UM_RBUTTON_CLICKED = 0x46D;
constexpr UINT UM_LAYOUT_ITEM_RCLICKED = 0x46E;
constexpr UINT UM_LAYOUT_ITEM_CLICKMOVED = 0x46F;

// Virtual keys the framework looks at.
constexpr UINT VK_RETURN = 13;
constexpr UINT VK_ESCAPE = 27;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;

// GetSystemMetrics indexes.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Waits until fnDone() holds or nTimeoutMs pass (-1: no limit). On the GUI
// thread the messages other threads send meanwhile are handled, so that a
// thread blocked in SendMessage to us can go on and end; posted messages
// wait. TRUE when fnDone() held.
BOOL WaitHandlingSentMessages(const std::function<bool()> &fnDone, int nTimeoutMs);

BOOL IsWindow(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL IsWindowVisible(HWND hWnd);
// Returns whether the window was disabled before, as Windows does.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL bRepaint);
// Timers deliver WM_TIMER (wParam = id) to the window's handler; setting an
// id again restarts it. Both may be called from any thread.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse);
BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent);

// Size of the primary screen in pixels (0 when there is no GUI).
int GetSystemMetrics(int nIndex);
// The handle as a number, for trace lines.
long HandleToLong(HWND hWnd);
