#include "layout/layout.h"

#include "layout/layout_overlap.h"
#include "layout/layout_painter.h"
#include "layout/layout_sprites.h"
#include "window/qt_bridge.h"
#include "window/tick_count.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace
{

// Where the overlapped picture is drawn, from the client origin.
constexpr int OVERLAP_X = 200;
constexpr int OVERLAP_Y = 100;

VeskLayoutPoint ToLayout(CPoint p)
{
    return {p.x, p.y};
}

// The start-drag distance is meant for a mouse on a 96 dpi screen.
constexpr double kReferenceDpi = 96.0;
constexpr double kMaxDpiScale = 4.0;

} // namespace

struct CVeskLayout::Pictures {
    QImage imgBack;
    QImage imgOverlapSource;
    QImage imgOverlapCopy;
    bool bTransformAgain = false;
    CVeskLayoutSprites sprites;
};

CVeskLayout::CVeskLayout() : m_pPictures(std::make_unique<Pictures>())
{
}

CVeskLayout::~CVeskLayout()
{
    // Our handlers must not run on a half-destroyed object.
    DestroyWindow();
}

void CVeskLayout::SetTextColor(const COLORREF &color)
{
    m_crText = color;
    Invalidate();
}

void CVeskLayout::SetBackColor(const COLORREF &color)
{
    m_crBack = color;
    Invalidate();
}

void CVeskLayout::SetSelectedColor(const COLORREF &color)
{
    m_crSelected = color;
}

void CVeskLayout::EnableDisplayMark(BOOL bEnable)
{
    m_bDisplayMark = bEnable;
}

BOOL CVeskLayout::IsDisplayOverlappedEnabled() const
{
    return m_bDisplayOverlapped;
}

void CVeskLayout::SetBackImage(const std::string &strPath)
{
    m_strBackImagePath = strPath;
    CRect rc;
    GetClientRect(&rc);
    const QImage img(ToQString(strPath));
    if (img.isNull() || rc.Width() <= 0 || rc.Height() <= 0) {
        m_pPictures->imgBack = QImage();
        return;
    }
    m_pPictures->imgBack = img.scaled(rc.Width(), rc.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void CVeskLayout::SetItemOverlappedImage(const char *pszPath)
{
    const QImage img(pszPath ? QString::fromUtf8(pszPath) : QString());
    m_pPictures->imgOverlapSource = img;
    m_pPictures->imgOverlapCopy = img.isNull() ? QImage() : QImage(img.size(), img.format());
    if (!m_pPictures->imgOverlapCopy.isNull())
        m_pPictures->imgOverlapCopy.fill(0);
    m_pPictures->bTransformAgain = true;
}

void CVeskLayout::SetOverlappedDisplayMode(int nMode1, int nMode2, float fMode3)
{
    m_nOverlapMode1 = nMode1;
    m_nOverlapMode2 = nMode2;
    m_fOverlapMode3 = fMode3;
    m_pPictures->bTransformAgain = true;
}

void CVeskLayout::OnPaint(QPainter &dc)
{
    CRect rc;
    GetClientRect(&rc);
    // The widget has no transparent mode: the back colour always fills.
    dc.fillRect(ToQRect(rc), ToQColor(m_crBack));
    Pictures &pics = *m_pPictures;
    if (!pics.imgBack.isNull())
        dc.drawImage(0, 0, pics.imgBack);
    if (m_bDisplayOverlapped && !pics.imgOverlapSource.isNull()) {
        if (pics.bTransformAgain) {
            LayoutRotateOverlapped(pics.imgOverlapSource, pics.imgOverlapCopy);
            pics.bTransformAgain = false;
        }
        dc.drawImage(OVERLAP_X, OVERLAP_Y, pics.imgOverlapCopy);
    }
    const VeskLayoutScene scene{
        Items(), Marks(), Offset(), m_bDrawConnectionLine != FALSE, m_bDisplayMark != FALSE, &pics.sprites};
    PaintLayoutShapes(dc, scene);
}

void CVeskLayout::OnLButtonDown(UINT, CPoint point)
{
    if (m_bDisplayMark) {
        m_nGrabbedMark = TestSelectedMark(ToLayout(point), m_nGrabbedEnd);
    } else {
        m_nPressedItem = TestSelectedItem(ToLayout(point));
        if (m_bMovable && m_nPressedItem >= 0)
            SetCrossCursor(true);
    }
    m_ptDown = point;
    m_dwDownTick = GetTickCount();
    if (m_bEnableStnClick)
        StartClickFlash();
}

// A quick second tap arrives as a double click; it is a press like any other.
void CVeskLayout::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    OnLButtonDown(nFlags, point);
}

void CVeskLayout::OnMouseMove(UINT nFlags, CPoint)
{
    if (!m_bMovable || m_nPressedItem < 0)
        return;
    if (nFlags & MK_LBUTTON) {
        SetCrossCursor(true);
    } else {
        SetCrossCursor(false);
        m_nPressedItem = -1;
    }
}

void CVeskLayout::OnLButtonUp(UINT, CPoint point)
{
    // The toolkit delivers a release outside to the pressed widget; the canvas
    // does not capture the mouse, so such a release is not its business.
    CRect rc;
    GetClientRect(&rc);
    if (!rc.PtInRect(point))
        return;
    if (m_bDisplayMark)
        MarkButtonUp(point);
    else
        ItemButtonUp(point);
}

void CVeskLayout::MarkButtonUp(CPoint point)
{
    const int nMark = m_nGrabbedMark;
    m_dwDownTick = 0;
    m_nGrabbedMark = -1;
    m_nPressedItem = -1;
    // A tap on an end (jitter included) leaves the mark where it is.
    if (nMark < 0 || !IsDrag(point))
        return;
    // The release point is stored raw, without the offset.
    MoveMarkEnd(nMark, m_nGrabbedEnd, ToLayout(point));
    Invalidate();
}

int CVeskLayout::GetDragDistance() const
{
    const int nBase = std::max(1, QGuiApplication::styleHints()->startDragDistance());
    const QWidget *w = GetWidget();
    const QScreen *screen = w != nullptr ? w->screen() : QGuiApplication::primaryScreen();
    const double dDpi = screen != nullptr ? screen->physicalDotsPerInch() : 0.0;
    // A screen that reports no sensible size keeps the plain distance.
    const double dScale = std::isfinite(dDpi) ? std::clamp(dDpi / kReferenceDpi, 1.0, kMaxDpiScale) : 1.0;
    return static_cast<int>(std::lround(nBase * dScale));
}

BOOL CVeskLayout::GetItemScreenRect(int index, CRect &rc) const
{
    _VeskLayoutItem item;
    if (!GetItemInfo(index, item))
        return FALSE;
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    const VeskLayoutPoint pt = LayoutDrawn(item.x, item.y, Offset());
    rc = CRect(rcWindow.left + pt.x - LAYOUT_ITEM_RADIUS, rcWindow.top + pt.y - LAYOUT_ITEM_RADIUS,
               rcWindow.left + pt.x + LAYOUT_ITEM_RADIUS, rcWindow.top + pt.y + LAYOUT_ITEM_RADIUS);
    return TRUE;
}

bool CVeskLayout::IsDrag(CPoint point) const
{
    return std::abs(point.x - m_ptDown.x) + std::abs(point.y - m_ptDown.y) >= GetDragDistance();
}

void CVeskLayout::ItemButtonUp(CPoint point)
{
    const DWORD dwHeld = GetTickCount() - m_dwDownTick;
    const int nItem = m_nPressedItem;
    UINT msg = UM_LAYOUT_ITEM_CLICKED;
    if (IsDrag(point))
        msg = UM_LAYOUT_ITEM_CLICKMOVED;
    else if (nItem >= 0 && dwHeld >= HOLD_MS)
        msg = UM_LAYOUT_ITEM_HOLDPRESSED;
    if (m_bMovable && nItem >= 0)
        SetCrossCursor(false);
    // Reset before notifying: the handler may run a modal dialog or delete us.
    m_dwDownTick = 0;
    m_nGrabbedMark = -1;
    m_nPressedItem = -1;
    NotifyParent(msg, nItem);
}

void CVeskLayout::OnRButtonDown(UINT, CPoint point)
{
    const int nItem = TestSelectedItem(ToLayout(point));
    if (nItem >= 0)
        NotifyParent(UM_LAYOUT_ITEM_RCLICKED, nItem);
}

void CVeskLayout::NotifyParent(UINT msg, int nIndex)
{
    if (CWnd *pParent = GetParent())
        pParent->SendMessage(msg, static_cast<WPARAM>(GetDlgCtrlID()), static_cast<LPARAM>(nIndex));
}

void CVeskLayout::StartClickFlash()
{
    // A second click inside the flash must not save the flash colour as the back colour.
    if (!m_bFlashing)
        m_crSavedBack = m_crBack;
    m_bFlashing = TRUE;
    m_crBack = m_crSelected;
    Invalidate();
    SetTimer(GetDlgCtrlID() + FLASH_TIMER_BASE, FLASH_MS);
    if (CWnd *pParent = GetParent())
        pParent->SendMessage(UM_STN_CLICKED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CVeskLayout::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != static_cast<UINT_PTR>(GetDlgCtrlID()) + FLASH_TIMER_BASE) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    KillTimer(nIDEvent);
    m_bFlashing = FALSE;
    m_crBack = m_crSavedBack;
    Invalidate();
}

void CVeskLayout::SetCrossCursor(bool bCross)
{
    if (QWidget *w = GetWidget())
        w->setCursor(bCross ? Qt::CrossCursor : Qt::ArrowCursor);
}
