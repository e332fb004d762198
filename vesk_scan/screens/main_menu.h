// CMainMenu: the left-hand menu that slides in over the project manager:
// back, settings, device reboot and shutdown, versions, upgrades and quit.
// It lies just outside the left screen edge until a slide request (0x42A)
// moves it in, pushing the project manager along, in halving steps.
#pragma once

#include "dialog/vesk_dialog.h"

#include <string>

class CMainMenu : public CVeskDialog
{
public:
    enum {
        IDC_BACK = 100,
        IDC_SETTING = 102,
        IDC_SETTING_ICON = 103,
        IDC_REBOOT = 104,
        IDC_SHUTDOWN = 105,
        IDC_QUIT_ICON = 106,
        IDC_ABOUT = 107,
        IDC_QUIT = 108,
        IDC_POWER_ICON = 109,
        IDC_UPGRADE = 110,
        IDC_HIDDEN = 1111,
    };
    enum { TIMER_SLIDE = 10 };
    static constexpr UINT kSlidePeriodMs = 40;

    explicit CMainMenu(CWnd *pParent = nullptr);
    ~CMainMenu() override;

    BOOL IsOpen() const { return m_bOpen; }
    // The version box's text as the about entry shows it.
    std::string BuildVersionText();

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    // The window system's close never ends the program.
    void OnClose() override {}
    // The update manager's global version text.
    virtual std::string GlobalVersion();
    // The upgrade manager, modal beside the menu.
    virtual void RunUpgradeManager();

private:
    void StartSlide();
    void SlideStep();
    void DevicePower(int nOrder);

    int m_nSlideTarget = 0;
    BOOL m_bOpen = FALSE;
};
