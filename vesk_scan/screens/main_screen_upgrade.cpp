#include "screens/main_screen_upgrade.h"

#include "app/operator_app_panels.h"
#include "controls/vesk_message_box.h"
#include "dialog/ui_functions.h"
#include "dialog/vesk_round_dialog.h"
#include "window/win_api.h"

#include <vector>

namespace
{

// The scan control menu and the main screen are disabled while a box is up.
std::vector<HWND> ScanWindows()
{
    std::vector<HWND> windows;
    for (int nSlot : {PANEL_PROJECT_CTRL_MENU, PANEL_OPERATOR_DLG})
        if (HWND h = GetPanelHwnd(nSlot))
            windows.push_back(h);
    return windows;
}

class CUpgradeWaitWindow : public CVeskRoundDialog
{
public:
    explicit CUpgradeWaitWindow(CUpgradeWaitState &state) : m_state(state)
    {
        SetBackColor(kBack);
        const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
        PreSetSize((W - 450) / 2, (H - 210) / 2, 450, 210);
    }

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override
    {
        table.push_back({.nKind = CTRLKIND_STATIC,
                         .nID = 2,
                         .x = 10,
                         .y = 80,
                         .cx = 430,
                         .cy = 48,
                         .nFontSize = 18,
                         .crBack = kBack,
                         .crText = 0xC8C8C8});
        return TRUE;
    }
    BOOL OnInitDialog() override
    {
        BOOL bResult = CVeskRoundDialog::OnInitDialog();
        ShowText();
        SetTimer(2, 200);
        return bResult;
    }
    void OnTimer(UINT_PTR nIDEvent) override
    {
        if (nIDEvent != 2)
            return;
        if (m_state.IsDone()) {
            KillTimer(2);
            EndDialog(IDCANCEL);
            return;
        }
        ShowText();
    }
    void OnCancel() override {} // only the job's end closes the wait

private:
    static constexpr COLORREF kBack = 0x141414;
    void ShowText()
    {
        std::string strText;
        int nIndex = CtrlId2Idx(2);
        if (nIndex >= 0 && m_state.TakeChangedText(strText))
            VeskUI_FillStringCenterAligned(GetChild(nIndex), strText);
    }

    CUpgradeWaitState &m_state;
};

} // namespace

CMainScreenUpgrade::CMainScreenUpgrade(TaskQueue *pQueue)
    : m_pOwnQueue(pQueue == nullptr ? std::make_unique<TaskQueue>() : nullptr),
      m_pQueue(pQueue != nullptr ? pQueue : m_pOwnQueue.get()), m_fnWait(RunUpgradeWaitWindow)
{
}

bool CMainScreenUpgrade::CheckBeforeScan()
{
    return FirmwareCheck(*this, *m_pQueue, GetCatalogue(), UpgradeDirs::FromConfig());
}

int CMainScreenUpgrade::MessageBox(const std::string &strText, const char *pszCaption, UINT nType)
{
    std::vector<HWND> windows = ScanWindows();
    return VeskMessageBox(strText.c_str(), pszCaption, nType, 0, &windows);
}

void CMainScreenUpgrade::RunWait(CUpgradeWaitState &state)
{
    m_fnWait(state);
}

void RunUpgradeWaitWindow(CUpgradeWaitState &state)
{
    CUpgradeWaitWindow wait(state);
    wait.DoModal();
}

std::function<bool()> MakeFirmwareCheckHook()
{
    auto pUpgrade = std::make_shared<CMainScreenUpgrade>();
    return [pUpgrade] { return pUpgrade->CheckBeforeScan(); };
}
