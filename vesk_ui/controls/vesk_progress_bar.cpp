/*
 * Holds a range and a position kept inside it, and paints the filled share as a bar from the left.
 * It also answers the PBM_ messages by calling the same setters.
 */
#include "controls/vesk_progress_bar.h"

#include "window/qt_bridge.h"

#include <QPainter>
#include <algorithm>

void CVeskProgressBar::SetRange32(int nLower, int nUpper)
{
    m_nLower = nLower;
    m_nUpper = nUpper;
    // Bounds may come in either order: a range of (100, 0) still clamps between 0 and 100.
    m_nPos = std::clamp(m_nPos, std::min(nLower, nUpper), std::max(nLower, nUpper));
    Invalidate();
}

int CVeskProgressBar::SetPos(int nPos)
{
    int nOld = m_nPos;
    m_nPos = std::clamp(nPos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    Invalidate();
    return nOld;
}

void CVeskProgressBar::OnStnClick()
{
    NotifyParent(UM_STN_CLICKED, 0);
}

void CVeskProgressBar::OnPaint(QPainter &dc)
{
    FillBack(dc);
    // Equal bounds draw no bar, which also avoids dividing by zero.
    if (m_nUpper == m_nLower)
        return;
    CRect rc;
    GetClientRect(&rc);
    long long span = static_cast<long long>(m_nUpper) - m_nLower;
    // The maths is 64-bit. Width 200, range 0..100 and position 25 give 50 pixels; with range
    // 100..0 the same position gives 150.
    int w = static_cast<int>(rc.Width() * (static_cast<long long>(m_nPos) - m_nLower) / span);
    dc.fillRect(QRect(0, 0, w, rc.Height()), ToQColor(m_crText));
}

LRESULT CVeskProgressBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case PBM_SETPOS:
        return SetPos(static_cast<int>(wParam));
    case PBM_SETRANGE32:
        SetRange32(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case PBM_GETPOS:
        return m_nPos;
    case PBM_SETBARCOLOR: {
        // Returns the previous colour.
        COLORREF old = m_crText;
        SetTextColor(static_cast<COLORREF>(lParam));
        return old;
    }
    case PBM_SETBKCOLOR: {
        COLORREF old = m_crBack;
        SetBackColor(static_cast<COLORREF>(lParam));
        return old;
    }
    default:
        return CVeskStnCtrl::WindowProc(msg, wParam, lParam);
    }
}
