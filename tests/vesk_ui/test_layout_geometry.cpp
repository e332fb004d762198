// Geometry of the layout widget: what the operator's finger hits and where
// arrows and mark bars land, to the pixel.
#include "layout/layout_geometry.h"
#include "layout/layout_model.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

// Checks the layout's geometry functions against tables of exact pixel results, and the
// CVeskLayoutModel store of items, marks, selection and offset. ItemAt and MarkFrom build records
// at given points. LayoutModelTest adds n items at (10i, 0), each linked to i + 1 and carrying
// &data[i], so removals and lookups can be traced by index and data pointer.
_VeskLayoutItem ItemAt(int x, int y)
{
    _VeskLayoutItem item;
    item.x = x;
    item.y = y;
    return item;
}

_VeskLayoutItem MarkFrom(int x1, int y1, int x2, int y2)
{
    _VeskLayoutItem mark = ItemAt(x1, y1);
    mark.x2 = x2;
    mark.y2 = y2;
    return mark;
}

} // namespace

TEST(LayoutItemRecord, NewRecordHasTheDocumentedDefaults)
{
    const _VeskLayoutItem item;
    EXPECT_EQ(item.x2, 100);
    EXPECT_EQ(item.y2, 20);
    EXPECT_EQ(item.nLink, -1);
    EXPECT_EQ(item.dwMask, 0u);
    EXPECT_EQ(item.szText[0], '\0');
    EXPECT_EQ(item.pData, nullptr);
}

struct ItemHitCase {
    const char *name;
    VeskLayoutPoint offset;
    VeskLayoutPoint press;
    int expected;
};

TEST(LayoutHitItem, TouchRadiusOffsetAndLowerIndexWin)
{
    // Items 0 and 1 ten pixels apart, item 2 alone further right.
    const std::vector<_VeskLayoutItem> items = {ItemAt(100, 100), ItemAt(110, 100), ItemAt(300, 100)};
    // The hit radius is strict: 19 and 6 off gives 361 + 36 = 397, below 400, while 20 off gives
    // exactly 400 and misses. At (105, 100) items 0 and 1 are both 5 away and index 0 wins. The
    // offset is added to stored positions, so item 2 at 300 answers at 330 with offset 30 and at
    // (250, 50) with offset (-50, -50).
    const ItemHitCase cases[] = {
        {"between overlapping items the lower index wins", {0, 0}, {105, 100}, 0},
        {"inside only the second item", {0, 0}, {125, 100}, 1},
        {"19 and 6 pixels off is inside (397 < 400)", {0, 0}, {319, 106}, 2},
        {"exactly 20 pixels off is outside", {0, 0}, {320, 100}, -1},
        {"empty canvas", {0, 0}, {200, 300}, -1},
        {"offset moves the hit area with the drawing", {30, 0}, {330, 100}, 2},
        {"offset: the stored position no longer hits", {30, 0}, {300, 100}, -1},
        {"negative offset", {-50, -50}, {250, 50}, 2},
    };
    for (const ItemHitCase &c : cases)
        EXPECT_EQ(LayoutHitItem(items, c.offset, c.press), c.expected) << c.name;
}

struct MarkHitCase {
    const char *name;
    VeskLayoutPoint press;
    int expectedMark;
    int expectedEnd;
};

TEST(LayoutHitMark, EndsAreGrabbedFivePixelsUpAndLeftOfTheStoredEnd)
{
    // Mark 0 from (100,100) to (200,100); mark 1 starts where mark 0 ends.
    const std::vector<_VeskLayoutItem> marks = {MarkFrom(100, 100, 200, 100), MarkFrom(200, 100, 200, 300)};
    // Each end is tested at (x - 5, y - 5) with the same strict 20-pixel radius; (100, 100) is
    // about 7.07 from (95, 95) and still hits. At (195, 95) mark 0's second end and mark 1's first
    // end coincide, and the lower mark wins.
    const MarkHitCase cases[] = {
        {"first end, at the shifted point", {95, 95}, 0, 0},
        {"first end, 19 pixels right of the shifted point", {114, 95}, 0, 0},
        {"20 pixels right of the shifted point misses", {115, 95}, -1, -1},
        {"the stored end itself is 7 pixels off the shifted point", {100, 100}, 0, 0},
        {"shared end: the lower mark's second end wins", {195, 95}, 0, 1},
        {"second end of mark 1", {195, 295}, 1, 1},
        {"nothing near", {400, 400}, -1, -1},
    };
    for (const MarkHitCase &c : cases) {
        int nEnd = -1;
        EXPECT_EQ(LayoutHitMark(marks, c.press, nEnd), c.expectedMark) << c.name;
        if (c.expectedMark >= 0) {
            EXPECT_EQ(nEnd, c.expectedEnd) << c.name;
        }
    }
}

struct ArrowCase {
    VeskLayoutPoint from;
    VeskLayoutPoint to;
    VeskLayoutPoint corner1;
    VeskLayoutPoint corner2;
};

TEST(LayoutLinkArrow, TipOnTheMidpointPointingAtTheTarget)
{
    // The corners lie 10 back from the tip along the line and 5 to each side: for (0,0) to (100,0)
    // the tip is (50,0) and the corners (40,-5) and (40,5). On the diagonal the offsets are about
    // 7.07 back and 3.54 sideways, truncated to (46,39) and (39,46).
    const ArrowCase cases[] = {
        {{0, 0}, {100, 0}, {40, -5}, {40, 5}},
        {{100, 0}, {0, 0}, {60, 5}, {60, -5}},
        {{0, 0}, {0, 100}, {5, 40}, {-5, 40}},
        {{0, 0}, {100, 100}, {46, 39}, {39, 46}},
        // Integer halving of the midpoint: (0 + 5) / 2 = 2.
        {{0, 0}, {5, 0}, {-8, -5}, {-8, 5}},
    };
    for (const ArrowCase &c : cases) {
        const VeskLayoutArrow arrow = LayoutLinkArrow(c.from, c.to);
        // The midpoint uses integer division, like the function's own halving.
        const VeskLayoutPoint mid{(c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2};
        EXPECT_EQ(arrow.pts[0], mid);
        EXPECT_EQ(arrow.pts[1], c.corner1)
            << c.corner1.x << "," << c.corner1.y << " got " << arrow.pts[1].x << "," << arrow.pts[1].y;
        EXPECT_EQ(arrow.pts[2], c.corner2)
            << c.corner2.x << "," << c.corner2.y << " got " << arrow.pts[2].x << "," << arrow.pts[2].y;
    }
}

struct BarCase {
    const char *name;
    VeskLayoutPoint p1;
    VeskLayoutPoint p2;
    VeskLayoutPoint a;
    VeskLayoutPoint b;
};

TEST(LayoutMarkBar, BarPositionFollowsTheTruncationRules)
{
    // For (-3,0) to (0,0) the midpoint is -3 / 2 = -1, since C++ division truncates toward zero,
    // and the bar runs 16 to either side, from -17 to 15.
    const BarCase cases[] = {
        {"horizontal: 32 long, trunc(sqrt 35) = 5 below", {0, 0}, {100, 0}, {34, 5}, {66, 5}},
        {"horizontal drawn right to left", {100, 0}, {0, 0}, {34, 5}, {66, 5}},
        {"vertical: 5 to the right", {10, 0}, {10, 40}, {15, 4}, {15, 36}},
        {"slope 1", {0, 0}, {100, 100}, {43, 43}, {66, 66}},
        {"negative midpoint halves towards zero", {-3, 0}, {0, 0}, {-17, 5}, {15, 5}},
        {"steep (k = 10) gets the vertical rule", {0, 0}, {10, 100}, {8, 34}, {11, 65}},
        {"steep and falling (k = -10)", {0, 100}, {10, 0}, {11, 34}, {8, 65}},
    };
    for (const BarCase &c : cases) {
        const VeskLayoutBar bar = LayoutMarkBar(c.p1, c.p2);
        EXPECT_EQ(bar.a, c.a) << c.name << ": got " << bar.a.x << "," << bar.a.y;
        EXPECT_EQ(bar.b, c.b) << c.name << ": got " << bar.b.x << "," << bar.b.y;
    }
}

TEST(LayoutMarkBar, EverySlopeKeepsTheBarBesideTheMark)
{
    // Sweep the second end round a circle: whatever the slope, the bar stays
    // near the mark's midpoint instead of landing off the widget.
    for (int deg = 0; deg < 360; ++deg) {
        const double r = deg * 3.14159265358979 / 180.0;
        const VeskLayoutPoint p1{500, 500};
        const VeskLayoutPoint p2{500 + static_cast<int>(std::lround(200 * std::cos(r))),
                                 500 + static_cast<int>(std::lround(200 * std::sin(r)))};
        const VeskLayoutBar bar = LayoutMarkBar(p1, p2);
        const VeskLayoutPoint m{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
        // Each bar end must stay under 40 pixels from the midpoint for every whole degree.
        for (const VeskLayoutPoint &p : {bar.a, bar.b})
            EXPECT_LT(std::hypot(p.x - m.x, p.y - m.y), 40.0) << "angle " << deg;
    }
}

TEST(LayoutLabelOrigin, ShortLabelsStartFurtherIn)
{
    // From the same point, a second argument of 1 or 2 gives (84, 85), and 3 moves the origin 4
    // further left to (80, 85).
    EXPECT_EQ(LayoutLabelOrigin({100, 100}, 2), (VeskLayoutPoint{84, 85}));
    EXPECT_EQ(LayoutLabelOrigin({100, 100}, 1), (VeskLayoutPoint{84, 85}));
    EXPECT_EQ(LayoutLabelOrigin({100, 100}, 3), (VeskLayoutPoint{80, 85}));
}

class LayoutModelTest : public ::testing::Test
{
protected:
    void AddItems(int n)
    {
        for (int i = 0; i < n; ++i) {
            _VeskLayoutItem item = ItemAt(10 * i, 0);
            item.nLink = i + 1;
            model.AddItem(item, &data[i]);
        }
    }
    CVeskLayoutModel model;
    int data[8] = {};
};

TEST_F(LayoutModelTest, AddWritesTheDataIntoTheCallersRecordAndAppends)
{
    _VeskLayoutItem item = ItemAt(1, 2);
    // AddItem takes the record by reference, writes the data pointer into it and returns the new
    // index.
    EXPECT_EQ(model.AddItem(item, &data[0]), 0);
    EXPECT_EQ(item.pData, &data[0]);
    EXPECT_EQ(model.AddItem(item, &data[1]), 1);
    EXPECT_EQ(model.GetItemData(1), &data[1]);
    // Indexes past the end or below zero give a null pointer.
    EXPECT_EQ(model.GetItemData(2), nullptr);
    EXPECT_EQ(model.GetItemData(-1), nullptr);
}

TEST_F(LayoutModelTest, RemovingShiftsRecordsAndKeepsLinksAsStored)
{
    AddItems(5);
    ASSERT_TRUE(model.RemoveItem(2));
    ASSERT_EQ(model.GetItemCount(), 4);
    // The record that linked to 3 now points at the one that used to be 4;
    // the one that linked to 4 points past the end.
    _VeskLayoutItem out;
    ASSERT_TRUE(model.GetItemInfo(1, out));
    // Old record 1 keeps nLink 2; old record 3, now at index 2, keeps nLink 4 and &data[3]. With
    // four records left, index 4 no longer exists, so removing it fails.
    EXPECT_EQ(out.nLink, 2);
    ASSERT_TRUE(model.GetItemInfo(2, out));
    EXPECT_EQ(out.nLink, 4);
    EXPECT_EQ(out.pData, &data[3]);
    EXPECT_FALSE(model.RemoveItem(4));
    EXPECT_FALSE(model.RemoveItem(-1));
}

TEST_F(LayoutModelTest, InvalidIndexesAreRefusedOrIgnored)
{
    AddItems(2);
    _VeskLayoutItem rec = ItemAt(7, 7);
    EXPECT_FALSE(model.GetItemInfo(2, rec));
    EXPECT_FALSE(model.SetItemInfo(-1, rec));
    // Setters with an out-of-range index change nothing and getters give false or 0; the model
    // holds no marks yet, so mark index 0 is refused.
    model.SetItemMask(5, 0xFF);
    model.SetItemColor(5, 0x123456);
    EXPECT_EQ(model.GetItemMask(5), 0u);
    EXPECT_FALSE(model.RemoveMark(0));
    EXPECT_FALSE(model.GetMaskInfo(0, rec));
    EXPECT_EQ(model.GetMarkMask(0), 0u);
}

TEST_F(LayoutModelTest, WholeRecordCopiesIncludeTheCallersData)
{
    AddItems(1);
    _VeskLayoutItem in = ItemAt(5, 6);
    in.pData = &data[7];
    std::strcpy(in.szText, "12");
    // SetItemInfo copies the whole record, pData included, so item 0's data changes from &data[0]
    // to &data[7].
    ASSERT_TRUE(model.SetItemInfo(0, in));
    _VeskLayoutItem out;
    ASSERT_TRUE(model.GetItemInfo(0, out));
    EXPECT_EQ(out.pData, &data[7]);
    EXPECT_STREQ(out.szText, "12");
    EXPECT_EQ(out.x, 5);
}

TEST_F(LayoutModelTest, FindersReturnTheLowestMatchingIndex)
{
    AddItems(3);
    _VeskLayoutItem dup = ItemAt(0, 0);
    // The duplicate at index 3 also carries &data[1], yet both finders answer index 1.
    model.AddItem(dup, &data[1]);
    EXPECT_EQ(model.GetFirstItemByData(&data[1]), 1);
    EXPECT_EQ(model.GetFirstItemByData(&data[6]), -1);
    auto match = [](void *itemData, void *key) { return itemData == key; };
    EXPECT_EQ(model.FindItem(&data[1], match), 1);
    // A null key or a null matcher gives -1.
    EXPECT_EQ(model.FindItem(nullptr, match), -1);
    EXPECT_EQ(model.FindItem(&data[1], nullptr), -1);
}

TEST_F(LayoutModelTest, SelectionMovesTheSelectedBit)
{
    AddItems(3);
    EXPECT_EQ(model.GetCurSel(), -1);
    model.SetCurSel(1);
    // Selecting 2 clears the selected bit on 1; selecting 7, past the end, is ignored and keeps 2.
    model.SetCurSel(2);
    EXPECT_EQ(model.GetItemMask(1) & LAYOUT_MASK_SELECTED, 0u);
    EXPECT_EQ(model.GetItemMask(2) & LAYOUT_MASK_SELECTED, LAYOUT_MASK_SELECTED);
    model.SetCurSel(7);
    EXPECT_EQ(model.GetCurSel(), 2);
    // Clearing all items also resets the selection to -1.
    model.RemoveAllItem();
    EXPECT_EQ(model.GetCurSel(), -1);
    EXPECT_EQ(model.GetItemCount(), 0);
}

TEST_F(LayoutModelTest, MarkHitTestIgnoresTheOffset)
{
    _VeskLayoutItem mark = MarkFrom(100, 100, 200, 100);
    model.AddMark(mark, nullptr);
    model.SetItemCoordinateOffset(30, 0);
    int nEnd = -1;
    // The offset of 30 does not shift marks: (95, 95) still hits the first end, and (125, 95),
    // where a shifted end would be grabbed, misses.
    EXPECT_EQ(model.TestSelectedMark({95, 95}, nEnd), 0);
    EXPECT_EQ(model.TestSelectedMark({125, 95}, nEnd), -1);
    int x = 0, y = 0;
    model.GetItemCoordinateOffset(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 0);
}
