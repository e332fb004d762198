// Helpers for tests of real windows: pictures of a window, mouse clicks at
// a point, and waiting for queued messages.
#pragma once

#include "window/wnd.h"

#include <QImage>
#include <functional>

// What the window shows now, at its own size (grab()).
QImage GrabWindow(CWnd &wnd);
// A press and release of the left button at p in the window's coordinates.
void ClickWindow(CWnd &wnd, CPoint p);
// Lets queued messages and events run for about nMilliseconds.
void PumpEvents(int nMilliseconds = 0);
// Runs fn once the event loop (a modal run, for instance) is running.
void RunSoon(std::function<void()> fn, int nDelayMs = 0);
// Waits (pumping events) until pred holds or nTimeoutMs passes.
bool WaitUntil(const std::function<bool()> &pred, int nTimeoutMs = 3000);
// Runs fn on a new thread and pumps events until it ends, so that fn may
// send messages to windows of this thread.
void RunInThread(const std::function<void()> &fn);
// 0x00BBGGRR of a pixel, alpha dropped.
unsigned PixelColor(const QImage &img, int x, int y);
