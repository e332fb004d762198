/*
 * Edits the room number and description of a copy of one scan node in a rounded modal dialog. A
 * Form lays out a title, a room row, a description box that fills the space down to the buttons,
 * and OK/Cancel. OnInitDialog disables the main menu panel, and OK and Cancel both restore it
 * before ending the dialog. OK writes the edited texts back into m_tNodeInfo, which the caller
 * reads after IDOK; Cancel leaves the copy as it was built.
 */
#include "screens/project_node_prop.h"

#include "app/operator_app_panels.h"
#include "app/ui_text.h"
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
    // The main menu stays disabled while the dialog is open; OnOK and OnCancel are the paths that
    // restore it.
    m_disabledPanel.Disable(PANEL_MAIN_MENU);
    return CVeskRoundDialog::OnInitDialog();
}

BOOL CProjectNodeProp::OnPreInitCtrls(CVeskCtrlArray &table)
{
    using namespace DialogLook;
    CRect rc;
    GetClientRect(&rc);
    Form form(table, rc, kLabelWidth, IDC_TITLE);
    form.Row(IDC_ROOM_LABEL, IDC_ROOM);
    // The description takes the height from the current row down to kGap above the buttons, and
    // never less than one row.
    form.MultiRow(IDC_DESP_LABEL, IDC_DESP, std::max(kRow, form.ButtonsY() - kGap - form.Y()));
    form.OkCancel(IDC_OK, IDC_CANCEL);
    return TRUE;
}

BOOL CProjectNodeProp::OnPostInitCtrls()
{
    VeskUI_FillStringCenterAligned(Ctrl(IDC_TITLE), TrText("CProjectNodeProp", "采集点属性"));
    SetCtrlText(*this, IDC_ROOM_LABEL, TrText("CProjectNodeProp", " 房间号"));
    SetCtrlText(*this, IDC_ROOM, std::to_string(m_tNodeInfo.room_no));
    SetCtrlText(*this, IDC_DESP_LABEL, TrText("CProjectNodeProp", "  描述"));
    SetCtrlText(*this, IDC_DESP, m_tNodeInfo.desp);
    VeskUI_FillStringCenterAligned(Ctrl(IDC_OK), TrText("CProjectNodeProp", "确 认"));
    VeskUI_FillStringCenterAligned(Ctrl(IDC_CANCEL), TrText("CProjectNodeProp", "取 消"));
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
    // The description is copied back first, then the room number is parsed from the room edit's
    // text.
    CopyFixedText(m_tNodeInfo.desp, CtrlText(*this, IDC_DESP));
    m_tNodeInfo.room_no = DecimalValue(CtrlText(*this, IDC_ROOM));
    // The panel is restored before EndDialog so the main menu is live again once the modal loop
    // returns.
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
