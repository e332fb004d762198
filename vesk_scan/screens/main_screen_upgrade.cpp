/*
 * Runs the firmware check before a scan. It shows the check's message boxes with the scan control
 * menu and the main screen disabled, and shows a wait dialog while the upgrade job runs.
 * CheckBeforeScan gives the check this object as its UI, together with the task queue and the
 * configured upgrade folders, and the check calls back MessageBox and RunWait.
 * MakeFirmwareCheckHook keeps a fresh object alive inside the returned callable.
 */
#include "screens/main_screen_upgrade.h"

#include "app/operator_app_panels.h"
#include "controls/vesk_message_box.h"
#include "dialog/ui_functions.h"
#include "screens/wait_dialog.h"
#include "window/win_api.h"

#include <atomic>
#include <chrono>
#include <thread>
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

} // namespace

// m_pOwnQueue is declared before m_pQueue, so the owned queue exists when m_pQueue takes its
// pointer.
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
    CWaitDialog dlg;
    dlg.SetDisabledPanels({PANEL_PROJECT_CTRL_MENU, PANEL_OPERATOR_DLG});
    dlg.SetText(state.GetText());
    // The job reports to its own state; a relay hands each change to the
    // dialog, which is safe to feed from any thread.
    std::atomic<bool> bClosed{false};
    // Polls every 50 ms and closes the dialog once the state is done. The relay uses locals by
    // reference, so it is stopped and joined before returning.
    std::thread relay([&] {
        std::string strText;
        while (!bClosed.load()) {
            if (state.TakeChangedText(strText))
                dlg.SetText(strText);
            if (state.IsDone()) {
                dlg.SetDone();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    dlg.DoModal();
    bClosed = true;
    relay.join();
}

std::function<bool()> MakeFirmwareCheckHook()
{
    auto pUpgrade = std::make_shared<CMainScreenUpgrade>();
    return [pUpgrade] { return pUpgrade->CheckBeforeScan(); };
}
