// CUpgradeMngr: the upgrade manager. It checks the package bucket for newer
// versions (the check runs off the screen's thread and sends its log lines
// here), shows up to three of them as buttons, and installs the one the
// operator picks, then quits the program through the main screen.
#pragma once

#include "dialog/vesk_round_dialog.h"
#include "upgrade/package_install.h"
#include "upgrade/update_check.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Private messages of the dialog.
constexpr UINT UPGRADE_MSG_LOG = 0x47C;        // new log text waits
constexpr UINT UPGRADE_MSG_CHECK_DONE = 0x47D; // the check has ended

class CUpgradeMngr : public CVeskRoundDialog
{
public:
    enum {
        IDC_TITLE = 1,
        IDC_LOG = 2,
        IDC_RECENT = 3,
        IDC_ITEM0 = 4, // 4, 5, 6: one per shown item
        IDC_UPGRADE = 7,
        IDC_CHECK = 8,
        IDC_BACK = 9,
    };
    static constexpr UINT_PTR CHECK_TIMER = 1;

    explicit CUpgradeMngr(CWnd *pParent = nullptr);
    ~CUpgradeMngr() override;

    // The folders and catalogue the dialog works with (default: the configuration's and GetCatalogue()).
    void SetDirs(const UpgradeDirs &dirs) { m_dirs = dirs; }
    void SetCatalogue(VersionCatalogue *pCatalogue) { m_pCatalogue = pCatalogue; }
    // How an install command is started (default: LaunchDetached).
    void SetLauncher(InstallLauncher fnLaunch) { m_fnLaunch = std::move(fnLaunch); }

    // Asks, installs the shown item and quits the program; false when not.
    bool Install(int nIndex);
    std::string GetLogText() const;
    bool IsChecking() const { return m_bChecking; }
    const UpdateCheckResult &LastCheck() const { return m_tResult; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnCancel() override;

private:
    // What the check's thread hands over.
    struct Shared {
        std::mutex mutex;
        std::string strPendingLog;
        UpdateCheckResult tResult;
    };

    void StartCheck();
    void OnCheckDone();
    void AppendLog(const std::string &strText);
    void ShowButtons();
    void ShowButton(int id, bool bShow);
    void Close();
    int Ask(const std::string &strText, UINT nType);
    CWnd *Ctrl(int id) const;

    UpgradeDirs m_dirs;
    VersionCatalogue *m_pCatalogue = nullptr;
    InstallLauncher m_fnLaunch = LaunchDetached;
    std::shared_ptr<Shared> m_pShared = std::make_shared<Shared>();
    std::thread m_checkThread;
    std::atomic<bool> m_bChecking{false};
    UpdateCheckResult m_tResult;
};
