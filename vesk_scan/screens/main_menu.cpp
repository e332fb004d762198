/*
 * The main menu is a black column of full-width text buttons with icons that slides in and out
 * next to the project manager, moving it by the same steps. Taps send messages to the operator
 * dialog for settings and quit, or run device power orders after a confirmation and a subnet
 * check. Other taps show the version box or open the modal upgrade manager. Menu message boxes and
 * the upgrade manager pass the project manager panel along or disable it while they are up.
 */
#include "screens/main_menu.h"

#include "app/config.h"
#include "app/operator_app_panels.h"
#include "app/text_encoding.h"
#include "app/ui_text.h"
#include "controls/vesk_image.h"
#include "controls/vesk_message_box.h"
#include "device/device_system.h"
#include "device/session_messages.h"
#include "device/subnet_check.h"
#include "screens/dialog_kit.h"
#include "screens/project_mngr.h"
#include "screens/upgrade_mngr.h"
#include "upgrade/version_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr COLORREF kBlack = 0x000000;
// Text buttons are drawn in 0x1E1E1E, the back button in 0x3C0000, both
// with light text (and the light menu pictures) on them.
constexpr COLORREF kButtonBack = 0x1E1E1E;
constexpr COLORREF kButtonText = 0xF0F0F0;
constexpr COLORREF kBackBack = 0x3C0000;
constexpr COLORREF kBackText = 0xFFFFFF;
constexpr int kFont = -20;
constexpr int kRow = 64;
// Program version printed in the About text.
constexpr const char *kProgramVersion = "2.9.2";
// Mask used to test whether the device's address is on the console's subnet before anything is
// sent to it.
constexpr const char *kSubnetMask = "255.255.255.0";

// Question, success and failure texts; index 0 is reboot and index 1 is shutdown.
struct PowerTexts {
    const char *pszAsk, *pszOk, *pszFailed;
};
const PowerTexts kPowerTexts[] = {
    {QT_TRANSLATE_NOOP("CMainMenu", "请确认是否发送重启指令?"),
     QT_TRANSLATE_NOOP("CMainMenu", " 重启指令发送成功，设备将在数分钟内重启完毕，请等待!"),
     QT_TRANSLATE_NOOP("CMainMenu", " 重启失败,请检查网络连接情况!")},
    {QT_TRANSLATE_NOOP("CMainMenu", "请确认是否发送关机指令?"),
     QT_TRANSLATE_NOOP("CMainMenu", " 关机指令发送成功,请等待关机!"),
     QT_TRANSLATE_NOOP("CMainMenu", " 关机失败,请检查网络连接情况!")},
};

// Message boxes of the menu keep the project manager disabled while up.
int MenuBox(const char *pszText, const char *pszCaption, UINT nType)
{
    std::vector<HWND> vWindows;
    if (HWND hMngr = GetPanelHwnd(PANEL_PROJECT_MNGR))
        vWindows.push_back(hMngr);
    return VeskMessageBox(pszText, pszCaption, nType, 0, &vWindows);
}

} // namespace

CMainMenu::CMainMenu(CWnd *pParent) : CVeskDialog(pParent)
{
    SetBackColor(kBlack);
}

CMainMenu::~CMainMenu() = default;

BOOL CMainMenu::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    auto Button = [&](int id, int y, COLORREF crBack = kButtonBack, COLORREF crText = kButtonText, int cy = kRow) {
        table.push_back({.nKind = CTRLKIND_STATIC,
                         .nID = id,
                         .y = y,
                         .cx = W,
                         .cy = cy,
                         .nFontSize = kFont,
                         .crBack = crBack,
                         .crText = crText});
    };
    // The icon is 48 px square, 64 px from the right edge and 8 px below the row top, so it is
    // centred in a 64 px row.
    auto Icon = [&](int id, int y) {
        table.push_back(
            {.nKind = CTRLKIND_IMAGE, .nID = id, .x = W - 64, .y = y + 8, .cx = 48, .cy = 48, .crBack = kButtonBack});
    };
    // The groups sit at their places where the screen has room; on a low
    // one (600 pixels) the gaps between them close, down to 8 pixels, so
    // that "软件升级管理" stays clear of the quit button.
    const int nNeeded = 420 + 2 * kRow + 8 + 8 + kRow + 40;
    const int nSqueezable = (40 - 8) + (240 - 140 - kRow - 8) + (420 - 240 - 2 * kRow - 8 - 8);
    const int nSqueeze = std::clamp(nNeeded - H, 0, nSqueezable);
    auto Gap = [&](int n) { return 8 + (n - 8) * (nSqueezable - nSqueeze) / nSqueezable; };
    const int ySetting = 100 + Gap(40);
    const int yReboot = ySetting + kRow + Gap(240 - 140 - kRow);
    const int yAbout = yReboot + 2 * kRow + 8 + Gap(420 - 240 - 2 * kRow - 8);
    // The back button fills the top 100 px in its own colours.
    Button(IDC_BACK, 0, kBackBack, kBackText, 100);
    Button(IDC_SETTING, ySetting);
    Icon(IDC_SETTING_ICON, ySetting);
    Button(IDC_REBOOT, yReboot);
    Button(IDC_SHUTDOWN, yReboot + kRow + 8);
    Icon(IDC_POWER_ICON, yReboot + kRow + 8);
    Button(IDC_ABOUT, yAbout);
    Button(IDC_UPGRADE, yAbout + kRow + 8);
    Button(IDC_QUIT, H - kRow - 40);
    Icon(IDC_QUIT_ICON, H - kRow - 40);
    table.push_back({.nKind = CTRLKIND_STATIC, .nID = IDC_HIDDEN, .cx = 1, .cy = 1});
    return TRUE;
}

BOOL CMainMenu::OnPostInitCtrls()
{
    SetCtrlText(*this, IDC_BACK, TrText("CMainMenu", "\n\n < 返回"));
    SetCtrlText(*this, IDC_SETTING, TrText("CMainMenu", " 系统设置\t>"));
    SetCtrlText(*this, IDC_REBOOT, TrText("CMainMenu", " 重启扫描设备"));
    SetCtrlText(*this, IDC_SHUTDOWN, TrText("CMainMenu", " 关闭扫描设备"));
    SetCtrlText(*this, IDC_ABOUT, TrText("CMainMenu", " 关\t于"));
    SetCtrlText(*this, IDC_QUIT, TrText("CMainMenu", " 退\t出"));
    SetCtrlText(*this, IDC_UPGRADE, TrText("CMainMenu", " 软件升级管理"));
    const std::pair<int, const char *> icons[] = {
        {IDC_SETTING_ICON, "ico/setting.png"}, {IDC_QUIT_ICON, "ico/quit.png"}, {IDC_POWER_ICON, "ico/poweroff.png"}};
    for (const auto &[id, pszPath] : icons)
        if (auto *pImage = dynamic_cast<CVeskImage *>(CtrlById(*this, id)))
            pImage->SetImage(pszPath);
    // Only these text buttons take taps; the icons and the hidden control do not.
    for (int id : {IDC_BACK, IDC_SETTING, IDC_REBOOT, IDC_SHUTDOWN, IDC_ABOUT, IDC_QUIT, IDC_UPGRADE})
        EnableStnClick(*this, id);
    ShowCtrl(*this, IDC_HIDDEN, FALSE);
    return TRUE;
}

LRESULT CMainMenu::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == VESKMSG_MENU_SLIDE) {
        StartSlide();
        return 0;
    }
    // Message 0x40A is answered here and never reaches the base class.
    if (msg == 0x40A)
        return 0;
    return CVeskDialog::WindowProc(msg, wParam, lParam);
}

void CMainMenu::OnStnClicked(int id)
{
    HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG);
    switch (id) {
    case IDC_BACK:
        // SendMessage to itself runs StartSlide before this returns.
        SendMessage(VESKMSG_MENU_SLIDE);
        break;
    case IDC_SETTING:
        ::SendMessage(hMain, VESKMSG_SYSTEM_SETTING, 0, 0);
        break;
    case IDC_REBOOT:
        DevicePower(DEVICE_SYSTEM_REBOOT);
        break;
    case IDC_SHUTDOWN:
        DevicePower(DEVICE_SYSTEM_SHUTDOWN);
        break;
    case IDC_ABOUT: {
        std::vector<HWND> vWindows;
        if (HWND hMngr = GetPanelHwnd(PANEL_PROJECT_MNGR))
            vWindows.push_back(hMngr);
        VeskMessageBoxEX(BuildVersionText().c_str(), "Info", 0, 320, 280, 0, &vWindows);
        break;
    }
    case IDC_QUIT:
        ::SendMessage(hMain, VESKMSG_QUIT, 0, 0);
        break;
    case IDC_UPGRADE: {
        // The disabler and RunUpgradeManager both disable the manager. The inner restore puts back
        // the disabled state, and the disabler's destructor at the end of this block puts back the
        // original one.
        CPanelDisabler disabled;
        disabled.Disable(PANEL_PROJECT_MNGR);
        RunUpgradeManager();
        break;
    }
    default:
        break;
    }
}

void CMainMenu::StartSlide()
{
    m_nSlideTarget = 1000;
    // Each call reverses the direction, so a tap during a slide turns it around from where it is.
    m_bOpen = !m_bOpen;
    SetTimer(TIMER_SLIDE, kSlidePeriodMs);
}

void CMainMenu::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_SLIDE)
        SlideStep();
    else
        CVeskDialog::OnTimer(nIDEvent);
}

// Each tick halves the distance left; the project manager moves by the same
// amount, so the menu pushes it right and pulls it back.
void CMainMenu::SlideStep()
{
    CRect rc;
    GetWindowRect(&rc);
    int dx = 0;
    if (m_bOpen) {
        // Opening halves the distance to 0: left −400 moves to −200, then −100, and so on down to
        // −1. That value is excluded because −(−1/2) is 0 and would stall, so the last step goes
        // straight to 0 and kills the timer.
        if (rc.left != -1 && rc.left < 0) {
            dx = -(rc.left / 2);
        } else {
            KillTimer(TIMER_SLIDE);
            dx = -rc.left;
        }
    } else {
        // Closing halves right toward 0 the same way, and the final step lands exactly on 0 and
        // stops the timer.
        if (rc.right != 1 && rc.right > 0) {
            dx = rc.right / 2 - rc.right;
        } else {
            KillTimer(TIMER_SLIDE);
            dx = -rc.right;
        }
    }
    MoveWindow(rc.left + dx, rc.top, rc.Width(), rc.Height(), TRUE);
    // The project manager moves by the same dx, so the two stay side by side.
    if (CWnd *pMngr = GetPanel(PANEL_PROJECT_MNGR)) {
        CRect rcMngr;
        pMngr->GetWindowRect(&rcMngr);
        pMngr->MoveWindow(rcMngr.left + dx, rcMngr.top, rcMngr.Width(), rcMngr.Height(), TRUE);
    }
}

void CMainMenu::DevicePower(int nOrder)
{
    // Any order other than shutdown uses the reboot texts.
    const PowerTexts &texts = kPowerTexts[nOrder == DEVICE_SYSTEM_SHUTDOWN ? 1 : 0];
    // Only an IDOK answer goes on; any other answer leaves the device untouched.
    if (MenuBox(TrText("CMainMenu", texts.pszAsk).c_str(), "询问", 1) != IDOK)
        return;
    // An address that is not on the console's subnet gets a reconnect message, and no order is
    // sent.
    if (!IsDeviceOnLocalSubnet(GetConfig().GetDeviceAddress(), kSubnetMask)) {
        MenuBox(TrText("CMainMenu", " 网络未连接或已断开,请重连!").c_str(), "提示", 0);
        return;
    }
    std::string strOut;
    const bool bOk = DeviceSystem(nOrder, strOut);
    MenuBox(TrText("CMainMenu", bOk ? texts.pszOk : texts.pszFailed).c_str(), "提示", 0);
}

std::string CMainMenu::BuildVersionText()
{
    char szText[256];
    int n = std::snprintf(szText, sizeof szText,
                          "Global Version:ver%s\n-------------------------------------------\n"
                          "Oper:ver%s %s %s\n",
                          GlobalVersion().c_str(), kProgramVersion, __DATE__, __TIME__);
    // snprintf returns the length it would have written, so the length is clamped to what fits in
    // the buffer.
    std::string strText(szText, static_cast<size_t>(std::min<int>(n, sizeof szText - 1)));
    std::string strDevice;
    // The About text gets the device's own version text when the device is reachable and answers,
    // and otherwise one of two fixed notes.
    if (!IsDeviceOnLocalSubnet(GetConfig().GetDeviceAddress(), kSubnetMask))
        strText += TrText("CMainMenu", "\n\nVeskCapture:未连接\n");
    else if (DeviceSystem(DEVICE_SYSTEM_VERSION, strDevice))
        strText += "\n" + strDevice;
    else
        strText += TrText("CMainMenu", "\n\n设备端检测失败\n");
    // The whole text is cut by Utf8Prefix to a start of at most 255 bytes.
    return std::string(Utf8Prefix(strText, 255));
}

// The update manager's catalogue holds the installation's unite version.
std::string CMainMenu::GlobalVersion()
{
    return GetCatalogue().GetUniteVersion();
}

// The upgrade manager opens modal at (W / 5, 80), W / 5 wide and H - 80 high
// (W, H: the screen size); the project manager stays disabled while it is up.
void CMainMenu::RunUpgradeManager()
{
    // On a 1920×1080 screen the manager opens at (384, 80), 384 wide and 1000 high.
    const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    HWND hMngr = GetPanelHwnd(PANEL_PROJECT_MNGR);
    // The earlier state is saved and restored, so a manager that was already disabled stays
    // disabled.
    const BOOL bWasEnabled = ::IsWindowEnabled(hMngr);
    ::EnableWindow(hMngr, FALSE);
    CUpgradeMngr dlg;
    dlg.PreSetSize(W / 5, 80, W / 5, H - 80);
    dlg.DoModal();
    ::EnableWindow(hMngr, bWasEnabled);
}
