#include "screens/main_screen_scan.h"

#include "app/operator_app_panels.h"
#include "device/session_messages.h"
#include "window/win_api.h"

#include <vector>

CMainScreenScan::CMainScreenScan(HWND hMain, CThreadQueue &scanQueue, CThreadQueue &workerQueue,
                                 const std::atomic<bool> *pQuitFlag)
    : m_host(hMain, [] { return GetPanelHwnd(PANEL_PROJECT_CTRL_MENU); }), m_screen(m_host, &scanQueue, &workerQueue)
{
    m_screen.Session().SetQuitFlag(pQuitFlag);
}

CMainScreenScan::~CMainScreenScan()
{
    // A preview job still queued must not wait for the window's thread,
    // which is here.
    m_host.Close();
}

bool CMainScreenScan::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult)
{
    if (nMsg == VESKMSG_SESSION_BOX) {
        // The scan control menu and the main screen are disabled while a box is up.
        std::vector<HWND> windows;
        for (int nSlot : {PANEL_PROJECT_CTRL_MENU, PANEL_OPERATOR_DLG})
            if (HWND h = GetPanelHwnd(nSlot))
                windows.push_back(h);
        nResult = ShowSessionBox(wParam, &windows);
        return true;
    }
    return m_screen.HandleMessage(nMsg, wParam, lParam, nResult);
}
