// The scan session as the main screen hosts it: the session over the screen's
// window and thread queues, the information panel's text, and the screen's
// handling of the session's messages and timers 100, 101 and 102.
#pragma once

#include "device/info_panel_text.h"
#include "device/scan_session.h"
#include "screens/window_session_host.h"
#include "upload/task_queue.h"

#include <atomic>
#include <memory>

class CProject;

class CMainScreenScan {
public:
    CMainScreenScan(HWND hMain, CThreadQueue &scanQueue, CThreadQueue &workerQueue, const std::atomic<bool> *pQuitFlag);

    CScanSession &Session() { return m_session; }
    CInfoPanelText &InfoText() { return m_infoText; }
    void SetProject(CProject *pProject) { m_session.SetProject(pProject); }

    // The main screen's messages of the scan session; false for other messages.
    bool HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult);
    // Timers 100, 101 and 102; false for other timers.
    bool OnTimer(UINT_PTR nId);

private:
    void ShowDeviceError(uint32_t nMask);
    void StartSimilarityCheck();

    CInfoPanelText m_infoText;
    CWindowSessionHost m_host;
    CScanSession m_session;
    TaskQueue m_taskQueue; // the similarity check runs here, off the screen's thread
};
