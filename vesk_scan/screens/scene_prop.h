// CSceneProp: the scene dialog ("新建场景" or "场景属性/..."). The floor is
// kept 0-based and shown and entered 1-based. While it is open the scan
// control menu (panel slot 1) is disabled.
#pragma once

#include "dialog/vesk_round_dialog.h"
#include "screens/dialog_kit.h"

#include <string>

class CSceneProp : public CVeskRoundDialog
{
public:
    // MODE_EDIT: titled as a view, but the scene's name, description and
    // floor can be changed (the main screen's "编辑场景").
    enum { MODE_CREATE = 0, MODE_VIEW = 1, MODE_EDIT = 2 };

    explicit CSceneProp(int nMode, CWnd *pParent = nullptr);
    ~CSceneProp() override;

    int m_nMode;
    int m_nFloor = 0; // 0-based; -1 after OK when the floor text was not a number
    std::string m_strProjectName;
    std::string m_strDesp;
    std::string m_strSceneName;
    std::string m_strTitle; // the text after "场景属性/" in view mode

protected:
    BOOL OnInitDialog() override;
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;

private:
    void OnOK() override;
    void OnCancel() override;
    CWnd *Ctrl(int id) const;

    CPanelDisabler m_disabledPanel;
};
