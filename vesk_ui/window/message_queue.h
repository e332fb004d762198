// The GUI thread's queue of window messages from other threads, and the
// keyboard pre-translation of the window tree. Internal to the layer.
#pragma once

#include "window/win_types.h"

#include <functional>

namespace vesk_window
{

// Makes the queue and the key filter; GUI thread, after the application.
void EnsureLayer();
// Takes the queue away before the application ends: later calls from other
// threads fail, and senders still waiting are released (answered 0).
void ShutdownLayer();
bool IsGuiThread();
// Runs fn on the GUI thread: at once on it, else queued; bWait blocks until
// it ran (or can never run). FALSE when there is no GUI thread.
BOOL RunOnGuiThread(std::function<LRESULT()> fn, bool bWait, LRESULT *pResult);
// See win_api.h.
BOOL WaitHandlingSentMessages(const std::function<bool()> &fnDone, int nTimeoutMs);

} // namespace vesk_window
