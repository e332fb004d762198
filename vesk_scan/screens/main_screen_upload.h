// The upload as the main screen hosts it: its messages 0x431, 0x435, 0x436
// and 0x437 go to the upload control over the screen's window, which owns
// the packing and upload threads.
#pragma once

#include "screens/window_session_host.h"
#include "upload/upload_control.h"

#include <functional>
#include <memory>

class CInfoPanelText;
class CProject;

class CMainScreenUpload
{
public:
    // The info text is the panel's.
    CMainScreenUpload(HWND hMain, CInfoPanelText &info, std::function<std::shared_ptr<CProject>()> fnProject);

    // The upload messages of the main screen; false for others.
    bool HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult);
    CUploadControl &Control() { return m_control; }

    // The quit: stops a running upload, ends its children and waits for its
    // threads while handling what they send to the screen's window.
    bool Shutdown();

private:
    std::shared_ptr<CWindowSessionHost> m_pHost;
    CUploadControl m_control;
};
