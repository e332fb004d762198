/*
 * Paints and drives the flat button. While pressed or flashing it draws the pressed colour. A
 * release inside the button starts a 200 ms flash and sends WM_COMMAND to the parent, and the
 * flash timer clears the pressed look.
 */
#include "controls/vesk_button.h"

#include "controls/picture.h"
#include "window/qt_bridge.h"

#include <QPainter>
#include <QWidget>

void CVeskButton::SetImage(const char *path)
{
    m_image = VeskLoadPicture(path);
    Invalidate();
}

void CVeskButton::SetColors(COLORREF crText, COLORREF crBack, COLORREF crPressed)
{
    m_crText = crText;
    m_crBack = crBack;
    m_crPressed = crPressed;
    Invalidate();
}

void CVeskButton::SetTooltipText(const std::string &text)
{
    if (GetWidget())
        GetWidget()->setToolTip(ToQString(text));
}

void CVeskButton::OnPaint(QPainter &dc)
{
    CRect rc;
    GetClientRect(&rc);
    dc.fillRect(ToQRect(rc), ToQColor(IsPressed() ? m_crPressed : m_crBack));
    int nTextLeft = 0;
    if (!m_image.isNull()) {
        // The picture is fitted into a square as tall as the button at its left edge, and the text
        // is centred in the width that remains.
        int side = rc.Height();
        QImage icon = m_image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        dc.drawImage((side - icon.width()) / 2, (side - icon.height()) / 2, icon);
        nTextLeft = side;
    }
    dc.setPen(ToQColor(m_crText));
    dc.drawText(QRect(nTextLeft, 0, rc.Width() - nTextLeft, rc.Height()), Qt::AlignCenter, ToQString(GetWindowText()));
}

void CVeskButton::OnLButtonDown(UINT, CPoint)
{
    m_bPressed = TRUE;
    UpdateWindow();
}

void CVeskButton::OnLButtonUp(UINT, CPoint point)
{
    // A release without a press on this button is ignored.
    if (!m_bPressed)
        return;
    m_bPressed = FALSE;
    CRect rc;
    GetClientRect(&rc);
    // A release outside the button cancels the press without sending a command.
    if (!rc.PtInRect(point)) {
        Invalidate();
        return;
    }
    // The flash keeps IsPressed true, so the pressed colour stays for the 200 ms after the
    // release.
    m_bFlashing = TRUE;
    UpdateWindow();
    SetTimer(FlashTimerId(), 200);
    // The high word of wParam stays zero, which is BN_CLICKED, and lParam carries the button's
    // handle.
    if (CWnd *pParent = GetParent())
        pParent->SendMessage(WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID() & 0xFFFF),
                             static_cast<LPARAM>(HandleToLong(GetSafeHwnd())));
}

void CVeskButton::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != FlashTimerId())
        return;
    KillTimer(nIDEvent);
    m_bFlashing = FALSE;
    Invalidate();
}
