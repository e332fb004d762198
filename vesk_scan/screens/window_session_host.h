// The scan session hosted by the main screen's window: messages and timers go
// to the window through the window layer; message boxes asked from the scan or
// worker thread are sent to the window and shown on its thread; the node
// preview's pictures are handed over and the window told to show them.
#pragma once

#include "device/scan_session_host.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Private messages of the main screen.
// wParam points to a SessionBoxRequest; the handler shows the box
// (ShowSessionBox) and stores the answer.
constexpr UINT VESKMSG_SESSION_BOX = 0x47A;
// The node preview's pictures are ready (TakeNodePreview), posted.
constexpr UINT VESKMSG_PREVIEW_READY = 0x47B;

struct SessionBoxRequest {
    std::string strText;
    const char *pszCaption = "";
    UINT nType = 0;
    int nAnswer = IDCANCEL;
};

class CWindowSessionHost : public IScanSessionHost
{
public:
    // fnScanMenu gives the scan control menu's window (it may be made later).
    CWindowSessionHost(HWND hMain, std::function<HWND()> fnScanMenu);

    LRESULT SendToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    BOOL PostToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    LRESULT SendToScanMenu(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void SetMainTimer(UINT_PTR nId, UINT nElapseMs) override;
    void KillMainTimer(UINT_PTR nId) override;
    int MessageBoxFromAnyThread(const std::string &strText, const char *pszCaption, UINT nType) override;
    void ShowNodePreview(const std::vector<std::string> &vPictures) override;

    // The window's thread, on VESKMSG_PREVIEW_READY: the latest pictures;
    // false when they were taken already.
    bool TakeNodePreview(std::vector<std::string> &vPictures);
    // The window is going: from now on boxes answer Cancel and pictures are
    // dropped, so a background job never waits for the window's thread.
    void Close() { m_bClosed = true; }

private:
    HWND m_hMain;
    std::function<HWND()> m_fnScanMenu;
    std::atomic<bool> m_bClosed{false};
    std::mutex m_mutex;
    std::vector<std::string> m_vPreview; // under m_mutex
    bool m_bPreviewReady = false;        // under m_mutex
};

// For VESKMSG_SESSION_BOX on the main screen's thread: shows the library's
// message box with the given windows disabled while it is up.
LRESULT ShowSessionBox(WPARAM wParam, std::vector<HWND> *pDisabled);
