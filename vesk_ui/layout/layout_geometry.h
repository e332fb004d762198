// The layout widget's geometry: hit tests, the link arrow, the mark bar and
// the label position. Plain integer arithmetic so that the paint and the
// mouse code agree to the pixel.
#pragma once

#include "layout/layout_item.h"

#include <string_view>
#include <vector>

struct VeskLayoutPoint {
    int x = 0;
    int y = 0;
    bool operator==(const VeskLayoutPoint &) const = default;
};

// Radius of an item's disc box and the squared touch radius of items and mark ends.
constexpr int LAYOUT_ITEM_RADIUS = 21;
constexpr long long LAYOUT_HIT_RADIUS_SQ = 400;

// First item (lowest index) whose drawn centre lies closer than 20 pixels to
// the point; -1 if none.
int LayoutHitItem(const std::vector<_VeskLayoutItem> &vItems, VeskLayoutPoint ptOffset, VeskLayoutPoint pt);

// First mark end within 20 pixels of the point, tested 5 pixels up and left of
// the stored end and without the offset (so grabbing matches the stored,
// not the drawn, position). Sets nEnd to 0 or 1; -1 if none.
int LayoutHitMark(const std::vector<_VeskLayoutItem> &vMarks, VeskLayoutPoint pt, int &nEnd);

// The open direction triangle of a link from ptFrom to ptTo: its tip on the
// midpoint, the two other corners back towards ptFrom.
struct VeskLayoutArrow {
    VeskLayoutPoint pts[3];
};
VeskLayoutArrow LayoutLinkArrow(VeskLayoutPoint ptFrom, VeskLayoutPoint ptTo);

// The 32-pixel bar drawn beside a mark from p1 to p2 (drawn coordinates).
struct VeskLayoutBar {
    VeskLayoutPoint a;
    VeskLayoutPoint b;
};
VeskLayoutBar LayoutMarkBar(VeskLayoutPoint p1, VeskLayoutPoint p2);

// Top-left of the label box of an item drawn at ptCentre: short labels (one or
// two characters) start further in so that they look centred.
VeskLayoutPoint LayoutLabelOrigin(VeskLayoutPoint ptCentre, int nChars);

// An item's drawn centre: stored point plus the pan offset.
inline VeskLayoutPoint LayoutDrawn(int x, int y, VeskLayoutPoint ptOffset)
{
    return {x + ptOffset.x, y + ptOffset.y};
}
