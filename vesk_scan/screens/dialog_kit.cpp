/*
 * Implements the helpers the console's dialogs share. Lookups by id go through the dialog's
 * id-to-index table and quietly do nothing when the id is absent. Text fitting measures the text
 * in the control's font. A panel disabler remembers the panel's earlier enabled state. The
 * DialogLook builders return control records for a dialog's table, and Form places them top to
 * bottom by advancing a running y from under the title.
 */
#include "screens/dialog_kit.h"

#include "app/operator_app_panels.h"
#include "app/text_encoding.h"
#include "controls/stn_ctrl.h"
#include "controls/vesk_edit.h"
#include "dialog/ui_functions.h"

#include <cstdlib>

CWnd *CtrlById(const CVeskDialog &dlg, int id)
{
    // A negative index means the id is not in the table, which gives null instead of a bad child
    // lookup.
    int nIndex = dlg.CtrlId2Idx(id);
    return nIndex < 0 ? nullptr : dlg.GetChild(nIndex);
}

std::string CtrlText(const CVeskDialog &dlg, int id)
{
    CWnd *pCtrl = CtrlById(dlg, id);
    return pCtrl ? pCtrl->GetWindowText() : std::string();
}

void SetCtrlText(const CVeskDialog &dlg, int id, const std::string &text)
{
    if (CWnd *pCtrl = CtrlById(dlg, id))
        pCtrl->SetWindowText(text);
}

void ShowCtrl(const CVeskDialog &dlg, int id, BOOL bShow)
{
    if (CWnd *pCtrl = CtrlById(dlg, id))
        pCtrl->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void EnableStnClick(const CVeskDialog &dlg, int id)
{
    // dynamic_cast makes the call a no-op when the control is of another class.
    if (auto *pCtrl = dynamic_cast<CVeskStnCtrl *>(CtrlById(dlg, id)))
        pCtrl->EnableStnClick(TRUE);
}

void SetEditReadOnly(const CVeskDialog &dlg, int id, BOOL bReadOnly)
{
    if (auto *pEdit = dynamic_cast<CVeskEdit *>(CtrlById(dlg, id)))
        pEdit->SetReadOnly(bReadOnly);
}

int DecimalValue(const std::string &text)
{
    // atoi reads leading blanks, a sign and digits: " 42kg" gives 42, "-7" gives -7 and "abc"
    // gives 0.
    return std::atoi(text.c_str());
}

// With no control there is nothing to measure, so the text comes back whole.
std::string TextFittingCtrl(CWnd *pCtrl, const std::string &text)
{
    if (pCtrl == nullptr)
        return text;
    CRect rc;
    pCtrl->GetClientRect(&rc);
    const HWND hCtrl = pCtrl->GetSafeHwnd();
    if (VeskUI_MeasureString(hCtrl, text) <= rc.Width())
        return text;
    std::string_view svText = text;
    // Each pass shortens the view through Utf8Prefix and measures it again with "…" added, so the
    // first cut that fits is the longest one. An empty result is returned only after the view has
    // run empty without any cut fitting.
    while (!svText.empty()) {
        svText = Utf8Prefix(svText, svText.size() - 1);
        std::string strCut = std::string(svText) + "…";
        if (VeskUI_MeasureString(hCtrl, strCut) <= rc.Width())
            return strCut;
    }
    return std::string();
}

void CPanelDisabler::Disable(int nSlot)
{
    // Restoring first means a second Disable does not leave the earlier panel disabled for good.
    Restore();
    m_hPanel = GetPanelHwnd(nSlot);
    if (m_hPanel == nullptr)
        return;
    // The state is saved before disabling, so a panel that was already disabled stays disabled
    // after Restore.
    m_bWasEnabled = ::IsWindowEnabled(m_hPanel);
    ::EnableWindow(m_hPanel, FALSE);
}

void CPanelDisabler::Restore()
{
    // IsWindow skips a panel destroyed while the dialog was up. The handle is cleared either way,
    // so the destructor's Restore after an explicit one does nothing.
    if (m_hPanel != nullptr && ::IsWindow(m_hPanel))
        ::EnableWindow(m_hPanel, m_bWasEnabled);
    m_hPanel = nullptr;
}

namespace DialogLook
{

// The title spans the given width from x 0, 6 px below the top, in the larger title font.
_VeskCtrl Title(int id, int cx)
{
    return {.nKind = CTRLKIND_STATIC,
            .nID = id,
            .y = 6,
            .cx = cx,
            .cy = kRow,
            .nFontSize = kTitleFont,
            .crBack = kBack,
            .crText = kText};
}

_VeskCtrl Label(int id, int x, int y, int cx, int cy)
{
    return {.nKind = CTRLKIND_STATIC,
            .nID = id,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .nFontSize = kFont,
            .crBack = kBack,
            .crText = kLabel};
}

_VeskCtrl Edit(int id, int x, int y, int cx, int cy)
{
    return {.nKind = CTRLKIND_EDIT,
            .nID = id,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .nFontSize = kFont,
            .crBack = kEditBack,
            .crText = kText};
}

// Same place and colours as Edit, only of the multi-line kind.
_VeskCtrl MultiEdit(int id, int x, int y, int cx, int cy)
{
    _VeskCtrl rec = Edit(id, x, y, cx, cy);
    rec.nKind = CTRLKIND_EDIT_MULTILINE;
    return rec;
}

// A button is a static control drawn in the dark button colours, 4 px taller than a row by
// default.
_VeskCtrl Button(int id, int x, int y, int cx, int cy)
{
    return {.nKind = CTRLKIND_STATIC,
            .nID = id,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .nFontSize = kFont,
            .crBack = kButtonBack,
            .crText = kButtonText};
}

_VeskCtrl Link(int id, int x, int y, int cx, int cy)
{
    return {.nKind = CTRLKIND_STATIC,
            .nID = id,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .nFontSize = kFont,
            .crBack = kBack,
            .crText = kLinkText};
}

// Fields start 16 px after the labels, keep a 12 px right margin, and the buttons sit 12 px above
// the bottom. For a 600×400 client with 160 px labels, fields start at x 176 and are 412 wide, the
// buttons are at y 340, and the first row is at y 60.
Form::Form(CVeskCtrlArray &table, const CRect &rcClient, int nLabelWidth, int idTitle)
    : m_table(table), m_cx(rcClient.Width()), m_nLabelWidth(nLabelWidth), m_xField(nLabelWidth + 16),
      m_cxField(rcClient.Width() - m_xField - 12), m_yButtons(rcClient.Height() - kRow - 12), m_y(kRow + 12)
{
    m_table.push_back(Title(idTitle, m_cx));
}

void Form::Row(int idLabel, int idField)
{
    m_table.push_back(Label(idLabel, 8, m_y, m_nLabelWidth));
    m_table.push_back(Edit(idField, m_xField, m_y, m_cxField));
    // Each one-line row advances y by 56 (row 48 plus gap 8).
    m_y += kRow + kGap;
}

void Form::MultiRow(int idLabel, int idField, int cy)
{
    m_table.push_back(Label(idLabel, 8, m_y, m_nLabelWidth));
    m_table.push_back(MultiEdit(idField, m_xField, m_y, m_cxField, cy));
    m_y += cy + kGap;
}

void Form::OkCancel(int idOk, int idCancel)
{
    // Each button is half the width less 24. At 600 px, OK spans x 16–292 and Cancel spans x
    // 308–584, leaving 16 px at both edges and between them.
    m_table.push_back(Button(idOk, 16, m_yButtons, m_cx / 2 - 24));
    m_table.push_back(Button(idCancel, m_cx / 2 + 8, m_yButtons, m_cx / 2 - 24));
}

} // namespace DialogLook
