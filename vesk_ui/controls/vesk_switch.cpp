/*
 * Holds two pictures and a checked state; painting draws the picture for the current state, fitted
 * into the client area.
 */
#include "controls/vesk_switch.h"

#include "controls/picture.h"

#include <QPainter>

void CVeskSwitch::SetImage(const char *off, const char *on)
{
    m_off = VeskLoadPicture(off);
    m_on = VeskLoadPicture(on);
    Invalidate();
}

void CVeskSwitch::SetCheck(BOOL bChecked, BOOL bRepaint)
{
    m_bChecked = bChecked ? TRUE : FALSE;
    if (bRepaint)
        Invalidate();
}

void CVeskSwitch::OnStnClick()
{
    // Toggled before the repaint and the notification, so both see the new state.
    m_bChecked = !m_bChecked;
    UpdateWindow();
    NotifyParent(UM_STN_CLICKED, m_bChecked ? 1 : 0);
}

void CVeskSwitch::OnPaint(QPainter &dc)
{
    FillBack(dc);
    CRect rc;
    GetClientRect(&rc);
    VeskDrawFitted(dc, m_bChecked ? m_on : m_off, rc.Width(), rc.Height());
}
