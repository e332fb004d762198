// CProjectProp: the project dialog ("新建模型" to create one, "模型属性/..."
// to view one). The caller places it, runs it modally and, after OK, takes
// the texts from the public members. While it is open the main menu (panel
// slot 0) is disabled.
#pragma once

#include "dialog/vesk_round_dialog.h"
#include "screens/dialog_kit.h"

#include <string>

class CProjectProp : public CVeskRoundDialog
{
public:
    enum { MODE_CREATE = 0, MODE_VIEW = 1 };
    // Menu id of the template pop-up; its items come back as 0x90001..0x90004.
    enum { TEMPLATE_MENU_ID = 9 };

    // In create mode the parameter text starts as the configuration's
    // default scan parameter string.
    explicit CProjectProp(int nMode, CWnd *pParent = nullptr);
    ~CProjectProp() override;

    int m_nMode;
    std::string m_strName;
    std::string m_strDesp;
    std::string m_strCreator;
    std::string m_strSweepParam;
    std::string m_strTitle; // the text after "模型属性/" in view mode
    std::string m_strCustomerProjectId;

protected:
    BOOL OnInitDialog() override;
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    void OnMenuItemClicked(int item, long data) override;

private:
    void OnOK() override;
    void OnCancel() override;
    void ShowTemplateMenu();
    CWnd *Ctrl(int id) const;

    CPanelDisabler m_disabledPanel;
};
