// CSysSetting: the settings dialog ("系统设置"). Shows the settings of
// "./config.js" and the data directory of the LOCAL file; saving writes
// both back (the caller then reloads the configuration). Read-only when the
// configuration's settings flag is off. A save keeps every key and policy
// the dialog does not show, and refuses bad values before writing anything.
#pragma once

#include "dialog/vesk_round_dialog.h"
#include "screens/dialog_kit.h"

#include <json/value.h>
#include <string>
#include <vector>

class CSysSetting : public CVeskRoundDialog
{
public:
    enum {
        IDC_TITLE = 1,
        IDC_DEVICE = 3,
        IDC_DATA_DIR = 5,
        IDC_UPLOAD = 7,
        IDC_PARAM = 9,
        IDC_RUNTIME_DOWNLOAD = 11,
        IDC_TIMEOUT_ALARM = 13,
        IDC_LAYOUT_DISP = 15,
        IDC_BWLIMIT = 17,
        IDC_UI_LANG = 22, // steps through 跟随系统 / 中文 / English
        IDC_SAVE = 20,
        IDC_EXIT = 21,
    };

    explicit CSysSetting(BOOL bReadOnly, CWnd *pParent = nullptr);
    ~CSysSetting() override;

    // Why the last save was refused or failed; empty after a good save.
    const std::string &GetLastError() const { return m_strError; }
    // The "ui_lang" value the language button shows: "auto", "zh" or "en".
    std::string GetUiLang() const;

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;

private:
    void OnOK() override;
    void OnCancel() override;
    void ShowDefaults();
    void ShowConfig();
    BOOL Save();
    BOOL Refuse(const std::string &strWhy);
    BOOL SwitchOn(int id) const;
    void SetSwitch(int id, BOOL bOn);
    void ShowUiLang(int nIndex);

    BOOL m_bReadOnly;
    std::vector<std::string> m_vPolicyValues;
    std::vector<std::string> m_vPolicyNames;
    std::string m_strEnableSetting = "disabled";
    std::string m_strEnableLayoutDbg = "disabled";
    // The file as read, so that a save keeps what the dialog does not show.
    Json::Value m_jsConfig;
    std::string m_strError;
    int m_nUiLang = 0; // index of the shown "ui_lang" choice
    CPanelDisabler m_disabledMngr;
};
