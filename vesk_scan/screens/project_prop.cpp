/*
 * Shows a project's properties in a rounded modal dialog with two behaviours chosen by the mode
 * given at construction. In MODE_CREATE the sweep parameter starts from the config's scan
 * parameter, and a template link opens a menu whose choice replaces it. In any other mode the
 * name, description and parameter edits are read-only and the link is hidden. The string members
 * are put into the controls in OnPostInitCtrls and read back in OnOK, where the caller finds them
 * after IDOK. The main menu panel is disabled on init and restored on either close.
 */
#include "screens/project_prop.h"

#include "app/config.h"
#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_pop_menu.h"
#include "dialog/ui_functions.h"
#include "project/sweep_plan.h"
#include "screens/dialog_kit.h"

#include <cstring>

namespace
{

enum {
    IDC_TITLE = 1,
    IDC_DESP_LABEL = 2,
    IDC_DESP = 3,
    IDC_PARAM_LABEL = 4,
    IDC_PARAM = 5,
    IDC_NAME_LABEL = 6,
    IDC_NAME = 7,
    IDC_TEMPLATE = 8,
    IDC_CUSTOMER_LABEL = 10,
    IDC_CUSTOMER = 11,
    IDC_OK = 105,
    IDC_CANCEL = 106,
};

constexpr int kLabelWidth = 160;

} // namespace

CProjectProp::CProjectProp(int nMode, CWnd *pParent) : CVeskRoundDialog(pParent), m_nMode(nMode)
{
    SetBackColor(DialogLook::kBack);
    // Only create mode seeds the parameter; other modes show whatever m_strSweepParam holds when
    // the controls are filled.
    if (m_nMode == MODE_CREATE)
        m_strSweepParam = GetConfig().GetScanParam();
}

CProjectProp::~CProjectProp() = default;

BOOL CProjectProp::OnInitDialog()
{
    m_disabledPanel.Disable(PANEL_MAIN_MENU);
    return CVeskRoundDialog::OnInitDialog();
}

BOOL CProjectProp::OnPreInitCtrls(CVeskCtrlArray &table)
{
    using namespace DialogLook;
    CRect rc;
    GetClientRect(&rc);
    Form form(table, rc, kLabelWidth, IDC_TITLE);
    // The customer row's position is fixed relative to the buttons (one row plus 12 above them)
    // before any row is added, so the rows above do not move it.
    const int yCustomer = form.ButtonsY() - kRow - 12;
    form.Row(IDC_NAME_LABEL, IDC_NAME);
    form.Row(IDC_DESP_LABEL, IDC_DESP);
    // The template choice sits under the parameter's label.
    table.push_back(Link(IDC_TEMPLATE, 8, form.Y() + kRow, kLabelWidth));
    // The parameter box stretches from the current row down to kGap above the customer row.
    form.MultiRow(IDC_PARAM_LABEL, IDC_PARAM, yCustomer - kGap - form.Y());
    form.MoveTo(yCustomer);
    form.Row(IDC_CUSTOMER_LABEL, IDC_CUSTOMER);
    form.OkCancel(IDC_OK, IDC_CANCEL);
    return TRUE;
}

BOOL CProjectProp::OnPostInitCtrls()
{
    // Every mode other than MODE_CREATE is treated as viewing an existing project.
    const bool bView = m_nMode != MODE_CREATE;
    VeskUI_FillStringCenterAligned(Ctrl(IDC_TITLE), bView ? TrText("CProjectProp", "模型属性/") + m_strTitle
                                                          : std::string(TrText("CProjectProp", "新建模型")));
    SetCtrlText(*this, IDC_NAME_LABEL, TrText("CProjectProp", "        名称"));
    SetCtrlText(*this, IDC_NAME, m_strName);
    SetCtrlText(*this, IDC_DESP_LABEL, TrText("CProjectProp", "        描述"));
    SetCtrlText(*this, IDC_DESP, m_strDesp);
    SetCtrlText(*this, IDC_PARAM_LABEL, TrText("CProjectProp", "扫描参数"));
    SetCtrlText(*this, IDC_TEMPLATE, TrText("CProjectProp", "模板 >>"));
    SetCtrlText(*this, IDC_PARAM, m_strSweepParam);
    SetCtrlText(*this, IDC_CUSTOMER_LABEL, TrText("CProjectProp", " 用户项目ID(可选)"));
    SetCtrlText(*this, IDC_CUSTOMER, m_strCustomerProjectId);
    VeskUI_FillStringCenterAligned(Ctrl(IDC_OK), TrText("CProjectProp", "确 认"));
    VeskUI_FillStringCenterAligned(Ctrl(IDC_CANCEL), TrText("CProjectProp", "取 消"));
    EnableStnClick(*this, IDC_OK);
    EnableStnClick(*this, IDC_CANCEL);
    if (bView) {
        for (int id : {IDC_NAME, IDC_DESP, IDC_PARAM})
            SetEditReadOnly(*this, id, TRUE);
        ShowCtrl(*this, IDC_TEMPLATE, FALSE);
    } else {
        EnableStnClick(*this, IDC_TEMPLATE);
    }
    return TRUE;
}

void CProjectProp::OnStnClicked(int id)
{
    if (id == IDC_OK)
        OnOK();
    else if (id == IDC_CANCEL)
        OnCancel();
    else if (id == IDC_TEMPLATE && m_nMode == MODE_CREATE)
        ShowTemplateMenu();
}

void CProjectProp::ShowTemplateMenu()
{
    const std::vector<SweepParamTemplate> &vTemplates = SweepParamTemplates();
    // The last template is a test pattern, offered only with extended features.
    size_t nCount = GetConfig().IsExtendFeature() ? vTemplates.size() : vTemplates.size() - 1;
    CVeskMenuItemArray items;
    for (size_t i = 0; i < nCount; ++i) {
        _VeskMenuItem item;
        // The labels are camera names, and one text of ours.
        const std::string strLabel = TrText("SweepPlan", vTemplates[i].strLabel.c_str());
        // At most size-1 bytes are copied, so a label longer than the menu text buffer is cut.
        std::strncpy(item.szMenuText, strLabel.c_str(), sizeof item.szMenuText - 1);
        items.push_back(item);
    }
    CRect rc;
    Ctrl(IDC_TEMPLATE)->GetWindowRect(&rc);
    CPoint at(rc.left, rc.bottom);
    // GetWindowRect gives screen coordinates, so the menu opens under the link's bottom-left
    // corner, tagged with TEMPLATE_MENU_ID for OnMenuItemClicked.
    VeskUI_PopMenu(this, TEMPLATE_MENU_ID, items, 0, 0xFFFFFF, 240, &at, 20, 0);
}

void CProjectProp::OnMenuItemClicked(int item, long)
{
    // The high 16 bits carry the menu id; clicks from other menus are ignored.
    if ((item >> 16) != TEMPLATE_MENU_ID)
        return;
    // The low 16 bits are a 1-based item number: low bits 3 give index 2, the third template; low
    // bits 0 wrap to a huge value.
    size_t nIndex = static_cast<size_t>(item & 0xFFFF) - 1;
    const std::vector<SweepParamTemplate> &vTemplates = SweepParamTemplates();
    // The bound check rejects the wrapped value and any number past the template list.
    if (nIndex < vTemplates.size())
        SetCtrlText(*this, IDC_PARAM, vTemplates[nIndex].strParam);
}

void CProjectProp::OnOK()
{
    m_strName = CtrlText(*this, IDC_NAME);
    m_strDesp = CtrlText(*this, IDC_DESP);
    // The creator is fixed before the check, so only an empty name or description keeps the dialog
    // open.
    m_strCreator = "system";
    m_strSweepParam = CtrlText(*this, IDC_PARAM);
    if (m_strName.empty() || m_strCreator.empty() || m_strDesp.empty()) {
        // On this path the dialog stays open and the panel stays disabled, though the name,
        // description and parameter members already hold the new texts.
        VeskMessageBox(TrText("CProjectProp", "必须填写所有信息").c_str(), "错误", 0, 0, nullptr);
        return;
    }
    // The customer project id is optional, so it is read only once the required fields passed.
    m_strCustomerProjectId = CtrlText(*this, IDC_CUSTOMER);
    m_disabledPanel.Restore();
    EndDialog(IDOK);
}

void CProjectProp::OnCancel()
{
    m_disabledPanel.Restore();
    EndDialog(IDCANCEL);
}

CWnd *CProjectProp::Ctrl(int id) const
{
    return CtrlById(*this, id);
}
