#include "screens/project_node_prop.h"

#include "app/operator_app_panels.h"
#include "dialog/ui_functions.h"
#include "project/fixed_text.h"

#include <algorithm>
#include <string>

namespace
{

enum {
    IDC_TITLE = 2,
    IDC_ROOM_LABEL = 3,
    IDC_ROOM = 4,
    IDC_DESP_LABEL = 6,
    IDC_DESP = 7,
    IDC_OK = 9,
    IDC_CANCEL = 10,
};

constexpr int kLabelWidth = 100;

} // namespace

CProjectNodeProp::CProjectNodeProp(const NodeInfo &tNodeInfo, CWnd *pParent)
    : CVeskRoundDialog(pParent), m_tNodeInfo(tNodeInfo)
{
    SetBackColor(DialogLook::kBack);
}

CProjectNodeProp::~CProjectNodeProp() = default;

BOOL CProjectNodeProp::OnInitDialog()
{
    m_disabledPanel.Disable(PANEL_MAIN_MENU);
    return CVeskRoundDialog::OnInitDialog();
}

BOOL CProjectNodeProp::OnPreInitCtrls(CVeskCtrlArray &table)
{
    using namespace DialogLook;
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    const int xEdit = kLabelWidth + 16, cxEdit = W - xEdit - 12;
    const int yButtons = H - kRow - 12;
    int y = kRow + 12;
    table.push_back(Title(IDC_TITLE, W));
    table.push_back(Label(IDC_ROOM_LABEL, 8, y, kLabelWidth));
    table.push_back(Edit(IDC_ROOM, xEdit, y, cxEdit));
    y += kRow + kGap;
    table.push_back(Label(IDC_DESP_LABEL, 8, y, kLabelWidth));
    table.push_back(MultiEdit(IDC_DESP, xEdit, y, cxEdit, std::max(kRow, yButtons - kGap - y)));
    table.push_back(Button(IDC_OK, 16, yButtons, W / 2 - 24));
    table.push_back(Button(IDC_CANCEL, W / 2 + 8, yButtons, W / 2 - 24));
    return TRUE;
}

BOOL CProjectNodeProp::OnPostInitCtrls()
{
    VeskUI_FillStringCenterAligned(Ctrl(IDC_TITLE), "采集点属性");
    SetCtrlText(*this, IDC_ROOM_LABEL, " 房间号");
    SetCtrlText(*this, IDC_ROOM, std::to_string(m_tNodeInfo.room_no));
    SetCtrlText(*this, IDC_DESP_LABEL, "  描述");
    SetCtrlText(*this, IDC_DESP, m_tNodeInfo.desp);
    VeskUI_FillStringCenterAligned(Ctrl(IDC_OK), "确 认");
    VeskUI_FillStringCenterAligned(Ctrl(IDC_CANCEL), "取 消");
    EnableStnClick(*this, IDC_OK);
    EnableStnClick(*this, IDC_CANCEL);
    return TRUE;
}

void CProjectNodeProp::OnStnClicked(int id)
{
    if (id == IDC_OK)
        OnOK();
    else if (id == IDC_CANCEL)
        OnCancel();
}

void CProjectNodeProp::OnOK()
{
    CopyFixedText(m_tNodeInfo.desp, CtrlText(*this, IDC_DESP));
    m_tNodeInfo.room_no = DecimalValue(CtrlText(*this, IDC_ROOM));
    m_disabledPanel.Restore();
    EndDialog(IDOK);
}

void CProjectNodeProp::OnCancel()
{
    m_disabledPanel.Restore();
    EndDialog(IDCANCEL);
}

CWnd *CProjectNodeProp::Ctrl(int id) const
{
    return CtrlById(*this, id);
}
