#include "controls/pop_menu_dlg.h"

#include "controls/vesk_static.h"
#include "dialog/ui_functions.h"

#include <QCursor>
#include <QString>
#include <algorithm>

namespace
{

constexpr UINT_PTR kSysTimerId = 0x118;
constexpr UINT kSysTimerPeriodMs = 100;
constexpr COLORREF kWhite = 0xFFFFFF;

_VeskCtrl EntryRecord(int nID, int x, int y, int cx, int nFontSize)
{
    _VeskCtrl r;
    r.nKind = CTRLKIND_STATIC;
    r.nID = nID;
    r.x = x;
    r.y = y;
    r.cx = cx;
    r.cy = 24;
    r.nFontSize = nFontSize;
    r.crBack = kWhite;
    r.crText = 0;
    return r;
}

CPoint PointerPos()
{
    QPoint p = QCursor::pos();
    return CPoint(p.x(), p.y());
}

} // namespace

CVeskPopMenuDlg::CVeskPopMenuDlg(CWnd *pOwner, int nMenuId, const CVeskMenuItemArray &items, DWORD dwData, int nWidth,
                                 CPoint at, int nFontSize, int bInfoOnly)
    : CVeskRoundDialog(nullptr), m_hOwner(pOwner ? pOwner->GetSafeHwnd() : nullptr), m_nMenuId(nMenuId), m_items(items),
      m_dwData(dwData), m_nFontSize(nFontSize), m_bInfoOnly(bInfoOnly), m_at(at)
{
    // The hidden measuring static comes first, so it exists before the
    // entries are declared.
    PreInitCtrls({EntryRecord(1000, 2, 0, nWidth, nFontSize)});
}

BOOL CVeskPopMenuDlg::OnInitDialog()
{
    m_pointerAtOpen = PointerPos();
    CVeskRoundDialog::OnInitDialog();
    SetTimer(kSysTimerId, kSysTimerPeriodMs);
    return TRUE;
}

int CVeskPopMenuDlg::MeasureWidestEntry()
{
    // Measured, not counted: a line of wide characters is wider than a
    // longer one of digits, and would be cut.
    CWnd *pMeasure = GetChild(0);
    if (!pMeasure)
        return 0;
    int nWidest = 0;
    for (const _VeskMenuItem &item : m_items) {
        std::string text(item.szMenuText, qstrnlen(item.szMenuText, sizeof item.szMenuText));
        nWidest = std::max(nWidest, VeskUI_MeasureString(pMeasure->GetSafeHwnd(), text));
    }
    return nWidest;
}

BOOL CVeskPopMenuDlg::OnPreInitCtrls(CVeskCtrlArray &table)
{
    int nWidth = MeasureWidestEntry() + 20;
    int nHeight = 24 * static_cast<int>(m_items.size()) + 8;
    CPoint pointer = PointerPos();
    int x = m_at.x == -1 ? pointer.x : m_at.x;
    int y = m_at.y == -1 ? pointer.y : m_at.y;
    // Opened near the right or bottom edge, the menu moves in so that every
    // entry stays on the screen.
    const int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    if (cxScreen > 0 && cyScreen > 0) {
        x = std::max(0, std::min(x, cxScreen - nWidth));
        y = std::max(0, std::min(y, cyScreen - nHeight));
    }
    SetSize(x, y, nWidth, nHeight);
    for (size_t i = 1; i <= m_items.size(); ++i)
        table.push_back(EntryRecord(static_cast<int>(i), 8, 6 + 24 * static_cast<int>(i - 1), nWidth - 1, m_nFontSize));
    return TRUE;
}

BOOL CVeskPopMenuDlg::OnPostInitCtrls()
{
    if (CWnd *pMeasure = GetChild(0))
        pMeasure->ShowWindow(SW_HIDE);
    for (size_t i = 1; i <= m_items.size(); ++i) {
        auto *pEntry = dynamic_cast<CVeskStatic *>(GetChild(static_cast<int>(i)));
        if (!pEntry)
            continue;
        const _VeskMenuItem &item = m_items[i - 1];
        pEntry->SetWindowText(std::string(item.szMenuText, qstrnlen(item.szMenuText, sizeof item.szMenuText)));
        pEntry->m_bEnableStnClick = !m_bInfoOnly && !item.bDisabled;
    }
    return TRUE;
}

void CVeskPopMenuDlg::OnStnClicked(int id)
{
    if (id < 1 || static_cast<size_t>(id) > m_items.size())
        return;
    ::PostMessage(m_hOwner, UM_MENU_ITEM_CLICKED, (static_cast<WPARAM>(m_nMenuId) << 16) | static_cast<WPARAM>(id),
                  static_cast<LPARAM>(m_dwData));
    EndDialog(IDOK);
}

LRESULT CVeskPopMenuDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SYSTIMER) {
        CancelIfPointerLeft();
        return 0;
    }
    return CVeskRoundDialog::WindowProc(msg, wParam, lParam);
}

void CVeskPopMenuDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kSysTimerId)
        SendMessage(WM_SYSTIMER);
    else
        CVeskRoundDialog::OnTimer(nIDEvent);
}

void CVeskPopMenuDlg::CancelIfPointerLeft()
{
    // A pointer that has not moved since the menu opened has not left it:
    // a menu opened away from the pointer must not close at once.
    CPoint p = PointerPos();
    CRect rc;
    GetWindowRect(&rc);
    if (!rc.PtInRect(p) && !(p == m_pointerAtOpen))
        EndDialog(IDCANCEL);
}
