// CProjectNodeProp: the scan node dialog ("采集点属性"): room number and
// description of a copy of the node's record. After OK the caller reads
// m_tNodeInfo back and stores it. While it is open the main menu (panel
// slot 0) is disabled.
#pragma once

#include "dialog/vesk_round_dialog.h"
#include "project/project_types.h"
#include "screens/dialog_kit.h"

class CProjectNodeProp : public CVeskRoundDialog
{
public:
    explicit CProjectNodeProp(const NodeInfo &tNodeInfo, CWnd *pParent = nullptr);
    ~CProjectNodeProp() override;

    NodeInfo m_tNodeInfo;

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
