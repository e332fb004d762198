/*
 * Draws the layout scene with a QPainter. PaintLayoutShapes paints the link lines first, then each
 * item's disc and label, drawn directly or through the sprite cache, with its mask rings, and then
 * the marks, so later layers cover earlier ones. Positions come from LayoutDrawn, applied to
 * record coordinates and the pan offset. The sprite cache shares the disc, label-line and colour
 * helpers, so its copies match direct drawing.
 */
#include "layout/layout_painter.h"

#include "layout/layout_sprites.h"
#include "window/qt_bridge.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QStaticText>
#include <QTextLayout>
#include <cstring>

namespace
{

const QColor OUTER_TOP(0x80, 0x5A, 0x00);
const QColor INNER_BOTTOM(0x80, 0x80, 0x00);
const QColor LABEL_COLOR(0xC8, 0xC8, 0xC8);
// The ring that shows the alert and type colours.
constexpr double RING = 42 * 0.0625;

QPoint Pt(VeskLayoutPoint p)
{
    return {p.x, p.y};
}

// A link is drawn only when nLink indexes an existing item. An nLink of -1, or one past the end
// after removals, draws nothing.
bool ValidLink(const std::vector<_VeskLayoutItem> &vItems, int nLink)
{
    return nLink >= 0 && static_cast<size_t>(nLink) < vItems.size();
}

// Qt angles run counter-clockwise; the sectors are given clockwise from +x.
void FillSector(QPainter &painter, const QRectF &box, int nStart, int nSweep, const QColor &color)
{
    // Qt measures angles in sixteenths of a degree and counts them counter-clockwise. Negating
    // both values makes the sweep clockwise, so start 0 with sweep 180 fills the lower half, and
    // start 180 with sweep 90 fills the upper-left quarter.
    painter.setBrush(color);
    painter.drawPie(box, -nStart * 16, -nSweep * 16);
}

QString LabelText(const _VeskLayoutItem &item)
{
    // strnlen stops at the end of the array, so a label that fills szText with no terminating zero
    // is still read only within the record.
    return QString::fromUtf8(item.szText, static_cast<qsizetype>(strnlen(item.szText, sizeof(item.szText))));
}

} // namespace

QString LayoutLabelText(const _VeskLayoutItem &item)
{
    return LabelText(item);
}

QStaticText LayoutLabelLine(const QString &strText)
{
    // Word-wrapped in the 100-pixel box, of which only the first line shows.
    // It is drawn whole: the font's line is taller than the 24-pixel box, and
    // cutting it there would only clip descenders.
    QTextLayout layout(strText, LayoutLabelFont());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Only the first line is created, at the label box width, and its range is cut from the
    // string. If no valid line results, the static text is empty.
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(LAYOUT_LABEL_W);
    layout.endLayout();
    QStaticText text(line.isValid() ? strText.mid(line.textStart(), line.textLength()) : QString());
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Preparing with the label font and no transform lays the glyphs out now, so later draws reuse
    // that layout.
    text.prepare(QTransform(), LayoutLabelFont());
    return text;
}

void PaintLayoutLabelLine(QPainter &painter, const QStaticText &text, VeskLayoutPoint ptBox)
{
    painter.setFont(LayoutLabelFont());
    painter.setPen(LABEL_COLOR);
    painter.drawStaticText(QPoint(ptBox.x, ptBox.y), text);
}

QColor LayoutColor(COLORREF cr)
{
    // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(cr & 0xFF, (cr >> 8) & 0xFF, (cr >> 16) & 0xFF);
}

QColor LayoutMarkColor(int nType)
{
    switch (nType) {
    case 1:
        return QColor(0, 0, 255);
    case 2:
        return QColor(0, 255, 0);
    case 3:
        return QColor(255, 255, 0);
    default:
        return QColor(128, 128, 128);
    }
}

const QFont &LayoutLabelFont()
{
    // The font is built once, on the first call, and every caller shares it, so the family lookup
    // runs a single time.
    static const QFont font = [] {
        QFont f(QString::fromLatin1(VeskDefaultFontFamily()));
        f.setStyleHint(QFont::SansSerif);
        f.setPointSize(14);
        f.setWeight(QFont::Normal);
        return f;
    }();
    return font;
}

void PaintLayoutLinks(QPainter &painter, const std::vector<_VeskLayoutItem> &vItems, VeskLayoutPoint ptOffset)
{
    // A cosmetic pen draws the same 1-pixel line on the fast path.
    QPen pen(Qt::white, 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const _VeskLayoutItem &item : vItems) {
        if (!ValidLink(vItems, item.nLink))
            continue;
        const VeskLayoutPoint a = LayoutDrawn(item.x, item.y, ptOffset);
        const _VeskLayoutItem &target = vItems[item.nLink];
        const VeskLayoutPoint b = LayoutDrawn(target.x, target.y, ptOffset);
        painter.drawLine(Pt(a), Pt(b));
        const VeskLayoutArrow arrow = LayoutLinkArrow(a, b);
        const QPoint corners[3] = {Pt(arrow.pts[0]), Pt(arrow.pts[1]), Pt(arrow.pts[2])};
        // No brush is set, so the arrowhead from LayoutLinkArrow is drawn as an outline only.
        painter.drawPolygon(corners, 3);
    }
}

void PaintLayoutItem(QPainter &painter, const _VeskLayoutItem &item, VeskLayoutPoint ptCentre)
{
    PaintLayoutDisc(painter, item, ptCentre);
    const QString strText = LabelText(item);
    // The label origin depends on the text length in UTF-16 units. An empty label draws nothing.
    if (!strText.isEmpty())
        PaintLayoutLabelLine(painter, LayoutLabelLine(strText),
                             LayoutLabelOrigin(ptCentre, static_cast<int>(strText.size())));
}

void PaintLayoutDisc(QPainter &painter, const _VeskLayoutItem &item, VeskLayoutPoint ptCentre)
{
    const QRectF box(ptCentre.x - LAYOUT_ITEM_RADIUS, ptCentre.y - LAYOUT_ITEM_RADIUS, 2 * LAYOUT_ITEM_RADIUS,
                     2 * LAYOUT_ITEM_RADIUS);
    const QColor main = LayoutColor(item.crColor);
    QLinearGradient gradient(0, box.top(), 0, box.bottom());
    // One gradient runs from the top of the box to the bottom. Its stops are replaced for the
    // inner disc, and with no pen the discs have no outline.
    painter.setPen(Qt::NoPen);

    gradient.setStops({{0.0, OUTER_TOP}, {1.0, main}});
    painter.setBrush(gradient);
    painter.drawEllipse(box);
    // The sectors are drawn over the outer disc and under the inner one, so only their part in the
    // ring band stays visible.
    if (item.dwMask & LAYOUT_MASK_ALERT)
        FillSector(painter, box, 0, 180, QColor(255, 0, 0));
    if (item.nType == 1)
        FillSector(painter, box, 180, 90, QColor(0, 255, 0));
    else if (item.nType == 2)
        FillSector(painter, box, 180, 90, QColor(255, 255, 0));

    gradient.setStops({{0.0, main}, {1.0, INNER_BOTTOM}});
    painter.setBrush(gradient);
    // This disc is inset by RING on every side, so it covers the centre and leaves the coloured
    // ring showing.
    painter.drawEllipse(box.adjusted(RING, RING, -RING, -RING));
}

void PaintLayoutMark(QPainter &painter, const _VeskLayoutItem &mark, VeskLayoutPoint ptOffset)
{
    const QColor color = LayoutMarkColor(mark.nType);
    const VeskLayoutPoint p1 = LayoutDrawn(mark.x, mark.y, ptOffset);
    const VeskLayoutPoint p2 = LayoutDrawn(mark.x2, mark.y2, ptOffset);
    painter.setBrush(Qt::NoBrush);
    // The order is the 3-pixel line, then the 12-pixel cross bar from LayoutMarkBar, then 10-pixel
    // dots at both ends. The dots come last so they cover the line ends.
    painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(Pt(p1), Pt(p2));
    const VeskLayoutBar bar = LayoutMarkBar(p1, p2);
    painter.setPen(QPen(color, 12, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(Pt(bar.a), Pt(bar.b));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRect(p1.x - 5, p1.y - 5, 10, 10));
    painter.drawEllipse(QRect(p2.x - 5, p2.y - 5, 10, 10));
}

void PaintLayoutRings(QPainter &painter, const _VeskLayoutItem &item, VeskLayoutPoint ptCentre)
{
    const auto Ring = [&](int nRadius, const QColor &color, int nWidth) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, nWidth));
        painter.drawEllipse(QPoint(ptCentre.x, ptCentre.y), nRadius, nRadius);
    };
    if (item.dwMask & LAYOUT_MASK_OUTLINE)
        Ring(LAYOUT_ITEM_RADIUS + 5, QColor(255, 0, 0), 4);
    // The white 3-pixel ring is drawn over the black 6-pixel ring at the same radius, which leaves
    // a white ring with black edges.
    if (item.dwMask & LAYOUT_MASK_FOCUS) {
        Ring(LAYOUT_ITEM_RADIUS + 11, QColor(0, 0, 0), 6);
        Ring(LAYOUT_ITEM_RADIUS + 11, QColor(255, 255, 255), 3);
    }
}

void PaintLayoutShapes(QPainter &painter, const VeskLayoutScene &scene)
{
    // save and restore leave the caller's pen, brush and render hints as they were.
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (scene.bDrawLinks)
        PaintLayoutLinks(painter, scene.vItems, scene.ptOffset);
    for (const _VeskLayoutItem &item : scene.vItems) {
        const VeskLayoutPoint c = LayoutDrawn(item.x, item.y, scene.ptOffset);
        // Rings are drawn after either path because the sprite cache keys discs without the
        // outline and focus bits.
        if (scene.pSprites)
            scene.pSprites->DrawItem(painter, item, c);
        else
            PaintLayoutItem(painter, item, c);
        PaintLayoutRings(painter, item, c);
    }
    if (scene.bDrawMarks)
        for (const _VeskLayoutItem &mark : scene.vMarks)
            PaintLayoutMark(painter, mark, scene.ptOffset);
    painter.restore();
}
