/*
 * Builds and runs a modal message box: a white rounded dialog with its text in one static and one
 * or two statics acting as buttons, chosen by the type. OnPreInitCtrls lays the controls out from
 * the client size. OnPostInitCtrls then fills in the text and the translated labels and disables
 * the caller's windows. A button click re-enables those windows before ending the dialog, and
 * m_wasEnabled is what the destructor reads back as well.
 */
#include "controls/message_box_dlg.h"

#include "controls/vesk_static.h"
#include "dialog/ui_functions.h"

#include <QCoreApplication>

namespace
{

constexpr COLORREF kButtonBack = 0x282828;
constexpr COLORREF kWhite = 0xFFFFFF;
// The body is read at arm's length on a tablet: a 16-pixel em, not the
// toolkit's small default.
constexpr int kBodyFont = -16;

} // namespace

CVeskMessageBoxDlg::CVeskMessageBoxDlg(std::string text, UINT type, std::vector<HWND> *windows)
    : CVeskRoundDialog(nullptr), m_strText(std::move(text)), m_nType(type), m_pWindows(windows)
{
    SetBackColor(kWhite);
}

BOOL CVeskMessageBoxDlg::OnPreInitCtrls(CVeskCtrlArray &table)
{
    // Types 2 and above 4 show nothing at all.
    const bool bTwo = HasTwoButtons();
    // Type 0 gets one button and types 1, 3 and 4 get two; any other type returns with an empty
    // table.
    if (m_nType != 0 && !bTwo)
        return TRUE;
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width();
    const int H = rc.Height();
    const int nInset = bTwo ? 10 : 2;
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = 1,
                     .x = nInset,
                     .y = 20,
                     .cx = W - 2 * nInset,
                     .cy = H - 56,
                     .nFontSize = kBodyFont,
                     .crText = 0});
    // One button across the bottom, or "确定" and "取消" side by side with a
    // pixel between them.
    const struct {
        int nID, x, cx;
    } buttons[] = {{2, 0, bTwo ? W / 2 : W}, {3, W / 2 + 1, W / 2 - 1}};
    for (int i = 0; i < (bTwo ? 2 : 1); ++i)
        table.push_back({.nKind = CTRLKIND_STATIC,
                         .nID = buttons[i].nID,
                         .x = buttons[i].x,
                         .y = H - 36,
                         .cx = buttons[i].cx,
                         .cy = 36,
                         .nFontSize = 24,
                         .crBack = kButtonBack,
                         .crText = kWhite});
    if (bTwo)
        table.push_back({.nKind = CTRLKIND_STATIC, .nID = 4, .x = W, .cx = 1, .cy = 1, .crText = 0});
    return TRUE;
}

BOOL CVeskMessageBoxDlg::OnPostInitCtrls()
{
    if (auto *pText = dynamic_cast<CVeskStatic *>(GetChild(CtrlId2Idx(1))))
        pText->SetWindowText(m_strText);
    const char *labels[] = {QT_TRANSLATE_NOOP("CVeskMessageBox", "确定"), QT_TRANSLATE_NOOP("CVeskMessageBox", "取消")};
    for (int id : {2, 3}) {
        if (auto *pButton = dynamic_cast<CVeskStatic *>(GetChild(CtrlId2Idx(id)))) {
            // The program installs its catalogue in the application object.
            VeskUI_FillStringCenterAligned(
                pButton, QCoreApplication::translate("CVeskMessageBox", labels[id - 2]).toStdString());
            // Only these two ids are made clickable, so they are the only ids that reach
            // OnStnClicked.
            pButton->m_bEnableStnClick = TRUE;
        }
    }
    DisableWindows();
    return TRUE;
}

void CVeskMessageBoxDlg::DisableWindows()
{
    if (!m_pWindows)
        return;
    m_wasEnabled.clear();
    for (HWND h : *m_pWindows)
        m_wasEnabled.push_back(::IsWindowEnabled(h));
    for (size_t i = 0; i < m_pWindows->size(); ++i) {
        if (!::IsWindowEnabled((*m_pWindows)[i]) && m_wasEnabled[i])
            ::EnableWindow((*m_pWindows)[i], TRUE);
    }
    // Windows are disabled only after every state is recorded, so RestoreWindows re-enables just
    // those that were enabled before.
    for (HWND h : *m_pWindows)
        ::EnableWindow(h, FALSE);
}

void CVeskMessageBoxDlg::RestoreWindows()
{
    if (!m_pWindows)
        return;
    // Bounded by both sizes, because the window list belongs to the caller.
    for (size_t i = 0; i < m_pWindows->size() && i < m_wasEnabled.size(); ++i) {
        HWND h = (*m_pWindows)[i];
        if (!::IsWindowEnabled(h) && m_wasEnabled[i])
            ::EnableWindow(h, TRUE);
    }
}

void CVeskMessageBoxDlg::OnStnClicked(int id)
{
    if (id != 2 && id != 3)
        return;
    RestoreWindows();
    // Type 0 has a single button, so it always ends with IDOK; two-button types map id 2 to IDOK
    // and id 3 to IDCANCEL.
    if (m_nType == 0)
        EndDialog(IDOK);
    else
        EndDialog(id == 2 ? IDOK : IDCANCEL);
}
