/*
 * Shared behaviour of the static-like controls: the colour setters repaint, a click while enabled
 * flashes the selected colour and notifies the parent, and a one-shot timer puts the back colour
 * back.
 */
#include "controls/stn_ctrl.h"

#include "dialog/font_rule.h"
#include "window/qt_bridge.h"

#include <QPainter>

void CVeskStnCtrl::SetTextColor(COLORREF cr)
{
    m_crText = cr;
    Invalidate();
}

void CVeskStnCtrl::SetBackColor(COLORREF cr)
{
    m_crBack = cr;
    Invalidate();
}

void CVeskStnCtrl::SetFontSize(int nFontSize)
{
    VeskApplyFontSize(*this, nFontSize, IsFontItalicWhenNew());
}

void CVeskStnCtrl::OnLButtonDown(UINT, CPoint)
{
    if (m_bEnableStnClick)
        OnStnClick();
}

// A quick second tap is a click of its own on a touch screen.
void CVeskStnCtrl::OnLButtonDblClk(UINT, CPoint)
{
    if (m_bEnableStnClick)
        OnStnClick();
}

void CVeskStnCtrl::OnStnClick()
{
    // The back colour is saved only when no flash is running, so a second tap within 200 ms does
    // not store the selected colour as the back.
    if (!m_bFlashing) {
        m_crSavedBack = m_crBack;
        m_bFlashing = TRUE;
    }
    m_crBack = m_crSelected;
    UpdateWindow();
    // The timer id is the control id plus 9000, which keeps each control's flash timer apart from
    // the others.
    SetTimer(FlashTimerId(), 200);
    NotifyParent(UM_STN_CLICKED, 0);
}

void CVeskStnCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != FlashTimerId())
        return;
    KillTimer(nIDEvent);
    if (m_bFlashing) {
        m_crBack = m_crSavedBack;
        m_bFlashing = FALSE;
        Invalidate();
    }
}

void CVeskStnCtrl::FillBack(QPainter &dc)
{
    if (m_crBack == VESK_TRANSPARENT)
        return;
    CRect rc;
    GetClientRect(&rc);
    dc.fillRect(ToQRect(rc), ToQColor(m_crBack));
}

void CVeskStnCtrl::NotifyParent(UINT msg, LPARAM lParam)
{
    // The message is sent, not posted, so the dialog reacts before the click handler returns.
    if (CWnd *pParent = GetParent())
        pParent->SendMessage(msg, static_cast<WPARAM>(GetDlgCtrlID()), lParam);
}
