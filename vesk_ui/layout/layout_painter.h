// Drawing of the layout widget's link lines, items and marks with a QPainter.
// Colours and sizes are the operator's: a node disc is 42 pixels across with a
// 2.625-pixel ring that shows the alert and type colours.
#pragma once

#include "layout/layout_geometry.h"
#include "layout/layout_item.h"

#include <vector>

class CVeskLayoutSprites;
class QColor;
class QFont;
class QPainter;
class QStaticText;
class QString;

// The label box: only its first line shows.
constexpr int LAYOUT_LABEL_W = 100;
constexpr int LAYOUT_LABEL_H = 24;

// What one paint of the shapes needs.
struct VeskLayoutScene {
    const std::vector<_VeskLayoutItem> &vItems;
    const std::vector<_VeskLayoutItem> &vMarks;
    VeskLayoutPoint ptOffset;
    bool bDrawLinks = false;
    bool bDrawMarks = false;
    // Items drawn from cached pictures when set; the result is the same.
    CVeskLayoutSprites *pSprites = nullptr;
};

// Link lines, then items, then (when enabled) marks, anti-aliased.
void PaintLayoutShapes(QPainter &painter, const VeskLayoutScene &scene);

void PaintLayoutLinks(QPainter &painter, const std::vector<_VeskLayoutItem> &vItems, VeskLayoutPoint ptOffset);
// Disc and label of one item.
void PaintLayoutItem(QPainter &painter, const _VeskLayoutItem &item, VeskLayoutPoint ptCentre);
// The disc alone: gradients, alert half, type quarter.
void PaintLayoutDisc(QPainter &painter, const _VeskLayoutItem &item, VeskLayoutPoint ptCentre);
// The red outline and the focus ring of an item's mask, around its disc.
void PaintLayoutRings(QPainter &painter, const _VeskLayoutItem &item, VeskLayoutPoint ptCentre);
// The shown line of a label, laid out once.
QStaticText LayoutLabelLine(const QString &strText);
// Draws a label line in its box with top-left ptBox.
void PaintLayoutLabelLine(QPainter &painter, const QStaticText &text, VeskLayoutPoint ptBox);
// The label as text: the record's bytes read as UTF-8.
QString LayoutLabelText(const _VeskLayoutItem &item);
void PaintLayoutMark(QPainter &painter, const _VeskLayoutItem &mark, VeskLayoutPoint ptOffset);

// A COLORREF (0x00BBGGRR) as an opaque colour; the high byte is ignored.
QColor LayoutColor(COLORREF cr);
// Marks take their colour from their type; unknown types draw grey.
QColor LayoutMarkColor(int nType);
// The label font: the CJK sans-serif family at 14 points.
const QFont &LayoutLabelFont();
