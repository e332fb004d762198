/*
 * Builds the upgrade screen and runs its update check on a worker thread. OnInitDialog arms a
 * one-shot 500 ms timer, and OnTimer calls StartCheck, which hides the version, upgrade and check
 * buttons and starts the thread. The thread appends log text to the mutex-guarded Shared buffer
 * and posts UPGRADE_MSG_LOG, then stores its result there and posts UPGRADE_MSG_CHECK_DONE.
 * WindowProc drains that buffer on the dialog's thread, and OnCheckDone copies the result, joins
 * the thread and shows the buttons again. Install checks the tapped item's package and asks the
 * operator to confirm, then launches the install or shows the command; on success it posts a quit
 * and closes.
 */
#include "screens/upgrade_mngr.h"

#include "app/debug_trace.h"
#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/vesk_edit.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_static.h"
#include "device/session_messages.h"
#include "dialog/ui_functions.h"
#include "upgrade/package_check.h"
#include "window/win_api.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWidget>
#include <chrono>
#include <thread>

namespace
{

constexpr COLORREF kBack = 0x0A0A0A;
constexpr COLORREF kText = 0xEBEBEB;
constexpr COLORREF kButton = 0x1E1E1E;
constexpr COLORREF kUpgrade = 0x864300;
constexpr COLORREF kBackButton = 0x3C0000;
constexpr COLORREF kLogBack = 0x1E1E1E;
constexpr int kRow = 56; // touch targets
constexpr int kGap = 8;
constexpr int kLabel = 30; // one line of the buttons' text
// Each button is two statics: the plate uses id + 20 and the label uses id, so back (9) has plate
// 29. OnStnClicked subtracts 20 again, and label ids stay below 20, so the two ranges never
// collide.
constexpr int kPlate = 20; // a button's plate has its label's id + 20

} // namespace

CUpgradeMngr::CUpgradeMngr(CWnd *pParent) : CVeskRoundDialog(pParent)
{
    SetBackColor(kBack);
}

CUpgradeMngr::~CUpgradeMngr()
{
    // The check only posts to this window's handle, which goes stale with it.
    if (m_checkThread.joinable())
        m_checkThread.detach();
}

// An empty package directory counts as unset, so dirs given through SetDirs before the dialog
// starts are kept. The catalogue works the same way with SetCatalogue.
BOOL CUpgradeMngr::OnInitDialog()
{
    if (m_dirs.strPackageDir.empty())
        m_dirs = UpgradeDirs::FromConfig();
    if (m_pCatalogue == nullptr)
        m_pCatalogue = &GetCatalogue();
    BOOL bResult = CVeskRoundDialog::OnInitDialog();
    ShowWindow(SW_SHOW);
    // The check does not start here: the timer starts it 500 ms later, once the dialog is shown
    // with its first log line.
    SetTimer(CHECK_TIMER, 500);
    AppendLog(TrText("CUpgradeMngr", "连接服务器...\r\n"));
    return bResult;
}

BOOL CUpgradeMngr::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    // Width of the upgrade button; the check button takes the rest. Example with W = 400: nHalf =
    // 185, upgrade spans x 10–195 and check spans x 205–390, with 10-pixel gaps.
    const int nHalf = (W - 30) / 2;
    // From the bottom up: back, upgrade and check, the three versions, their label.
    const int yBack = H - kRow - 16;
    const int yActions = yBack - kGap - kRow;
    const int yItems = yActions - 2 * kGap - 3 * kRow - 2 * kGap;
    const int yRecent = yItems - kGap - 36;
    // A button is a plate (the touch target) with its one-line label centred on it.
    auto Button = [&](int id, int x, int y, int cx, COLORREF crBack) {
        table.push_back(
            {.nKind = CTRLKIND_STATIC, .nID = id + kPlate, .x = x, .y = y, .cx = cx, .cy = kRow, .crBack = crBack});
        // The label is centred on its plate: (56 - 30) / 2 = 13 pixels below the plate's top.
        table.push_back({.nKind = CTRLKIND_STATIC,
                         .nID = id,
                         .x = x,
                         .y = y + (kRow - kLabel) / 2,
                         .cx = cx,
                         .cy = kLabel,
                         .nFontSize = -20,
                         .crBack = crBack,
                         .crText = kText});
    };
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_TITLE,
                     .x = 0,
                     .y = 10,
                     .cx = W,
                     .cy = 48,
                     .nFontSize = -24,
                     .crBack = kBack,
                     .crText = kText});
    table.push_back({.nKind = CTRLKIND_EDIT_MULTILINE,
                     .nID = IDC_LOG,
                     .x = 10,
                     .y = 68,
                     .cx = W - 20,
                     .cy = yRecent - kGap - 68,
                     .nFontSize = -16,
                     .crBack = kLogBack,
                     .crText = kText});
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_RECENT,
                     .x = 10,
                     .y = yRecent,
                     .cx = W - 20,
                     .cy = 36,
                     .nFontSize = -18,
                     .crBack = kBack,
                     .crText = kText});
    for (int i = 0; i < 3; ++i)
        Button(IDC_ITEM0 + i, 10, yItems + i * (kRow + kGap), W - 20, kButton);
    Button(IDC_UPGRADE, 10, yActions, nHalf, kUpgrade);
    Button(IDC_CHECK, 20 + nHalf, yActions, W - 30 - nHalf, kButton);
    Button(IDC_BACK, 10, yBack, W - 20, kBackButton);
    return TRUE;
}

BOOL CUpgradeMngr::OnPostInitCtrls()
{
    VeskUI_FillStringCenterAligned(Ctrl(IDC_TITLE), TrText("CUpgradeMngr", "升级管理"));
    if (CWnd *p = Ctrl(IDC_RECENT))
        p->SetWindowText(TrText("CUpgradeMngr", "最近版本:"));
    VeskUI_FillStringCenterAligned(Ctrl(IDC_CHECK), TrText("CUpgradeMngr", "检测升级包"));
    VeskUI_FillStringCenterAligned(Ctrl(IDC_BACK), TrText("CUpgradeMngr", "<返回"));
    // Ids 4 to 9 cover the three items, upgrade, check and back; the inner loop makes both the
    // label and the plate clickable. Only back is visible until a check has ended and ShowButtons
    // runs.
    for (int id = IDC_ITEM0; id <= IDC_BACK; ++id) {
        for (int nCtrl : {id, id + kPlate})
            if (auto *p = dynamic_cast<CVeskStatic *>(Ctrl(nCtrl)))
                p->EnableStnClick(TRUE);
        ShowButton(id, id == IDC_BACK);
    }
    if (auto *pLog = dynamic_cast<CVeskEdit *>(Ctrl(IDC_LOG))) {
        pLog->SetReadOnly(TRUE);
        pLog->SetWindowText("");
    }
    // The main menu stays disabled while this screen is up; Close enables it again.
    if (HWND hMenu = GetPanelHwnd(PANEL_MAIN_MENU))
        ::EnableWindow(hMenu, FALSE);
    return TRUE;
}

CWnd *CUpgradeMngr::Ctrl(int id) const
{
    // An unknown id maps to a negative index, and the result is then nullptr, which every caller
    // checks.
    int nIndex = CtrlId2Idx(id);
    return nIndex < 0 ? nullptr : GetChild(nIndex);
}

std::string CUpgradeMngr::GetLogText() const
{
    CWnd *pLog = Ctrl(IDC_LOG);
    return pLog != nullptr ? pLog->GetWindowText() : std::string();
}

// Appended at the end of the log and scrolled into view.
void CUpgradeMngr::AppendLog(const std::string &strText)
{
    auto *pLog = dynamic_cast<CVeskEdit *>(Ctrl(IDC_LOG));
    QPlainTextEdit *pField = pLog != nullptr ? pLog->GetWidget()->findChild<QPlainTextEdit *>() : nullptr;
    if (pField == nullptr)
        return;
    // Every '\r' is dropped, so "\r\n" endings reach the field as single '\n' breaks.
    std::string strShown;
    for (char c : strText)
        if (c != '\r')
            strShown += c;
    // The text goes to the end whatever the cursor's position, and the view then scrolls to the
    // last line.
    pField->moveCursor(QTextCursor::End);
    pField->insertPlainText(QString::fromStdString(strShown));
    pField->verticalScrollBar()->setValue(pField->verticalScrollBar()->maximum());
}

void CUpgradeMngr::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != CHECK_TIMER) {
        CVeskRoundDialog::OnTimer(nIDEvent);
        return;
    }
    // The timer is one-shot: it is killed before the check starts, and the check button arms it
    // again.
    KillTimer(CHECK_TIMER);
    StartCheck();
}

void CUpgradeMngr::StartCheck()
{
    // This ignores a second start while a check runs. A finished thread is joined before
    // m_checkThread is reassigned, because assigning to a joinable std::thread calls
    // std::terminate.
    if (m_bChecking)
        return;
    if (m_checkThread.joinable())
        m_checkThread.join();
    m_bChecking = true;
    m_tResult = UpdateCheckResult{};
    // Ids 4 to 8 are hidden (items, upgrade, check); back stays usable during the check.
    for (int id = IDC_ITEM0; id <= IDC_CHECK; ++id)
        ShowButton(id, false);
    // Downloads take minutes: the screen stays live and the log follows them.
    HWND hWnd = GetSafeHwnd();
    // The thread gets its own copies of the handle, the shared_ptr, the catalogue pointer and the
    // dirs, so it reads no dialog member. Because it holds its own shared_ptr, Shared stays alive
    // even after the destructor detaches the thread.
    m_checkThread = std::thread([hWnd, pShared = m_pShared, pCatalogue = m_pCatalogue, dirs = m_dirs] {
        UpdateCheckResult r = RunUpdateCheck(*pCatalogue, dirs, [&](const std::string &strText) {
            {
                std::lock_guard<std::mutex> lock(pShared->mutex);
                // Several log posts may arrive for one drain: WindowProc takes the whole pending
                // text at once, and later posts find it empty and append nothing.
                pShared->strPendingLog += strText;
            }
            ::PostMessage(hWnd, UPGRADE_MSG_LOG, 0, 0);
        });
        {
            std::lock_guard<std::mutex> lock(pShared->mutex);
            pShared->tResult = std::move(r);
        }
        ::PostMessage(hWnd, UPGRADE_MSG_CHECK_DONE, 0, 0);
    });
}

LRESULT CUpgradeMngr::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Both messages drain the pending log first, so the check's last lines are shown before
    // OnCheckDone brings the buttons back.
    if (msg == UPGRADE_MSG_LOG || msg == UPGRADE_MSG_CHECK_DONE) {
        std::string strText;
        {
            std::lock_guard<std::mutex> lock(m_pShared->mutex);
            strText.swap(m_pShared->strPendingLog);
        }
        if (!strText.empty())
            AppendLog(strText);
        if (msg == UPGRADE_MSG_CHECK_DONE)
            OnCheckDone();
        return 0;
    }
    return CVeskRoundDialog::WindowProc(msg, wParam, lParam);
}

void CUpgradeMngr::OnCheckDone()
{
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_tResult = m_pShared->tResult;
    }
    // The thread posts CHECK_DONE as its last step, so this join only waits for the thread to
    // return.
    if (m_checkThread.joinable())
        m_checkThread.join();
    m_bChecking = false;
    ShowButtons();
}

void CUpgradeMngr::ShowButtons()
{
    for (int i = 0; i < 3; ++i) {
        // Only the first three entries of vShown get buttons; with five entries, items 3 and 4
        // have none. Each label reads "ver" followed by the version.
        const bool bShown = i < static_cast<int>(m_tResult.vShown.size());
        if (bShown)
            VeskUI_FillStringCenterAligned(Ctrl(IDC_ITEM0 + i), "ver" + m_tResult.vShown[i].strVer);
        ShowButton(IDC_ITEM0 + i, bShown);
    }
    // The upgrade button appears only when the check selected an entry; Install still checks that
    // index against vShown.
    if (m_tResult.nSelected >= 0) {
        VeskUI_FillStringCenterAligned(Ctrl(IDC_UPGRADE), TrText("CUpgradeMngr", "升级"));
        ShowButton(IDC_UPGRADE, true);
    }
    ShowButton(IDC_CHECK, true);
}

void CUpgradeMngr::ShowButton(int id, bool bShow)
{
    for (int nCtrl : {id + kPlate, id})
        if (CWnd *p = Ctrl(nCtrl))
            p->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CUpgradeMngr::OnStnClicked(int id)
{
    // Plate ids 21 to 29 map back to label ids 1 to 9, so a tap on either part acts the same.
    if (id > kPlate)
        id -= kPlate;
    switch (id) {
    case IDC_ITEM0:
    case IDC_ITEM0 + 1:
    case IDC_ITEM0 + 2:
        Install(id - IDC_ITEM0);
        break;
    case IDC_UPGRADE:
        Install(m_tResult.nSelected);
        break;
    case IDC_CHECK:
        // A new check goes through the timer, like the first one, and so starts 500 ms later.
        SetTimer(CHECK_TIMER, 500);
        break;
    case IDC_BACK:
        Close();
        break;
    default:
        break;
    }
}

// Callers pass nType 1 where they compare the answer with IDOK, and 0 for a notice with nothing to
// decide.
int CUpgradeMngr::Ask(const std::string &strText, UINT nType)
{
    std::vector<HWND> windows{GetSafeHwnd()};
    return VeskMessageBox(strText.c_str(), "提示", nType, 0, &windows);
}

bool CUpgradeMngr::Install(int nIndex)
{
    // Out-of-range indexes are refused, including -1 when nothing was selected. Installs are also
    // refused while a check runs, because StartCheck has cleared m_tResult.
    if (nIndex < 0 || nIndex >= static_cast<int>(m_tResult.vShown.size()) || m_bChecking)
        return false;
    // Every item has a button, downloaded or not, and a failed download leaves
    // any older file of the same name in place: install only the item's own package.
    const PackageItem &tItem = m_tResult.vShown[nIndex];
    // A non-empty text is the reason for the refusal. It is translated in the "PackageCheck"
    // context and shown both in the log and in a box.
    if (const char *pszRefusal = OperatorPackageRefusal(CheckOperatorPackage(tItem, m_dirs)); *pszRefusal != '\0') {
        DebugTrace("install of %s refused: %s is not its package\n", tItem.strUver.c_str(), tItem.strUrl.c_str());
        // The log names the version: the box is about the button just tapped, the log is read later.
        const std::string strRefusal = TrText("PackageCheck", pszRefusal);
        AppendLog("\r\nver" + tItem.strVer + ":" + strRefusal + "\r\n");
        Ask("\n" + strRefusal, 0);
        return false;
    }
    if (Ask(TrText("CUpgradeMngr", "\n请确认是否继续进行安装升级（或替换）操作？"), 1) != IDOK)
        return false;
    const InstallPlan plan = PlanInstall(tItem, m_dirs);
    // If the package is already installed, the program only needs to quit. Otherwise the operator
    // confirms and the command is launched; a manual plan or a failed launch leaves the dialog
    // open with the command shown.
    if (plan.eWay == InstallWay::AlreadyInstalled) {
        Ask(TrText("CUpgradeMngr", "\n退出程序即可完成升级，请确认!"), 0);
    } else {
        if (Ask(TrText("CUpgradeMngr", "\n请退出程序进行升级安装，请确认!"), 1) != IDOK)
            return false;
        if (plan.eWay == InstallWay::Manual || !m_fnLaunch(plan.vArgv)) {
            // No privilege prompt on this desktop: the operator runs the command.
            AppendLog(TrText("CUpgradeMngr", "\r\n请在终端中运行以下命令完成安装:\r\n") + plan.strCommand + "\r\n");
            Ask(TrText("CUpgradeMngr", "\n无法启动系统授权安装，请在终端中运行:\n") + plan.strCommand, 0);
            return false;
        }
        DebugTrace("Run <%s>\n", plan.strCommand.c_str());
    }
    // After a half-second pause, the operator dialog is asked to quit and this screen closes; true
    // means that quit was posted.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::PostMessage(GetPanelHwnd(PANEL_OPERATOR_DLG), VESKMSG_QUIT, 0, 0);
    DebugTrace("Close main window\n");
    Close();
    return true;
}

void CUpgradeMngr::Close()
{
    // The timer is killed so that a pending check cannot start after closing. A modal run ends
    // with IDCANCEL; a modeless dialog is only hidden.
    KillTimer(CHECK_TIMER);
    if (HWND hMenu = GetPanelHwnd(PANEL_MAIN_MENU))
        ::EnableWindow(hMenu, TRUE);
    if (IsModalRunning())
        EndDialog(IDCANCEL);
    else
        ShowWindow(SW_HIDE);
}

void CUpgradeMngr::OnCancel()
{
    // The cancel path also goes through Close, so the main menu is enabled again.
    Close();
}
