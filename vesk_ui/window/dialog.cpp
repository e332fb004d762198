/*
 * Runs dialogs modally on nested local event loops recorded innermost last in g_modalStack, or
 * modeless through Create. DoModal disables the owner's top-level window, loops until EndDialog or
 * the destructor exits the loop, then re-enables the owner and destroys the window. If the dialog
 * is deleted inside its own run, the destructor sets a flag and DoModal returns without touching
 * members.
 */
#include "window/dialog.h"

#include "window/vesk_widget.h"

#include <QEventLoop>
#include <QWidget>
#include <algorithm>

namespace
{

std::vector<CDialog *> g_modalStack;

} // namespace

CDialog::CDialog(CWnd *pParent) : m_pParentWnd(pParent)
{
}

CDialog::~CDialog()
{
    if (m_pLoop)
        static_cast<QEventLoop *>(m_pLoop)->exit(IDCANCEL);
    if (m_pbDeleted)
        *m_pbDeleted = true;
    // Covers deletion during a run, where DoModal returns before its own erase.
    std::erase(g_modalStack, this);
}

CDialog *CDialog::GetActiveModal()
{
    return g_modalStack.empty() ? nullptr : g_modalStack.back();
}

void CDialog::EndModalRunsAbove(const CDialog *pDlg, int nResult)
{
    auto it = std::find(g_modalStack.begin(), g_modalStack.end(), pDlg);
    // A null or unknown pDlg starts at the bottom. Example: with stack [A, B, C] and pDlg A, B and
    // C are ended.
    it = it == g_modalStack.end() ? g_modalStack.begin() : it + 1;
    // Iterates a copy of the range, so changes to the stack during the calls do not disturb the
    // loop.
    for (CDialog *pAbove : std::vector<CDialog *>(it, g_modalStack.end()))
        pAbove->EndDialog(nResult);
}

BOOL CDialog::CreateDialogWindow(CWnd *pParent)
{
    m_pParentWnd = pParent;
    // Reset so the same object can be run again.
    m_bEnded = FALSE;
    m_nModalResult = -1;
    return CreateWnd(pParent, InitialRect(), 0, m_dwDialogStyle);
}

BOOL CDialog::Create(CWnd *pParent)
{
    if (!CreateDialogWindow(pParent))
        return FALSE;
    OnInitDialog();
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    if (!CreateDialogWindow(m_pParentWnd))
        return -1;
    // Windows disables the owner while its modal dialog runs.
    // The owner by handle: it may be gone when the run ends.
    CWnd *pOwner = m_pParentWnd;
    while (pOwner && (pOwner->GetStyle() & WS_CHILD))
        pOwner = pOwner->GetParent();
    HWND hOwner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    // Re-enabled only if it was enabled before, so a nested run leaves an owner disabled by an
    // outer run as it was.
    BOOL bOwnerWasEnabled = hOwner && ::IsWindowEnabled(hOwner);
    if (bOwnerWasEnabled)
        ::EnableWindow(hOwner, FALSE);

    OnInitDialog();
    g_modalStack.push_back(this);
    // OnInitDialog may already have called EndDialog; then no loop runs and its result is
    // returned.
    if (!m_bEnded && GetWidget()) {
        ShowWindow(SW_SHOW);
        QEventLoop loop;
        bool bDeleted = false;
        m_pLoop = &loop;
        m_pbDeleted = &bDeleted;
        m_bInModalLoop = TRUE;
        int nLoopResult = loop.exec(QEventLoop::AllEvents);
        // A handler deleted the dialog during its run: none of it is left.
        if (bDeleted) {
            if (bOwnerWasEnabled)
                ::EnableWindow(hOwner, TRUE);
            // The value given to exit, by EndDialog or by the destructor (IDCANCEL).
            return nLoopResult;
        }
        m_bInModalLoop = FALSE;
        m_pLoop = nullptr;
        m_pbDeleted = nullptr;
    }
    std::erase(g_modalStack, this);
    if (bOwnerWasEnabled)
        ::EnableWindow(hOwner, TRUE);
    DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = TRUE;
    // Without a running loop (modeless, or before the loop starts) the window is only hidden.
    if (m_pLoop)
        static_cast<QEventLoop *>(m_pLoop)->exit(nResult);
    else
        ShowWindow(SW_HIDE);
}
