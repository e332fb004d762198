/*
 * Shows a CInfoPanelText in a child dialog and carries appends made on other threads over to the
 * window's thread. The listener that Attach installs only posts VESKMSG_INFO_PANEL_CHANGED,
 * guarded by a shared pending flag so that a burst of appends posts one message. WindowProc clears
 * the flag, and ShowText reads the whole text but inserts only what is new since the copy it last
 * showed. OnPostInitCtrls attaches again because a listener installed before the window existed
 * holds a null handle.
 */
#include "screens/info_panel.h"

#include "app/ui_text.h"
#include "controls/vesk_edit.h"
#include "controls/vesk_static.h"
#include "device/info_panel_text.h"
#include "dialog/ui_functions.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWidget>

namespace
{

// Ids of this panel's own control table.
enum { IDC_BAR = 1, IDC_TITLE = 2, IDC_LOG = 3, IDC_EXIT = 4 };
constexpr COLORREF kBarBack = 0xE4D2C0;
constexpr COLORREF kText = 0x3C3C3C;
constexpr COLORREF kWhite = 0xFFFFFF;

} // namespace

CInfoPanel::CInfoPanel(CWnd *pParent) : CVeskRoundDialog(pParent)
{
    m_dwDialogStyle = WS_CHILD;
    SetBackColor(kWhite);
}

CInfoPanel::~CInfoPanel()
{
    // Detaching clears the text's listener, so the text never posts to a destroyed panel.
    Attach(nullptr);
}

void CInfoPanel::Attach(CInfoPanelText *pText)
{
    // The previous text's listener is removed first, so only one text at a time reaches this
    // panel.
    if (m_pText != nullptr)
        m_pText->SetListener(nullptr);
    m_pText = pText;
    if (m_pText == nullptr)
        return;
    // Runs on the appending thread, under the text's mutex: only a post.
    m_pText->SetListener([hWnd = GetSafeHwnd(), pPending = m_pPending](const std::string &) {
        if (hWnd != nullptr && !pPending->exchange(true))
            ::PostMessage(hWnd, VESKMSG_INFO_PANEL_CHANGED, 0, 0);
    });
    // Shows the text the panel already holds without waiting for the next append.
    ShowText();
}

BOOL CInfoPanel::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    // The bar is 30 px high at y 0, and the title overlaps it at y 10 in the same colour. The log
    // runs from y 60 down to H − 44 with 10 px side margins, and the exit bar sits at H − 40, 24
    // px high.
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_BAR,
                     .cx = W,
                     .cy = 30,
                     .nFontSize = 20,
                     .crBack = kBarBack,
                     .crText = kText});
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_TITLE,
                     .y = 10,
                     .cx = W,
                     .cy = 30,
                     .nFontSize = 20,
                     .crBack = kBarBack,
                     .crText = kText});
    table.push_back({.nKind = CTRLKIND_EDIT_MULTILINE,
                     .nID = IDC_LOG,
                     .x = 10,
                     .y = 60,
                     .cx = W - 20,
                     .cy = H - 104,
                     .nFontSize = 16,
                     .crBack = kWhite,
                     .crText = kText});
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_EXIT,
                     .y = H - 40,
                     .cx = W,
                     .cy = 24,
                     .nFontSize = 20,
                     .crBack = kBarBack,
                     .crText = kText});
    return TRUE;
}

BOOL CInfoPanel::OnPostInitCtrls()
{
    // The body is white whatever background the creator handed down.
    SetBackColor(kWhite);
    VeskUI_FillStringCenterAligned(Ctrl(IDC_TITLE), TrText("CInfoPanel", "信 息"));
    VeskUI_FillStringCenterAligned(Ctrl(IDC_EXIT), TrText("CInfoPanel", "退 出"));
    if (auto *pExit = dynamic_cast<CVeskStatic *>(Ctrl(IDC_EXIT)))
        pExit->EnableStnClick(TRUE);
    if (auto *pLog = dynamic_cast<CVeskEdit *>(Ctrl(IDC_LOG))) {
        pLog->SetReadOnly(TRUE);
        pLog->SetWindowText("");
        if (auto *pField = pLog->GetWidget()->findChild<QPlainTextEdit *>())
            pField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // The log was just emptied, and an empty shown copy is a prefix of any text, so the next
    // ShowText inserts the whole text.
    m_strShown.clear();
    // The listener was set before the window existed when attached early.
    if (m_pText != nullptr)
        Attach(m_pText);
    return TRUE;
}

CWnd *CInfoPanel::Ctrl(int id) const
{
    int nIndex = CtrlId2Idx(id);
    return nIndex < 0 ? nullptr : GetChild(nIndex);
}

std::string CInfoPanel::GetLogText() const
{
    CWnd *pLog = Ctrl(IDC_LOG);
    return pLog != nullptr ? pLog->GetWindowText() : std::string();
}

LRESULT CInfoPanel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == VESKMSG_INFO_PANEL_CHANGED) {
        // The flag is cleared before the text is read, so an append made during ShowText posts a
        // new message instead of being lost.
        m_pPending->store(false);
        ShowText();
        return 0;
    }
    return CVeskRoundDialog::WindowProc(msg, wParam, lParam);
}

// New text goes to the end of the log, which scrolls to its bottom; a text
// that was emptied or handed to the log file is shown anew.
void CInfoPanel::ShowText()
{
    auto *pLog = dynamic_cast<CVeskEdit *>(Ctrl(IDC_LOG));
    QPlainTextEdit *pField = pLog != nullptr ? pLog->GetWidget()->findChild<QPlainTextEdit *>() : nullptr;
    if (pField == nullptr)
        return;
    const std::string strText = m_pText != nullptr ? m_pText->GetText() : std::string();
    // When the shown copy is a prefix of the text, only the tail is inserted: shown "ab" and text
    // "abcd" insert "cd". Otherwise the whole log is replaced.
    if (strText.compare(0, m_strShown.size(), m_strShown) == 0) {
        pField->moveCursor(QTextCursor::End);
        pField->insertPlainText(QString::fromStdString(strText.substr(m_strShown.size())));
    } else {
        pField->setPlainText(QString::fromStdString(strText));
    }
    m_strShown = strText;
    pField->verticalScrollBar()->setValue(pField->verticalScrollBar()->maximum());
}

void CInfoPanel::OnStnClicked(int id)
{
    if (id != IDC_EXIT)
        return;
    // Outside a modal loop the panel is only hidden and stays attached. In a modal loop the text
    // is marked closing before the dialog ends with IDOK.
    if (!IsModalRunning()) {
        ShowWindow(SW_HIDE);
        return;
    }
    if (m_pText != nullptr)
        m_pText->SetClosing(true);
    EndDialog(IDOK);
}
