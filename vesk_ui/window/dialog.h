// CDialog: a window with modal (DoModal/EndDialog) and modeless (Create)
// runs. The modal run is a local event loop on the GUI thread; while it runs
// the owner's top-level window is disabled, as Windows does.
#pragma once

#include "window/wnd.h"

#include <vector>

class CDialog : public CWnd
{
public:
    explicit CDialog(CWnd *pParent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally; returns the EndDialog value, -1 when the
    // window could not be made.
    virtual INT_PTR DoModal();
    // Creates the dialog modeless (not shown: the caller shows it).
    virtual BOOL Create(CWnd *pParent);
    void EndDialog(int nResult);
    BOOL IsModalRunning() const { return m_bInModalLoop; }

    // The innermost modal dialog now running, or null.
    static CDialog *GetActiveModal();
    // Ends every modal run started after pDlg's (all of them for null), as
    // if each were cancelled with nResult; each returns once control gets
    // back to its run.
    static void EndModalRunsAbove(const CDialog *pDlg, int nResult);

protected:
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // The window system's close command: like Windows, it cancels.
    void OnClose() override { OnCancel(); }
    // The rectangle the window gets at creation.
    virtual CRect InitialRect() const { return CRect(0, 0, 0, 0); }

    CWnd *m_pParentWnd = nullptr;
    // WS_POPUP: a top-level window owned by the parent; WS_CHILD: a child
    // window inside the parent.
    DWORD m_dwDialogStyle = WS_POPUP;

private:
    BOOL CreateDialogWindow(CWnd *pParent);

    BOOL m_bInModalLoop = FALSE;
    BOOL m_bEnded = FALSE;
    int m_nModalResult = -1;
    void *m_pLoop = nullptr;
    // Set by the destructor when the dialog is deleted during its own run.
    bool *m_pbDeleted = nullptr;
};
