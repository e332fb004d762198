// The scan session as the main screen hosts it: the shared handling of the
// session's messages (CScanSessionScreen) over the screen's window, plus what
// only a window has: message boxes asked from other threads shown on the
// screen's thread with the scan windows disabled.
#pragma once

#include "device/scan_session_screen.h"
#include "screens/window_session_host.h"

#include <atomic>
#include <memory>

class CProject;

class CMainScreenScan
{
public:
    CMainScreenScan(HWND hMain, CThreadQueue &scanQueue, CThreadQueue &workerQueue, const std::atomic<bool> *pQuitFlag);
    ~CMainScreenScan();

    CScanSession &Session() { return m_screen.Session(); }
    CScanSessionScreen &Screen() { return m_screen; }
    CInfoPanelText &InfoText() { return m_screen.InfoText(); }
    CWindowSessionHost &Host() { return m_host; }
    void SetProject(std::shared_ptr<CProject> pProject) { m_screen.Session().SetProject(std::move(pProject)); }

    // The main screen's messages of the scan session; false for other messages.
    bool HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult);
    // Timers 100, 101 and 102; false for other timers.
    bool OnTimer(UINT_PTR nId) { return m_screen.OnTimer(nId); }

private:
    CWindowSessionHost m_host;
    CScanSessionScreen m_screen;
};
