/*
 * Runs a dialog built from a table of control records. Records queued with PreInitCtrls become
 * controls in OnInitDialog; each control is owned by m_ownedCtrls and reached through its record's
 * pWnd. OnInitDialog sets the font and background and moves the window to the preset rectangle. It
 * then creates the queued controls, lets OnPreInitCtrls append more, creates those, and calls
 * OnPostInitCtrls. WindowProc turns each library notification into a call to a virtual hook, which
 * does nothing here and is meant for derived dialogs to override.
 */
#include "dialog/vesk_dialog.h"

#include "dialog/ctrl_factory.h"
#include "window/qt_bridge.h"

#include <QPainter>
#include <QWidget>

CVeskDialog::CVeskDialog(CWnd *pParent) : CDialog(pParent)
{
}

CVeskDialog::~CVeskDialog()
{
    // Controls go before the dialog's window, never after it.
    m_ownedCtrls.clear();
}

BOOL CVeskDialog::Create(CWnd *pParent)
{
    return CDialog::Create(pParent);
}

// Only stores the rectangle, which OnInitDialog applies; calling this later does not move the
// window, but SetSize does.
BOOL CVeskDialog::PreSetSize(int x, int y, int cx, int cy)
{
    m_rcPreset = CRect(x, y, x + cx, y + cy);
    return TRUE;
}

BOOL CVeskDialog::SetSize(int x, int y, int cx, int cy)
{
    MoveWindow(x, y, cx, cy, TRUE);
    return TRUE;
}

BOOL CVeskDialog::SetBackColor(COLORREF cr)
{
    m_crBack = cr;
    ApplyBackground();
    Invalidate();
    return TRUE;
}

BOOL CVeskDialog::PreInitCtrls(const CVeskCtrlArray &records)
{
    // Appends, so records from several calls add up in order, and indexes follow that order.
    m_ctrls.insert(m_ctrls.end(), records.begin(), records.end());
    return TRUE;
}

CWnd *CVeskDialog::GetChild(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_ctrls.size())
        return nullptr;
    // Also null for a record whose kind created nothing, or one not yet created.
    return m_ctrls[static_cast<size_t>(index)].pWnd;
}

int CVeskDialog::CtrlId2Idx(int id) const
{
    // The stored field is compared: a record declared -1 is found by -1.
    for (size_t i = 0; i < m_ctrls.size(); ++i) {
        if (m_ctrls[i].nID == id)
            return static_cast<int>(i);
    }
    return -1;
}

CRect CVeskDialog::InitialRect() const
{
    return m_rcPreset;
}

BOOL CVeskDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The template's font: 9 points of the dialog font.
    SetFont(VeskFont{"", -12, 400, false}, FALSE);
    ApplyBackground();
    MoveWindow(m_rcPreset.left, m_rcPreset.top, m_rcPreset.Width(), m_rcPreset.Height(), TRUE);
    // The count is taken before the hook runs: with 5 records and 2 appended by it, the first pass
    // creates 0 to 4 and the second creates 5 and 6.
    size_t n = m_ctrls.size();
    CreateChildren(0);
    OnPreInitCtrls(m_ctrls);
    CreateChildren(n);
    OnPostInitCtrls();
    return TRUE;
}

void CVeskDialog::CreateChildren(size_t start)
{
    for (size_t i = start; i < m_ctrls.size(); ++i) {
        _VeskCtrl &rec = m_ctrls[i];
        // Example: a -1 record at index 3 gets id 1003.
        int nID = rec.nID == -1 ? 1000 + static_cast<int>(i) : rec.nID;
        std::unique_ptr<CWnd> ctrl = VeskCreateCtrl(rec, nID, this);
        // Skipped records keep a null pWnd.
        if (!ctrl)
            continue;
        // The pointer stays valid after the move, since only ownership moves.
        rec.pWnd = ctrl.get();
        m_ownedCtrls.push_back(std::move(ctrl));
    }
}

void CVeskDialog::ApplyBackground()
{
    QWidget *w = GetWidget();
    // Translucency applies only when the dialog's widget is a top-level window.
    if (w && w->isWindow())
        w->setAttribute(Qt::WA_TranslucentBackground, m_crBack == VESK_TRANSPARENT);
}

void CVeskDialog::OnPaint(QPainter &dc)
{
    // A transparent dialog paints nothing of its own.
    if (m_crBack == VESK_TRANSPARENT)
        return;
    CRect rc;
    GetClientRect(&rc);
    dc.fillRect(ToQRect(rc), ToQColor(m_crBack));
}

BOOL CVeskDialog::PreTranslateMessage(MSG *pMsg)
{
    // Returning TRUE swallows Escape and Return key-downs, so neither reaches the base dialog's
    // handling or the focused control.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CVeskDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_STN_CLICKED:
        return OnHandleStnClicked(wParam, lParam);
    case UM_SUBCTRL_LBUTTONDOWN:
        return OnHandleSubctrlLButtionDown(wParam, lParam);
    case UM_SUBCTRL_LBUTTONUP:
        return OnHandleSubctrlLButtionUp(wParam, lParam);
    case UM_LIST_CLICKED:
        return OnHandleListClicked(wParam, lParam);
    case UM_LAYOUT_ITEM_CLICKED:
        return OnHandleLayoutItemClicked(wParam, lParam);
    case UM_LAYOUT_ITEM_HOLDPRESSED:
        return OnHandleLayoutItemHoldPressed(wParam, lParam);
    case UM_LAYOUT_MARK_CLICKED:
        return OnHandleLayoutMarkClicked(wParam, lParam);
    case UM_MENU_ITEM_CLICKED:
        return OnHandleMenuItemClicked(wParam, lParam);
    case UM_RBUTTON_CLICKED:
        return OnHandleRbuttonClicked(wParam, lParam);
    case UM_LAYOUT_ITEM_RCLICKED:
        return OnHandleLayoutItemRClicked(wParam, lParam);
    case UM_LAYOUT_ITEM_CLICKMOVED:
        return OnHandleLayoutItemClickMoved(wParam, lParam);
    default:
        return CDialog::WindowProc(msg, wParam, lParam);
    }
}

// Every handler returns 0, whatever its hook does.
LRESULT CVeskDialog::OnHandleStnClicked(WPARAM wParam, LPARAM)
{
    OnStnClicked(static_cast<int>(wParam));
    return 0;
}

LRESULT CVeskDialog::OnHandleSubctrlLButtionDown(WPARAM wParam, LPARAM lParam)
{
    OnSubctrlLbuttionDown(static_cast<UINT>(wParam), lParam);
    return 0;
}

LRESULT CVeskDialog::OnHandleSubctrlLButtionUp(WPARAM wParam, LPARAM lParam)
{
    OnSubctrlLbuttionUp(static_cast<UINT>(wParam), lParam);
    return 0;
}

LRESULT CVeskDialog::OnHandleListClicked(WPARAM wParam, LPARAM lParam)
{
    OnListClicked(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CVeskDialog::OnHandleLayoutItemClicked(WPARAM wParam, LPARAM lParam)
{
    OnLayoutClicked(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CVeskDialog::OnHandleLayoutItemClickMoved(WPARAM wParam, LPARAM lParam)
{
    OnLayoutClickMoved(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CVeskDialog::OnHandleLayoutMarkClicked(WPARAM wParam, LPARAM lParam)
{
    OnLayoutMarkClicked(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CVeskDialog::OnHandleLayoutItemRClicked(WPARAM wParam, LPARAM lParam)
{
    OnLayoutRClicked(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CVeskDialog::OnHandleLayoutItemHoldPressed(WPARAM wParam, LPARAM lParam)
{
    OnLayoutHoldPressed(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CVeskDialog::OnHandleMenuItemClicked(WPARAM wParam, LPARAM lParam)
{
    // For a pop-up menu choice, wParam is (menuId << 16) | i: menu 3, entry 2 gives 196610, and
    // lParam carries the menu's data.
    OnMenuItemClicked(static_cast<int>(wParam), static_cast<long>(lParam));
    return 0;
}

LRESULT CVeskDialog::OnHandleRbuttonClicked(WPARAM wParam, LPARAM)
{
    OnRbuttonClicked(static_cast<int>(wParam));
    return 0;
}

// OnPreInitCtrls may append records to the array it is given, and those are then created.
BOOL CVeskDialog::OnPreInitCtrls(CVeskCtrlArray &)
{
    return TRUE;
}

BOOL CVeskDialog::OnPostInitCtrls()
{
    return TRUE;
}

// The notification hooks do nothing here; derived dialogs override the ones they need.
void CVeskDialog::OnStnClicked(int)
{
}
void CVeskDialog::OnSubctrlLbuttionDown(UINT, LPARAM)
{
}
void CVeskDialog::OnSubctrlLbuttionUp(UINT, LPARAM)
{
}
void CVeskDialog::OnRbuttonClicked(int)
{
}
void CVeskDialog::OnListClicked(int, int)
{
}
void CVeskDialog::OnLayoutClicked(int, int)
{
}
void CVeskDialog::OnLayoutClickMoved(int, int)
{
}
void CVeskDialog::OnLayoutMarkClicked(int, int)
{
}
void CVeskDialog::OnLayoutRClicked(int, int)
{
}
void CVeskDialog::OnLayoutHoldPressed(int, int)
{
}
void CVeskDialog::OnMenuItemClicked(int, long)
{
}
