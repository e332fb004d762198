#include "controls/vesk_static.h"

#include "window/qt_bridge.h"

#include <QPainter>
#include <QTextOption>

void CVeskStatic::OnPaint(QPainter &dc)
{
    FillBack(dc);
    CRect rc;
    GetClientRect(&rc);
    dc.setPen(ToQColor(m_crText));
    // A left-aligned static wraps its text at word breaks. A text of one
    // line that fits sits in the vertical middle, as a button's label does;
    // texts of several lines keep to the top, where screens place their
    // lines with line breaks.
    const QString text = ToQString(GetWindowText());
    const QRectF box = ToQRect(rc);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    // Tab stops every eight average characters, as Windows expands them.
    option.setTabStopDistance(8.0 * dc.fontMetrics().averageCharWidth());
    const QRectF needed = dc.boundingRect(box, text, option);
    if (!text.contains(QLatin1Char('\n')) && needed.height() <= dc.fontMetrics().height() + 1)
        option.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dc.drawText(box, text, option);
}
