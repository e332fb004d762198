/*
 * Draws items from cached discs and label layouts. DrawItem reads the device pixel ratio of the
 * painter's device and drops both caches when it changes. It then copies the cached disc centred
 * on the item and draws the cached label line. Discs are keyed on what PaintLayoutDisc uses;
 * labels are keyed on their text.
 */
#include "layout/layout_sprites.h"

#include "layout/layout_painter.h"

#include <QPaintDevice>
#include <QPainter>

namespace
{

// The disc box plus a pixel for the anti-aliased edge.
constexpr int DISC_HALF = LAYOUT_ITEM_RADIUS + 1;
// Enough for every label a node gets; beyond it the cache starts again.
constexpr qsizetype MAX_LABELS = 4096;

quint64 DiscKey(const _VeskLayoutItem &item)
{
    // Types other than 1 and 2 draw the same disc, so they share type 0 in the key. Example:
    // colour 0x0000FF with the alert bit and type 2 gives 0xFF00 | 0x10 | 2 = 0xFF12.
    const quint64 nType = (item.nType == 1 || item.nType == 2) ? static_cast<quint64>(item.nType) : 0;
    const quint64 nAlert = (item.dwMask & LAYOUT_MASK_ALERT) ? 1 : 0;
    return (static_cast<quint64>(item.crColor & 0xFFFFFFu) << 8) | (nAlert << 4) | nType;
}

QImage Canvas(int w, int h, qreal dpr)
{
    // The image has w*dpr physical pixels but is painted in logical units, so at dpr 1.5 a
    // 44-pixel canvas is 66 pixels wide. The transparent fill keeps the corners around the disc
    // clear.
    QImage img(qRound(w * dpr), qRound(h * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    return img;
}

} // namespace

void CVeskLayoutSprites::ForgetIfOtherScale(qreal dpr)
{
    if (dpr == m_dpr)
        return;
    m_discs.clear();
    m_labels.clear();
    m_dpr = dpr;
}

const QImage &CVeskLayoutSprites::Disc(const _VeskLayoutItem &item, qreal dpr)
{
    const quint64 key = DiscKey(item);
    auto it = m_discs.find(key);
    if (it != m_discs.end())
        return *it;
    QImage img = Canvas(2 * DISC_HALF, 2 * DISC_HALF, dpr);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing);
    PaintLayoutDisc(p, item, {DISC_HALF, DISC_HALF});
    p.end();
    return *m_discs.insert(key, std::move(img));
}

const QStaticText &CVeskLayoutSprites::Label(const QString &strText)
{
    auto it = m_labels.find(strText);
    if (it != m_labels.end())
        return *it;
    // At the limit, the whole label cache is dropped before the new entry is added.
    if (m_labels.size() >= MAX_LABELS)
        m_labels.clear();
    return *m_labels.insert(strText, LayoutLabelLine(strText));
}

void CVeskLayoutSprites::DrawItem(QPainter &painter, const _VeskLayoutItem &item, VeskLayoutPoint ptCentre)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    ForgetIfOtherScale(dpr);
    painter.drawImage(QPoint(ptCentre.x - DISC_HALF, ptCentre.y - DISC_HALF), Disc(item, dpr));
    const QString strText = LayoutLabelText(item);
    if (strText.isEmpty())
        return;
    const VeskLayoutPoint o = LayoutLabelOrigin(ptCentre, static_cast<int>(strText.size()));
    PaintLayoutLabelLine(painter, Label(strText), o);
}
