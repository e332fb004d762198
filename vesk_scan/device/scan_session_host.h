// What the scan session needs of the screen that hosts it: the main screen's
// window messages and timers, and the operator's message boxes. The main
// screen implements it over its window; veskctl and the tests over a
// headless loop (CHeadlessSessionHost).
#pragma once

#include "window/win_types.h"

#include <string>
#include <vector>

class IScanSessionHost
{
public:
    virtual ~IScanSessionHost() = default;
    // Synchronous: from another thread it waits until the main screen's
    // thread has handled the message.
    virtual LRESULT SendToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) = 0;
    virtual BOOL PostToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) = 0;
    // The main screen's messages to the scan control menu (network state).
    virtual LRESULT SendToScanMenu(UINT nMsg, WPARAM wParam, LPARAM lParam) = 0;
    virtual void SetMainTimer(UINT_PTR nId, UINT nElapseMs) = 0;
    virtual void KillMainTimer(UINT_PTR nId) = 0;
    // A message box over the main screen (type 0 OK, 1 OK/Cancel); returns
    // IDOK or IDCANCEL. May be called from any thread.
    virtual int MessageBoxFromAnyThread(const std::string &strText, const char *pszCaption, UINT nType) = 0;
    // The node preview strip gets these pictures (none: emptied). Called from
    // the background task thread; a host without a strip ignores it.
    virtual void ShowNodePreview(const std::vector<std::string> &vPictures) { (void)vPictures; }
};
