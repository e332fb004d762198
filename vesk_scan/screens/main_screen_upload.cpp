#include "screens/main_screen_upload.h"

#include "app/operator_app_panels.h"
#include "device/scan_session.h"
#include "device/session_messages.h"
#include "upload/upload_task.h"
#include "window/win_api.h"

#include <string>

CMainScreenUpload::CMainScreenUpload(HWND hMain, CScanSession &session, CInfoPanelText &info,
                                     std::function<CProject *()> fnProject, void *pOwner)
    : m_host(hMain, [] { return GetPanelHwnd(PANEL_PROJECT_CTRL_MENU); }),
      m_control(m_host, info, session.WorkerQueue(), std::move(fnProject), pOwner)
{
    session.SetUploadPackHandler([](WPARAM wParam, LPARAM) { reinterpret_cast<UploadTask *>(wParam)->RunPackStage(); });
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

void CMainScreenUpload::RunUploadThread(const std::atomic<bool> *pQuit)
{
    UploadTask::Instance().RunUploadThread(pQuit);
}
