/*
 * Hit tests and drawing shapes for the layout widget, using the same integer truncation as the
 * paint code. Items are tested at their drawn centre (stored point plus offset), while marks are
 * tested at their stored ends shifted 5 pixels up and left. The link arrow is placed at the
 * midpoint of a link. A mark bar is a 32-pixel segment parallel to the mark, with a separate
 * branch for vertical and steep marks.
 */
#include "layout/layout_geometry.h"

#include <cmath>

namespace
{

// The squares are done in long long so that large coordinate differences cannot overflow int.
long long DistSq(long long dx, long long dy)
{
    return dx * dx + dy * dy;
}

bool NearEnd(int nEndX, int nEndY, VeskLayoutPoint pt)
{
    // The hit is strict: end (100,100) with touch (95,95) gives distance 0 and hits, while touch
    // (115,95) gives dx -20, squared 400, which is not below 400 and misses.
    return DistSq(static_cast<long long>(nEndX) - 5 - pt.x, static_cast<long long>(nEndY) - 5 - pt.y) <
           LAYOUT_HIT_RADIUS_SQ;
}

int Trunc(double v)
{
    // Truncates toward zero, so -2.7 becomes -2; the bar ends depend on this.
    return static_cast<int>(v);
}

// A bar of a steep mark would need the square root of a negative number for
// its side offset, and stepping along x would multiply each truncation by the
// slope. Such marks get the bar of a vertical mark instead: 32 long along the
// mark, stepped along y, 5 pixels to the right of it.
constexpr double STEEP_SLOPE_SQ = 35.0;

VeskLayoutBar SteepMarkBar(VeskLayoutPoint m, double k)
{
    // h is the vertical half-extent of a 16-pixel half-length along the mark. For m (0,0) and k
    // 10, h is about 15.92, ay -15, by 15, x -1.5 and 1.5 truncated to -1 and 1, so the bar runs
    // from (4,-15) to (6,15).
    const double h = 16.0 * std::fabs(k) / std::sqrt(k * k + 1.0);
    const int ay = Trunc(m.y - h);
    const int by = Trunc(m.y + h);
    return {{Trunc((ay - m.y) / k + m.x) + 5, ay}, {Trunc((by - m.y) / k + m.x) + 5, by}};
}

} // namespace

// Items are scanned in index order, so where discs overlap the lower index wins.
int LayoutHitItem(const std::vector<_VeskLayoutItem> &vItems, VeskLayoutPoint ptOffset, VeskLayoutPoint pt)
{
    for (size_t i = 0; i < vItems.size(); ++i) {
        const VeskLayoutPoint c = LayoutDrawn(vItems[i].x, vItems[i].y, ptOffset);
        if (DistSq(static_cast<long long>(c.x) - pt.x, static_cast<long long>(c.y) - pt.y) < LAYOUT_HIT_RADIUS_SQ)
            return static_cast<int>(i);
    }
    return -1;
}

int LayoutHitMark(const std::vector<_VeskLayoutItem> &vMarks, VeskLayoutPoint pt, int &nEnd)
{
    // Each mark's first end is tested before its second, and earlier marks win over later ones.
    for (size_t i = 0; i < vMarks.size(); ++i) {
        if (NearEnd(vMarks[i].x, vMarks[i].y, pt)) {
            nEnd = 0;
            return static_cast<int>(i);
        }
        if (NearEnd(vMarks[i].x2, vMarks[i].y2, pt)) {
            nEnd = 1;
            return static_cast<int>(i);
        }
    }
    return -1;
}

VeskLayoutArrow LayoutLinkArrow(VeskLayoutPoint ptFrom, VeskLayoutPoint ptTo)
{
    const VeskLayoutPoint m{(ptFrom.x + ptTo.x) / 2, (ptFrom.y + ptTo.y) / 2};
    // The angle points from the midpoint back to ptFrom. For a link from (0,0) to (40,0), m is
    // (20,0) and the angle is pi, giving corners (10,-5) and (10,5).
    const double a = std::atan2(ptFrom.y - m.y, ptFrom.x - m.x);
    const double c = std::cos(a);
    const double s = std::sin(a);
    auto corner = [&](double dx, double dy) {
        return VeskLayoutPoint{m.x + static_cast<int>(std::lround(dx)), m.y + static_cast<int>(std::lround(dy))};
    };
    return {{m, corner(10 * c - 5 * s, 10 * s + 5 * c), corner(10 * c + 5 * s, 10 * s - 5 * c)}};
}

VeskLayoutBar LayoutMarkBar(VeskLayoutPoint p1, VeskLayoutPoint p2)
{
    const VeskLayoutPoint m{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    // A vertical mark would divide by zero below, so it takes the fixed bar.
    if (p1.x == p2.x)
        return {{m.x + 5, m.y - 16}, {m.x + 5, m.y + 16}};
    const double k = static_cast<double>(p2.y - p1.y) / static_cast<double>(p2.x - p1.x);
    if (k * k > STEEP_SLOPE_SQ)
        return SteepMarkBar(m, k);
    // h is the x half-extent of 16 pixels along the mark. For k 0 and m (50,20), ax is 34 and bx
    // is 66, both with y 20.
    const double h = std::sqrt(256.0 / (k * k + 1.0));
    const int ax = Trunc(m.x - h);
    const int ay = Trunc((ax - m.x) * k + m.y);
    const int bx = Trunc(m.x + h);
    const int by = Trunc((bx - m.x) * k + m.y);
    // k*k is at most 35 here, so the root exists. For k 0, s is about 5.916, giving offsets (0,5),
    // so the bar above becomes (34,25)-(66,25).
    const double s = std::sqrt(STEEP_SLOPE_SQ - k * k);
    return {{ax + Trunc(s * k), ay + Trunc(s)}, {bx + Trunc(s * k), by + Trunc(s)}};
}

VeskLayoutPoint LayoutLabelOrigin(VeskLayoutPoint ptCentre, int nChars)
{
    // A one- or two-character label is inset 5 pixels; longer labels are inset 1.
    const int nInset = nChars <= 2 ? 5 : 1;
    return {ptCentre.x - LAYOUT_ITEM_RADIUS + nInset, ptCentre.y - LAYOUT_ITEM_RADIUS + 6};
}
