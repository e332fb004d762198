#include "window/dialog.h"

#include "window/vesk_widget.h"

#include <QEventLoop>
#include <QWidget>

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
}

CDialog *CDialog::GetActiveModal()
{
    return g_modalStack.empty() ? nullptr : g_modalStack.back();
}

BOOL CDialog::CreateDialogWindow(CWnd *pParent)
{
    m_pParentWnd = pParent;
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
    CWnd *pOwner = m_pParentWnd;
    while (pOwner && (pOwner->GetStyle() & WS_CHILD))
        pOwner = pOwner->GetParent();
    BOOL bOwnerWasEnabled = pOwner && pOwner->IsWindowEnabled();
    if (bOwnerWasEnabled)
        pOwner->EnableWindow(FALSE);

    OnInitDialog();
    g_modalStack.push_back(this);
    if (!m_bEnded && GetWidget()) {
        ShowWindow(SW_SHOW);
        QEventLoop loop;
        m_pLoop = &loop;
        m_bInModalLoop = TRUE;
        loop.exec(QEventLoop::AllEvents);
        m_bInModalLoop = FALSE;
        m_pLoop = nullptr;
    }
    std::erase(g_modalStack, this);
    if (bOwnerWasEnabled && pOwner->GetSafeHwnd())
        pOwner->EnableWindow(TRUE);
    DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = TRUE;
    if (m_pLoop)
        static_cast<QEventLoop *>(m_pLoop)->exit(nResult);
    else
        ShowWindow(SW_HIDE);
}
