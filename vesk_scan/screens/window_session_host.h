// The scan session hosted by the main screen's window: messages and timers go
// to the window through the window layer; message boxes asked from the scan or
// worker thread are sent to the window and shown on its thread.
#pragma once

#include "device/scan_session_host.h"

#include <functional>
#include <string>

// Private message of the main screen: wParam points to a SessionBoxRequest;
// the handler shows the box (ShowSessionBox) and stores the answer.
constexpr UINT VESKMSG_SESSION_BOX = 0x47A;

struct SessionBoxRequest {
    std::string strText;
    const char *pszCaption = "";
    UINT nType = 0;
    int nAnswer = IDCANCEL;
};

class CWindowSessionHost : public IScanSessionHost {
public:
    // fnScanMenu gives the scan control menu's window (it may be made later).
    CWindowSessionHost(HWND hMain, std::function<HWND()> fnScanMenu);

    LRESULT SendToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    BOOL PostToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    LRESULT SendToScanMenu(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void SetMainTimer(UINT_PTR nId, UINT nElapseMs) override;
    void KillMainTimer(UINT_PTR nId) override;
    int MessageBoxFromAnyThread(const std::string &strText, const char *pszCaption, UINT nType) override;

private:
    HWND m_hMain;
    std::function<HWND()> m_fnScanMenu;
};

// For VESKMSG_SESSION_BOX on the main screen's thread: shows the library's
// message box with the given windows disabled while it is up.
LRESULT ShowSessionBox(WPARAM wParam, std::vector<HWND> *pDisabled);
