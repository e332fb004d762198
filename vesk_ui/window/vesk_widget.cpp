/*
 * Implements the widget that stands behind each CWnd. Toolkit paint, mouse, resize, close and
 * timer events become calls to the window object's dispatch methods or messages to it, and a map
 * ties window timer ids to toolkit timer ids. Detach clears the owner when the CWnd lets go first.
 * The destructor detaches the CWnd when the widget goes first, so each side drops its pointer to
 * the other.
 */
#include "window/vesk_widget.h"

#include "window/wnd.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

namespace
{

constexpr UINT kLButtonDblClk = 0x0203;
constexpr UINT kRButtonDown = 0x0204;
constexpr UINT kRButtonUp = 0x0205;
constexpr UINT kMouseMove = 0x0200;

// Only the left and right buttons are reported, so an event with just the middle button held gives
// 0.
UINT KeyFlags(const QMouseEvent *e)
{
    UINT flags = 0;
    if (e->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    return flags;
}

} // namespace

VeskWidget::VeskWidget(CWnd *pOwner, QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags), m_pOwner(pOwner)
{
    setMouseTracking(true); // Windows reports every move, pressed or not
}

VeskWidget::~VeskWidget()
{
    // Reached when the toolkit deletes the widget, for example with its parent, before the CWnd
    // destroyed it; the CWnd then loses its handle and widget pointer.
    if (m_pOwner)
        m_pOwner->DetachWidget();
}

void VeskWidget::StartTimer(UINT_PTR nIDEvent, UINT uElapse)
{
    // Stopping first makes a repeated id restart its timer instead of running two toolkit timers
    // under one id.
    StopTimer(nIDEvent);
    m_timerIds[nIDEvent] = startTimer(static_cast<int>(uElapse), Qt::PreciseTimer);
}

bool VeskWidget::StopTimer(UINT_PTR nIDEvent)
{
    auto it = m_timerIds.find(nIDEvent);
    if (it == m_timerIds.end())
        return false;
    killTimer(it->second);
    m_timerIds.erase(it);
    return true;
}

void VeskWidget::paintEvent(QPaintEvent *)
{
    // A detached widget waiting for deferred deletion paints nothing.
    if (!m_pOwner)
        return;
    QPainter dc(this);
    m_pOwner->DispatchPaint(dc);
}

bool VeskWidget::ForwardMouse(QMouseEvent *e, UINT msg)
{
    if (!m_pOwner || !m_pOwner->TakesMouseInput()) {
        // An ignored mouse event passes on to the parent widget, so a window that refuses input
        // lets the click reach what lies beneath it.
        e->ignore();
        return false;
    }
    // The position is in this widget's own coordinates, rounded to whole pixels.
    QPoint p = e->position().toPoint();
    m_pOwner->DispatchMouse(msg, KeyFlags(e), CPoint(p.x(), p.y()));
    e->accept();
    return true;
}

void VeskWidget::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        ForwardMouse(e, WM_LBUTTONDOWN);
    else if (e->button() == Qt::RightButton)
        ForwardMouse(e, kRButtonDown);
    else
        e->ignore();
}

void VeskWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        ForwardMouse(e, WM_LBUTTONUP);
    else if (e->button() == Qt::RightButton)
        ForwardMouse(e, kRButtonUp);
    else
        e->ignore();
}

void VeskWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        ForwardMouse(e, kLButtonDblClk);
    else
        e->ignore();
}

void VeskWidget::mouseMoveEvent(QMouseEvent *e)
{
    // Thanks to mouse tracking this runs with no button held too; KeyFlags then gives 0.
    ForwardMouse(e, kMouseMove);
}

void VeskWidget::resizeEvent(QResizeEvent *e)
{
    // The base handler runs first, so OnSize sees the new size through width() and height().
    QWidget::resizeEvent(e);
    if (m_pOwner)
        m_pOwner->DispatchResize(width(), height());
}

void VeskWidget::closeEvent(QCloseEvent *e)
{
    // The window system's close becomes WM_CLOSE; the window object decides.
    e->ignore();
    // On the GUI thread this calls WindowProc at once, and the default OnClose then destroys the
    // window.
    if (m_pOwner)
        m_pOwner->SendMessage(WM_CLOSE);
}

void VeskWidget::timerEvent(QTimerEvent *e)
{
    for (const auto &[id, qtId] : m_timerIds) {
        if (qtId == e->timerId()) {
            // The loop returns right after the call, so an entry erased by the handler is never
            // touched again.
            UINT_PTR nIDEvent = id; // the handler may kill the timer
            if (m_pOwner)
                m_pOwner->SendMessage(WM_TIMER, nIDEvent, 0);
            return;
        }
    }
    // Timers this map does not know are left to the toolkit.
    QWidget::timerEvent(e);
}
