#include "app/operator_app.h"

#include "app/config.h"
#include "app/crash_handler.h"
#include "app/debug_trace.h"
#include "app/operator_app_panels.h"
#include "app/quit_signals.h"
#include "app/single_instance.h"
#include "app/start_directory.h"
#include "app/ui_text.h"
#include "screens/vesk_operator_dlg.h"
#include "window/app_context.h"
#include "window/win_api.h"

#include <climits>
#include <filesystem>
#include <system_error>
#include <unistd.h>

CVeskOperatorApp::CVeskOperatorApp(int &argc, char **argv) : m_argc(argc), m_argv(argv)
{
}

BOOL CVeskOperatorApp::InitInstance()
{
    InstallCrashHandlers();
    CSingleInstance instance;
    CSingleInstance::Result result = instance.Acquire();
    if (result == CSingleInstance::INSTANCE_FAILED) {
        m_nExitCode = 1;
        return FALSE;
    }
    if (result == CSingleInstance::INSTANCE_SECOND) {
        if (long nHandle = instance.AskFirstToShow(3000))
            DebugTrace("GetProcessMainWnd HWND =%ld\n", nHandle);
        return FALSE;
    }
    std::string strError;
    if (EnterStartDirectory(strError).empty())
        DebugTrace("start directory: %s\n", strError.c_str());
    CVeskAppContext app(m_argc, m_argv);
    if (!app.IsValid()) {
        m_nExitCode = 1;
        return FALSE;
    }
    // The language is chosen once, before any screen exists: a change in the
    // settings applies at the next start.
    LoadUiLanguage(ChooseUiLanguage(GetConfig().GetUiLang()), ProgramFolder());
    // A later start asks us to show the main screen maximised.
    instance.Listen([] {
        HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG);
        if (!ShowWindow(hMain, SW_SHOWMAXIMIZED) && !IsWindow(hMain))
            return 0L;
        DebugTrace("shown maximised on request of a second start\n");
        return HandleToLong(hMain);
    });
    InstallQuitSignals(&CVeskOperatorDlg::PostQuitWithoutQuestions);
    RunMainScreen();
    return FALSE;
}

void CVeskOperatorApp::RunMainScreen()
{
    CWnd frame; // the hidden frame: owner of the main screen, never shown
    frame.CreateWnd(nullptr, CRect(0, 0, 0, 0), 0, WS_OVERLAPPEDWINDOW);
    AllocPanelTable();
    CVeskOperatorDlg dlg(&frame);
    dlg.PreSetMainScreenSize();
    dlg.DoModal();
}
