/*
 * Implements CWnd over a VeskWidget. CreateWnd builds the widget and registers a handle, and the
 * widget's events come back through the Dispatch methods to the virtual On... handlers.
 * DestroyWindow, or the widget's own destruction, unregisters the handle through DetachWidget,
 * after which most methods answer FALSE or empty values. It also maps LOGFONT-style heights to
 * toolkit font sizes.
 */
#include "window/wnd.h"

#include "window/handle_table.h"
#include "window/message_queue.h"
#include "window/qt_bridge.h"
#include "window/vesk_widget.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <map>
#include <mutex>

namespace
{

// Line height of the family per pixel of em size (about 1.45 for the CJK
// sans-serif), measured once per family.
double CellHeightPerEm(const QFont &base)
{
    // The cache is shared by all callers, hence the lock; an entry per family is kept for good.
    static std::mutex s_mutex;
    static std::map<QString, double> s_ratios;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_ratios.find(base.family());
    if (it != s_ratios.end())
        return it->second;
    QFont probe(base);
    // Measuring at 100 px keeps precision: an ascent of 108 and a descent of 37 give 1.45.
    probe.setPixelSize(100);
    QFontMetricsF metrics(probe);
    double dRatio = (metrics.ascent() + metrics.descent()) / 100.0;
    // A ratio outside [1, 3), NaN included, falls back to 1, so a bad measurement makes the cell
    // equal the em.
    if (!(dRatio >= 1.0 && dRatio < 3.0))
        dRatio = 1.0;
    s_ratios.emplace(base.family(), dRatio);
    return dRatio;
}

} // namespace

// A positive LOGFONT height is the character cell (ascent + descent), as
// Windows maps it; a negative one is the em size. Taking the cell for the em
// would draw text about 45% too large and clip it in its rows.
QFont ToQFont(const VeskFont &font)
{
    QFont f(font.family.empty() ? QString(VeskDefaultFontFamily()) : ToQString(font.family));
    // A height of 0 keeps the family's default size.
    if (font.nHeight < 0)
        f.setPixelSize(-font.nHeight);
    else if (font.nHeight > 0)
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.nHeight / CellHeightPerEm(f)))));
    // The toolkit's weights use the same 1 to 1000 scale, so 400 stays normal and 700 bold.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.nWeight, 1, 1000)));
    f.setItalic(font.bItalic);
    return f;
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // Destroying the object takes its widget with it, so the widget never keeps a pointer to a
    // deleted owner.
    DestroyWindow();
}

CWnd *CWnd::FromHandle(HWND hWnd)
{
    return vesk_window::LookupHandle(hWnd);
}

BOOL CWnd::CreateWnd(CWnd *pParent, const CRect &rect, UINT nID, DWORD dwStyle)
{
    // A second creation, creation without an application object and creation from another thread
    // are all refused.
    if (m_pWidget || !QApplication::instance() || !vesk_window::IsGuiThread())
        return FALSE;
    vesk_window::EnsureLayer();
    const bool bChild = (dwStyle & WS_CHILD) != 0;
    // A child needs a parent whose widget already exists, since the toolkit parent is that widget.
    if (bChild && (!pParent || !pParent->m_pWidget))
        return FALSE;
    Qt::WindowFlags flags = Qt::Widget;
    // WS_POPUP top-level windows are frameless; the other top-level windows keep their frame.
    if (!bChild)
        flags = (dwStyle & WS_POPUP) ? (Qt::Window | Qt::FramelessWindowHint) : Qt::Window;
    // Top-level windows have no toolkit parent: the owner is remembered only,
    // so disabling an owner never disables the windows it owns.
    m_pWidget = new VeskWidget(this, bChild ? pParent->m_pWidget : nullptr, flags);
    m_pParent = pParent;
    m_nID = static_cast<int>(nID);
    m_dwStyle = dwStyle;
    // The handle is registered before OnCreate, so the handler can already send messages to its
    // own window.
    m_hWnd = vesk_window::AddHandle(this);
    m_pWidget->setGeometry(ToQRect(rect));
    if (dwStyle & WS_DISABLED)
        m_pWidget->setEnabled(false);
    // OnCreate may destroy the window and clear m_pWidget; the checks after it then skip show()
    // and answer FALSE.
    OnCreate();
    if (m_pWidget && (dwStyle & WS_VISIBLE))
        m_pWidget->show();
    return m_pWidget != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_pWidget)
        return FALSE;
    VeskWidget *w = m_pWidget;
    // The handle is removed and the widget's owner cleared before hide(), so events from hiding or
    // deleting reach no owner.
    DetachWidget();
    w->Detach();
    w->hide();
    // The call may come from inside one of the widget's own handlers.
    if (QCoreApplication::instance())
        w->deleteLater();
    else
        delete w;
    return TRUE;
}

void CWnd::DetachWidget()
{
    // Once removed, lookups from other threads and calls still queued for this handle find no
    // window.
    if (m_hWnd)
        vesk_window::RemoveHandle(m_hWnd);
    m_hWnd = nullptr;
    m_pWidget = nullptr;
}

QWidget *CWnd::GetWidget() const
{
    return m_pWidget;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_pWidget)
        return FALSE;
    // Like Windows, the answer is the earlier visibility: SW_HIDE on a visible window answers
    // TRUE.
    BOOL bWasVisible = m_pWidget->isVisible();
    switch (nCmdShow) {
    case SW_HIDE:
        m_pWidget->hide();
        break;
    case SW_SHOWMAXIMIZED:
        m_pWidget->showMaximized();
        m_pWidget->raise();
        m_pWidget->activateWindow();
        break;
    // SW_SHOW, SW_SHOWNORMAL and any unknown command simply show the window.
    default:
        m_pWidget->show();
        break;
    }
    return bWasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_pWidget && m_pWidget->isVisible();
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_pWidget)
        return FALSE;
    // Answers the earlier disabled state: disabling an enabled window answers FALSE.
    BOOL bWasDisabled = !m_pWidget->isEnabled();
    m_pWidget->setEnabled(bEnable != FALSE);
    return bWasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_pWidget && m_pWidget->isEnabled();
}

BOOL CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL bRepaint)
{
    if (!m_pWidget)
        return FALSE;
    // Negative sizes are clamped to 0.
    m_pWidget->setGeometry(x, y, std::max(cx, 0), std::max(cy, 0));
    if (bRepaint)
        m_pWidget->update();
    return TRUE;
}

// Client coordinates start at 0,0; the rectangle is empty once the widget is gone.
void CWnd::GetClientRect(CRect *pRect) const
{
    *pRect = m_pWidget ? CRect(0, 0, m_pWidget->width(), m_pWidget->height()) : CRect();
}

void CWnd::GetWindowRect(CRect *pRect) const
{
    if (!m_pWidget) {
        *pRect = CRect();
        return;
    }
    // A top-level widget's pos() is already on the screen; a child's origin is mapped to screen
    // coordinates.
    QPoint p = m_pWidget->isWindow() ? m_pWidget->pos() : m_pWidget->mapToGlobal(QPoint(0, 0));
    *pRect = CRect(p.x(), p.y(), p.x() + m_pWidget->width(), p.y() + m_pWidget->height());
}

// bErase is ignored; update() schedules one later paint.
void CWnd::Invalidate(BOOL)
{
    if (m_pWidget)
        m_pWidget->update();
}

void CWnd::InvalidateRect(const CRect *pRect, BOOL)
{
    if (!m_pWidget)
        return;
    if (pRect)
        m_pWidget->update(ToQRect(*pRect));
    else
        m_pWidget->update();
}

// Unlike Invalidate, repaint() paints at once, before returning.
void CWnd::UpdateWindow()
{
    if (m_pWidget)
        m_pWidget->repaint();
}

void CWnd::SetWindowText(const std::string &text)
{
    if (!m_pWidget)
        return;
    // The text is kept as the widget's title, which GetWindowText reads back; update() redraws
    // controls that paint their own text.
    m_pWidget->setWindowTitle(ToQString(text));
    m_pWidget->update();
}

std::string CWnd::GetWindowText() const
{
    return m_pWidget ? ToStdString(m_pWidget->windowTitle()) : std::string();
}

void CWnd::SetFont(const VeskFont &font, BOOL bRedraw)
{
    // The font is remembered even without a widget, and OnFontChanged runs in either case.
    m_font = font;
    m_bHasFont = TRUE;
    if (m_pWidget) {
        m_pWidget->setFont(ToQFont(font));
        if (bRedraw)
            m_pWidget->update();
    }
    OnFontChanged();
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // After destruction m_hWnd is null, so this answers 0.
    return ::SendMessage(m_hWnd, msg, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, msg, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT uElapse)
{
    if (!m_pWidget)
        return 0;
    m_pWidget->StartTimer(nIDEvent, uElapse);
    // The id is handed back as Windows does; 0 means the window had no widget.
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    // FALSE both without a widget and for an id that has no running timer.
    return m_pWidget && m_pWidget->StopTimer(nIDEvent);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM)
{
    // Messages other than WM_TIMER and WM_CLOSE are answered 0, so a derived WindowProc must pass
    // these two to the base to keep timers and closing working.
    switch (msg) {
    case WM_TIMER:
        OnTimer(wParam);
        break;
    case WM_CLOSE:
        OnClose();
        break;
    default:
        break;
    }
    return 0;
}

BOOL CWnd::PreTranslateMessage(MSG *)
{
    // By default no message is swallowed.
    return FALSE;
}

void CWnd::DispatchPaint(QPainter &dc)
{
    OnPaint(dc);
}

void CWnd::DispatchMouse(UINT msg, UINT nFlags, CPoint point)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(nFlags, point);
        break;
    case WM_LBUTTONUP:
        OnLButtonUp(nFlags, point);
        break;
    // These values match the widget's kLButtonDblClk, kRButtonDown, kRButtonUp and kMouseMove.
    case 0x0203:
        OnLButtonDblClk(nFlags, point);
        break;
    case 0x0204:
        OnRButtonDown(nFlags, point);
        break;
    case 0x0205:
        OnRButtonUp(nFlags, point);
        break;
    case 0x0200:
        OnMouseMove(nFlags, point);
        break;
    default:
        break;
    }
}

void CWnd::DispatchResize(int cx, int cy)
{
    OnSize(cx, cy);
}

void CWnd::OnPaint(QPainter &)
{
}
void CWnd::OnTimer(UINT_PTR)
{
}
void CWnd::OnClose()
{
    // By default WM_CLOSE, from the frame's close button or a sent message, destroys the window;
    // an override can keep it open.
    DestroyWindow();
}
void CWnd::OnSize(int, int)
{
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
}
void CWnd::OnMouseMove(UINT, CPoint)
{
}
