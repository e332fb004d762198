/*
 * Clips a CVeskDialog window to a rounded rectangle. The mask is rebuilt after creation and after
 * every resize, so the corners follow the current client size.
 */
#include "dialog/vesk_round_dialog.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

// The parent argument is dropped and the base dialog is built with no parent.
CVeskRoundDialog::CVeskRoundDialog(CWnd *) : CVeskDialog(nullptr)
{
}

void CVeskRoundDialog::OnCreate()
{
    CVeskDialog::OnCreate();
    CRect rc;
    GetClientRect(&rc);
    ApplyRoundRegion(rc.Width(), rc.Height());
}

void CVeskRoundDialog::OnSize(int cx, int cy)
{
    CVeskDialog::OnSize(cx, cy);
    ApplyRoundRegion(cx, cy);
}

void CVeskRoundDialog::ApplyRoundRegion(int cx, int cy)
{
    QWidget *w = GetWidget();
    // With no widget yet, or a zero or negative size, the current mask is left as it is.
    if (!w || cx <= 0 || cy <= 0)
        return;
    // One pixel larger than the window, corner ellipses of 5 x 5.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, cx + 1, cy + 1), 2.5, 2.5);
    w->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
