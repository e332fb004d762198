// The process's table of live window handles. A handle is a number that is
// never reused, so a stale handle from another thread finds nothing instead
// of a newer window.
#pragma once

#include "window/win_types.h"

class CWnd;

namespace vesk_window
{

HWND AddHandle(CWnd *pWnd);
void RemoveHandle(HWND hWnd);
// The window of a handle, or null. Only the GUI thread may use the result.
CWnd *LookupHandle(HWND hWnd);

} // namespace vesk_window
