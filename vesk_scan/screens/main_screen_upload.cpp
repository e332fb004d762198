/*
 * Hosts the upload control on the main screen's window and ties it to the scan control menu. Hooks
 * disable or re-enable that menu and send it the finished project's guid. Messages pass straight
 * through to the control.
 */
#include "screens/main_screen_upload.h"

#include "app/operator_app_panels.h"
#include "device/session_messages.h"
#include "window/win_api.h"

#include <string>

namespace
{

constexpr int kShutdownWaitMs = 15000;

} // namespace

CMainScreenUpload::CMainScreenUpload(HWND hMain, CInfoPanelText &info,
                                     std::function<std::shared_ptr<CProject>()> fnProject)
    : m_pHost(std::make_shared<CWindowSessionHost>(hMain, [] { return GetPanelHwnd(PANEL_PROJECT_CTRL_MENU); })),
      m_control(m_pHost, info, std::move(fnProject))
{
    CUploadControl::Hooks tHooks;
    tHooks.fnEnableScanMenu = [](bool bEnable) {
        if (HWND hMenu = GetPanelHwnd(PANEL_PROJECT_CTRL_MENU))
            EnableWindow(hMenu, bEnable ? TRUE : FALSE);
    };
    tHooks.fnFinishedToScanMenu = [](const std::string &strGuid) {
        if (HWND hMenu = GetPanelHwnd(PANEL_PROJECT_CTRL_MENU))
            SendMessage(hMenu, VESKMSG_UPLOAD_FINISHED, reinterpret_cast<WPARAM>(strGuid.c_str()), 0);
    };
    m_control.SetHooks(std::move(tHooks));
}

bool CMainScreenUpload::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult)
{
    return m_control.HandleMessage(nMsg, wParam, lParam, nResult);
}

bool CMainScreenUpload::Shutdown()
{
    // The host is closed first. The control's stop then waits up to 15 seconds, handling messages
    // sent to this thread so the upload threads can finish.
    m_pHost->Close();
    return m_control.Shutdown([](const std::function<bool()> &fnDone,
                                 int nTimeoutMs) { return WaitHandlingSentMessages(fnDone, nTimeoutMs) != FALSE; },
                              kShutdownWaitMs);
}
