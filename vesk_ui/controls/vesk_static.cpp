#include "controls/vesk_static.h"

#include "window/qt_bridge.h"

#include <QPainter>

void CVeskStatic::OnPaint(QPainter &dc)
{
    FillBack(dc);
    CRect rc;
    GetClientRect(&rc);
    dc.setPen(ToQColor(m_crText));
    // A left-aligned static wraps its text at word breaks.
    dc.drawText(ToQRect(rc), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ToQString(GetWindowText()));
}
