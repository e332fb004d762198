// The upload as the main screen hosts it: its messages 0x430, 0x431, 0x435,
// 0x436 and 0x437 go to the upload control over the screen's window, the
// worker thread runs the packing stage, and the upload thread's loop.
#pragma once

#include "screens/window_session_host.h"
#include "upload/upload_control.h"

#include <atomic>
#include <functional>

class CInfoPanelText;
class CProject;
class CScanSession;

class CMainScreenUpload
{
public:
    // The session's worker thread packs; its info text is the panel's.
    CMainScreenUpload(HWND hMain, CScanSession &session, CInfoPanelText &info, std::function<CProject *()> fnProject,
                      void *pOwner);

    // The upload messages of the main screen; false for others.
    bool HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult);
    CUploadControl &Control() { return m_control; }

    // The upload thread, for the life of the process.
    static void RunUploadThread(const std::atomic<bool> *pQuit);

private:
    CWindowSessionHost m_host;
    CUploadControl m_control;
};
