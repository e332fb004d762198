// Cached item discs and label layouts. A disc depends only on its colour,
// alert bit and type, so it is drawn once and then copied (items sit on whole
// pixels, so the copies match direct drawing); a label's line is laid out
// once per text. 500 nodes then paint within a frame.
#pragma once

#include "layout/layout_geometry.h"
#include "layout/layout_item.h"

#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QString>

class QPainter;

class CVeskLayoutSprites
{
public:
    void DrawItem(QPainter &painter, const _VeskLayoutItem &item, VeskLayoutPoint ptCentre);

private:
    const QImage &Disc(const _VeskLayoutItem &item, qreal dpr);
    const QStaticText &Label(const QString &strText);
    void ForgetIfOtherScale(qreal dpr);

    QHash<quint64, QImage> m_discs;
    QHash<QString, QStaticText> m_labels;
    qreal m_dpr = 0;
};
