// Small helpers the console's dialogs share: reaching a control by id, its
// text, and a panel kept disabled while a dialog is open.
#pragma once

#include "dialog/vesk_dialog.h"

#include <string>

// The control created for id in dlg's table, or null.
CWnd *CtrlById(const CVeskDialog &dlg, int id);
std::string CtrlText(const CVeskDialog &dlg, int id);
void SetCtrlText(const CVeskDialog &dlg, int id, const std::string &text);
void ShowCtrl(const CVeskDialog &dlg, int id, BOOL bShow);
void EnableStnClick(const CVeskDialog &dlg, int id);
// Makes an edit control read-only (nothing for other kinds).
void SetEditReadOnly(const CVeskDialog &dlg, int id, BOOL bReadOnly);
// Decimal value of a text as the console reads numbers typed by the
// operator: leading blanks and digits, 0 when there are none.
int DecimalValue(const std::string &text);
// The text, or its longest start (cut on a character) followed by "…", that
// fits the control's width on one line in its font.
std::string TextFittingCtrl(CWnd *pCtrl, const std::string &text);

// Disables one panel of the panel table while a dialog is open and gives it
// back its earlier state afterwards (also when the dialog dies early).
class CPanelDisabler
{
public:
    CPanelDisabler() = default;
    ~CPanelDisabler() { Restore(); }
    CPanelDisabler(const CPanelDisabler &) = delete;
    CPanelDisabler &operator=(const CPanelDisabler &) = delete;

    void Disable(int nSlot);
    void Restore();

private:
    HWND m_hPanel = nullptr;
    BOOL m_bWasEnabled = FALSE;
};

// The look of the console's white dialogs (property and settings dialogs):
// 18 px text, 48 px rows, dark buttons; every text at least 4.5:1 on its back.
namespace DialogLook
{
constexpr COLORREF kBack = 0xFFFFFF;
constexpr COLORREF kText = 0x303030;
constexpr COLORREF kLabel = 0x4A4A4A;
constexpr COLORREF kEditBack = 0xFFFFFF;
constexpr COLORREF kButtonBack = 0x282828;
constexpr COLORREF kButtonText = 0xFFFFFF;
constexpr COLORREF kLinkText = 0x8A4A00; // a clickable text on white (blue-ish)
constexpr int kTitleFont = -22;          // em sizes
constexpr int kFont = -18;
constexpr int kRow = 48;
constexpr int kGap = 8;

_VeskCtrl Title(int id, int cx);
_VeskCtrl Label(int id, int x, int y, int cx, int cy = kRow);
_VeskCtrl Edit(int id, int x, int y, int cx, int cy = kRow);
_VeskCtrl MultiEdit(int id, int x, int y, int cx, int cy);
_VeskCtrl Button(int id, int x, int y, int cx, int cy = kRow + 4);
// A text that reacts to a tap but looks like a link, not a button.
_VeskCtrl Link(int id, int x, int y, int cx, int cy = kRow);

// The frame of a property dialog filled into its control table: the title
// across the top, label-and-field rows below it (labels at the left, fields
// from after them to the right edge), OK and Cancel side by side along the
// bottom.
class Form
{
public:
    Form(CVeskCtrlArray &table, const CRect &rcClient, int nLabelWidth, int idTitle);

    // Where the next row starts, and the top of the buttons.
    int Y() const { return m_y; }
    int ButtonsY() const { return m_yButtons; }
    void MoveTo(int y) { m_y = y; }
    // A label and a one-line field, then the next row.
    void Row(int idLabel, int idField);
    // A label and a multi-line field cy high, then the next row.
    void MultiRow(int idLabel, int idField, int cy);
    void OkCancel(int idOk, int idCancel);

private:
    CVeskCtrlArray &m_table;
    int m_cx, m_nLabelWidth, m_xField, m_cxField, m_yButtons;
    int m_y;
};
} // namespace DialogLook
