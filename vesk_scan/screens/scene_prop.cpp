/*
 * Runs the scene dialog in three modes. OnInitDialog disables the scan control menu panel before
 * the base class builds the controls. OnPreInitCtrls lays the controls out, and OnPostInitCtrls
 * fills them from the public members and sets which fields are read-only. OnOK or OnCancel
 * restores the panel and ends the dialog. OnOK copies the edited texts back into the same public
 * members the caller filled, so the caller reads its answer from where it put the input.
 */
#include "screens/scene_prop.h"

#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/vesk_message_box.h"
#include "dialog/ui_functions.h"

#include <algorithm>
#include <string>

namespace
{

enum {
    IDC_TITLE = 1,
    IDC_PROJECT_LABEL = 2,
    IDC_PROJECT = 3,
    IDC_SCENE_LABEL = 4,
    IDC_SCENE = 5,
    IDC_FLOOR_LABEL = 6,
    IDC_FLOOR = 7,
    IDC_DESP_LABEL = 8,
    IDC_DESP = 9,
    IDC_OK = 105,
    IDC_CANCEL = 106,
};

constexpr int kLabelWidth = 120;

} // namespace

CSceneProp::CSceneProp(int nMode, CWnd *pParent) : CVeskRoundDialog(pParent), m_nMode(nMode)
{
    SetBackColor(DialogLook::kBack);
}

CSceneProp::~CSceneProp() = default;

BOOL CSceneProp::OnInitDialog()
{
    // Disabled before the base initialisation. Both OnOK and OnCancel call Restore, but a refused
    // OK leaves the panel disabled while the dialog stays open.
    m_disabledPanel.Disable(PANEL_PROJECT_CTRL_MENU);
    return CVeskRoundDialog::OnInitDialog();
}

BOOL CSceneProp::OnPreInitCtrls(CVeskCtrlArray &table)
{
    using namespace DialogLook;
    CRect rc;
    GetClientRect(&rc);
    Form form(table, rc, kLabelWidth, IDC_TITLE);
    // What is left between the fixed rows goes to the two multi-line fields.
    const int cyFree = form.ButtonsY() - kGap - form.Y() - 2 * (kRow + kGap) - 2 * kGap;
    // Worked example with kRow 40, kGap 10 and 400 pixels from Y() to the button row: 400 - 10 -
    // 100 - 20 = 270, so each multi-line field is 135 high. std::max keeps each field at least one
    // row high when the dialog is small.
    const int cyMulti = std::max(kRow, cyFree / 2);
    form.Row(IDC_PROJECT_LABEL, IDC_PROJECT);
    form.MultiRow(IDC_SCENE_LABEL, IDC_SCENE, cyMulti);
    form.Row(IDC_FLOOR_LABEL, IDC_FLOOR);
    form.MultiRow(IDC_DESP_LABEL, IDC_DESP, cyMulti);
    form.OkCancel(IDC_OK, IDC_CANCEL);
    return TRUE;
}

BOOL CSceneProp::OnPostInitCtrls()
{
    // Any mode other than MODE_CREATE takes the view branch for the title.
    const bool bView = m_nMode != MODE_CREATE;
    VeskUI_FillStringCenterAligned(Ctrl(IDC_TITLE), bView ? TrText("CSceneProp", "场景属性/") + m_strTitle
                                                          : std::string(TrText("CSceneProp", "新建场景")));
    SetCtrlText(*this, IDC_PROJECT_LABEL, TrText("CSceneProp", "项目名称"));
    SetCtrlText(*this, IDC_PROJECT, m_strProjectName);
    SetCtrlText(*this, IDC_SCENE_LABEL, TrText("CSceneProp", "场景名称"));
    SetCtrlText(*this, IDC_SCENE, m_strSceneName);
    SetCtrlText(*this, IDC_FLOOR_LABEL, TrText("CSceneProp", "楼层"));
    SetCtrlText(*this, IDC_FLOOR, std::to_string(m_nFloor + 1));
    SetCtrlText(*this, IDC_DESP_LABEL, TrText("CSceneProp", "      描述"));
    SetCtrlText(*this, IDC_DESP, m_strDesp);
    VeskUI_FillStringCenterAligned(Ctrl(IDC_OK), TrText("CSceneProp", "确 认"));
    VeskUI_FillStringCenterAligned(Ctrl(IDC_CANCEL), TrText("CSceneProp", "取 消"));
    EnableStnClick(*this, IDC_OK);
    EnableStnClick(*this, IDC_CANCEL);
    // The floor stays editable in view mode; editing opens the scene's own fields.
    if (m_nMode == MODE_VIEW) {
        for (int id : {IDC_PROJECT, IDC_DESP, IDC_SCENE})
            SetEditReadOnly(*this, id, TRUE);
    } else if (m_nMode == MODE_EDIT) {
        SetEditReadOnly(*this, IDC_PROJECT, TRUE);
    }
    return TRUE;
}

void CSceneProp::OnStnClicked(int id)
{
    if (id == IDC_OK)
        OnOK();
    else if (id == IDC_CANCEL)
        OnCancel();
}

void CSceneProp::OnOK()
{
    m_strProjectName = CtrlText(*this, IDC_PROJECT);
    m_strSceneName = CtrlText(*this, IDC_SCENE);
    m_strDesp = CtrlText(*this, IDC_DESP);
    const std::string strFloor = CtrlText(*this, IDC_FLOOR);
    // The number is stored before the empty-field check, so the members change even when the
    // dialog refuses and stays open; entering "3" stores 2.
    m_nFloor = DecimalValue(strFloor) - 1;
    if (m_strProjectName.empty() || m_strSceneName.empty() || m_strDesp.empty() || strFloor.empty()) {
        VeskMessageBox(TrText("CSceneProp", "必须填写所有信息").c_str(), "错误", 0, 0, nullptr);
        return;
    }
    m_disabledPanel.Restore();
    EndDialog(IDOK);
}

void CSceneProp::OnCancel()
{
    m_disabledPanel.Restore();
    EndDialog(IDCANCEL);
}

CWnd *CSceneProp::Ctrl(int id) const
{
    return CtrlById(*this, id);
}
