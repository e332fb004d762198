// What the layout widget shows, checked on the pixels of grab(): disc
// gradients, alert half, type quarter, labels, link arrows, marks and bars,
// the pan offset and the background picture.
#include "layout/layout_painter.h"
#include "layout/layout_sprites.h"
#include "temp_dir.h"
#include "test_layout_fixture.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

struct Rgb {
    int r, g, b;
};

Rgb At(const QImage &img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return {qRed(c), qGreen(c), qBlue(c)};
}

Rgb Mix(Rgb a, Rgb b, double t)
{
    return {static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
            static_cast<int>(a.b + (b.b - a.b) * t)};
}

::testing::AssertionResult Near(Rgb got, Rgb want, int tol = 6)
{
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r
                                         << "," << want.g << "," << want.b << ")";
}

bool IsLit(Rgb c)
{
    return c.r + c.g + c.b > 150;
}

const Rgb RED{255, 0, 0};
const Rgb GREEN{0, 255, 0};
const Rgb YELLOW{255, 255, 0};
const Rgb BLUE{0, 0, 255};
const Rgb BLACK{0, 0, 0};
const Rgb OUTER_TOP{0x80, 0x5A, 0x00};
const Rgb INNER_BOTTOM{0x80, 0x80, 0x00};

// Pixels inside the 2.625-pixel ring of a disc centred on (100, 100), by direction.
constexpr int RING_DOWN_X = 100, RING_DOWN_Y = 119;   // lower half
constexpr int RING_UPLEFT_X = 81, RING_UPLEFT_Y = 93; // upper-left quarter, 20 degrees above the left
constexpr int RING_UPRIGHT_X = 118, RING_UPRIGHT_Y = 93;

} // namespace

struct RingCase {
    const char *name;
    DWORD dwMask;
    int nType;
    bool bRedBelow;
    const Rgb *pUpperLeft; // null: the outer gradient shows
};

TEST_F(LayoutWidgetTest, RingShowsAlertHalfAndTypeQuarter)
{
    const RingCase cases[] = {
        {"plain", 0, 0, false, nullptr},
        {"alert", LAYOUT_MASK_ALERT, 0, true, nullptr},
        {"door-passing type", 0, 1, false, &GREEN},
        {"stairs type with alert", LAYOUT_MASK_ALERT, 2, true, &YELLOW},
        {"selection bit is not drawn", LAYOUT_MASK_SELECTED, 7, false, nullptr},
    };
    const Rgb main = BLUE;
    for (const RingCase &c : cases) {
        layout.RemoveAllItem();
        AddItem(100, 100, RGB(0, 0, 255));
        layout.SetItemMask(0, c.dwMask);
        _VeskLayoutItem item;
        layout.GetItemInfo(0, item);
        item.nType = c.nType;
        layout.SetItemInfo(0, item);
        const QImage img = Grab();
        // The outer gradient runs from the box top (79) to its bottom (121).
        const Rgb below = Mix(OUTER_TOP, main, (RING_DOWN_Y + 0.5 - 79) / 42.0);
        const Rgb upper = Mix(OUTER_TOP, main, (RING_UPLEFT_Y + 0.5 - 79) / 42.0);
        EXPECT_TRUE(Near(At(img, RING_DOWN_X, RING_DOWN_Y), c.bRedBelow ? RED : below)) << c.name;
        EXPECT_TRUE(Near(At(img, RING_UPLEFT_X, RING_UPLEFT_Y), c.pUpperLeft ? *c.pUpperLeft : upper)) << c.name;
        EXPECT_TRUE(Near(At(img, RING_UPRIGHT_X, RING_UPRIGHT_Y), upper)) << c.name;
        // The inner disc covers the rest of the sectors: gradient from the main colour to olive.
        EXPECT_TRUE(Near(At(img, 100, 100), Mix(main, INNER_BOTTOM, (100.5 - 79) / 42.0))) << c.name;
    }
}

TEST_F(LayoutWidgetTest, InnerDiscGradientRunsFromTheMainColourToOlive)
{
    AddItem(100, 100, RGB(0, 200, 0));
    const QImage img = Grab();
    for (int y : {82, 100, 117})
        EXPECT_TRUE(Near(At(img, 100, y), Mix({0, 200, 0}, INNER_BOTTOM, (y + 0.5 - 79) / 42.0))) << "row " << y;
    EXPECT_TRUE(Near(At(img, 100, 123), BLACK)) << "outside the disc";
}

namespace
{

// Leftmost column, from x0 on, that has a light-grey label pixel in rows y0..y1.
int LeftmostLabelColumn(const QImage &img, int x0, int x1, int y0, int y1)
{
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            const Rgb c = At(img, x, y);
            if (c.r > 120 && c.g > 120 && c.b > 120)
                return x;
        }
    return -1;
}

} // namespace

TEST_F(LayoutWidgetTest, ShortLabelsStartFourPixelsFurtherIn)
{
    // Same leading glyph, so the difference is the label box alone.
    AddItem(100, 100, 0, "07");
    AddItem(300, 100, 0, "077");
    const QImage img = Grab();
    const int nTwo = LeftmostLabelColumn(img, 70, 130, 80, 120);
    const int nThree = LeftmostLabelColumn(img, 270, 330, 80, 120);
    ASSERT_GE(nTwo, 0);
    ASSERT_GE(nThree, 0);
    EXPECT_EQ((nTwo - 100) - (nThree - 300), 4);
    // A "07" label starts within a glyph's bearing of the box edge at x - 16.
    EXPECT_GE(nTwo, 100 - 16);
    EXPECT_LE(nTwo, 100 - 16 + 4);
}

TEST_F(LayoutWidgetTest, LinkLinesCarryAnArrowTowardsTheTarget)
{
    AddItem(50, 150);
    AddItem(250, 150);
    _VeskLayoutItem item;
    layout.GetItemInfo(0, item);
    item.nLink = 1;
    layout.SetItemInfo(0, item);
    EXPECT_FALSE(IsLit(At(Grab(), 120, 150))) << "no lines unless enabled";

    layout.m_bDrawConnectionLine = TRUE;
    const QImage img = Grab();
    EXPECT_TRUE(IsLit(At(img, 120, 149)) || IsLit(At(img, 120, 150))) << "the line";
    // Tip on the midpoint (150, 150); the open back edge at x 140, towards item 0.
    EXPECT_TRUE(IsLit(At(img, 139, 152)) || IsLit(At(img, 140, 152))) << "back edge of the arrow";
    EXPECT_FALSE(IsLit(At(img, 142, 147))) << "the triangle is open, not filled";
    EXPECT_FALSE(IsLit(At(img, 160, 153))) << "nothing beyond the tip";
}

TEST_F(LayoutWidgetTest, LinksPastTheEndDrawNothing)
{
    layout.m_bDrawConnectionLine = TRUE;
    for (int i = 0; i < 5; ++i) {
        AddItem(40 + 80 * i, 250);
        _VeskLayoutItem item;
        layout.GetItemInfo(i, item);
        item.nLink = i == 3 ? 4 : -1;
        layout.SetItemInfo(i, item);
    }
    // After removing item 2, the one that pointed at 4 points past the end.
    ASSERT_TRUE(layout.RemoveItem(2));
    const QImage img = Grab();
    for (int x = 130; x < 300; x += 10)
        EXPECT_FALSE(IsLit(At(img, x, 250))) << "x " << x;
}

struct MarkCase {
    const char *name;
    int nType;
    CPoint p1, p2;
    CPoint barPixel;   // inside the bar
    CPoint clearPixel; // the other side of the line, where the bar is not
    Rgb color;
};

TEST_F(LayoutWidgetTest, MarksDrawLineBarAndEndDots)
{
    const MarkCase cases[] = {
        {"horizontal blue: bar below", 1, {100, 200}, {300, 200}, {200, 208}, {200, 193}, BLUE},
        {"vertical green: bar 5 to the right", 2, {200, 50}, {200, 250}, {209, 150}, {193, 150}, GREEN},
        {"horizontal yellow", 3, {100, 100}, {300, 100}, {190, 108}, {190, 93}, YELLOW},
    };
    layout.EnableDisplayMark(TRUE);
    for (const MarkCase &c : cases) {
        layout.RemoveAllMark();
        AddMark(c.nType, c.p1.x, c.p1.y, c.p2.x, c.p2.y);
        const QImage img = Grab();
        EXPECT_TRUE(Near(At(img, c.barPixel.x, c.barPixel.y), c.color)) << c.name;
        EXPECT_TRUE(Near(At(img, c.clearPixel.x, c.clearPixel.y), BLACK)) << c.name;
        EXPECT_TRUE(Near(At(img, c.p1.x, c.p1.y), c.color)) << c.name << " first end";
        EXPECT_TRUE(Near(At(img, c.p2.x - 1, c.p2.y - 1), c.color)) << c.name << " second end";
    }
}

TEST_F(LayoutWidgetTest, TheBarIs32PixelsLongAndMarksNeedTheFlag)
{
    AddMark(1, 100, 200, 300, 200);
    EXPECT_TRUE(Near(At(Grab(), 150, 200), BLACK)) << "marks hidden unless displayed";
    layout.EnableDisplayMark(TRUE);
    const QImage img = Grab();
    EXPECT_TRUE(Near(At(img, 150, 200), BLUE)) << "the line";
    EXPECT_TRUE(Near(At(img, 185, 208), BLUE));
    EXPECT_TRUE(Near(At(img, 215, 208), BLUE));
    EXPECT_TRUE(Near(At(img, 181, 208), BLACK));
    EXPECT_TRUE(Near(At(img, 219, 208), BLACK));
}

TEST_F(LayoutWidgetTest, SteepMarksDrawTheirBarBesideTheLine)
{
    AddMark(1, 200, 50, 210, 250);
    layout.EnableDisplayMark(TRUE);
    const QImage img = Grab();
    // Slope 20: the bar sits 5 pixels right of the line around the midpoint (205, 150).
    EXPECT_TRUE(Near(At(img, 214, 150), BLUE));
    EXPECT_TRUE(Near(At(img, 195, 150), BLACK));
}

TEST_F(LayoutWidgetTest, OffsetMovesItemsAndMarksAlike)
{
    AddItem(100, 100);
    layout.SetItemMask(0, LAYOUT_MASK_ALERT);
    AddMark(3, 100, 250, 200, 250);
    layout.EnableDisplayMark(TRUE);
    layout.SetItemCoordinateOffset(30, 0);
    const QImage img = Grab();
    EXPECT_TRUE(Near(At(img, 130, 119), RED));
    EXPECT_TRUE(Near(At(img, 100, 119), BLACK));
    EXPECT_TRUE(Near(At(img, 130, 250), YELLOW));
    EXPECT_TRUE(Near(At(img, 110, 250), BLACK));
}

TEST_F(LayoutWidgetTest, BackgroundPictureIsStretchedToTheClientOnce)
{
    TempDir dir;
    QImage pic(2, 1, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(200, 0, 0));
    pic.setPixel(1, 0, qRgb(0, 0, 200));
    ASSERT_TRUE(pic.save(QString::fromStdString(dir.Sub("plan.png"))));
    layout.SetBackImage(dir.Sub("plan.png"));
    QImage img = Grab();
    EXPECT_TRUE(Near(At(img, 20, 280), {200, 0, 0}));
    EXPECT_TRUE(Near(At(img, 380, 20), {0, 0, 200}));
    // Scaled when set, not at paint time.
    ASSERT_TRUE(QImage(1, 1, QImage::Format_RGB32).save(QString::fromStdString(dir.Sub("plan.png"))));
    EXPECT_TRUE(Near(At(Grab(), 20, 280), {200, 0, 0}));
    layout.SetBackImage(dir.Sub("missing.png"));
    layout.SetBackColor(RGB(0, 90, 0));
    EXPECT_TRUE(Near(At(Grab(), 20, 280), {0, 90, 0}));
}

TEST_F(LayoutWidgetTest, OverlappedPictureIsTurnedAndDrawnAt200By100)
{
    TempDir dir;
    // A 40 x 40 picture whose left half is white: turned by 135 degrees about
    // its centre, the white half ends up on the right, towards the bottom.
    QImage pic(40, 40, QImage::Format_ARGB32);
    pic.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            pic.setPixel(x, y, qRgba(255, 255, 255, 255));
    ASSERT_TRUE(pic.save(QString::fromStdString(dir.Sub("over.png"))));
    layout.SetItemOverlappedImage(dir.Sub("over.png").c_str());
    EXPECT_TRUE(Near(At(Grab(), 235, 130), BLACK)) << "not drawn unless enabled";
    layout.m_bDisplayOverlapped = TRUE;
    EXPECT_TRUE(layout.IsDisplayOverlappedEnabled());
    const QImage img = Grab();
    EXPECT_TRUE(Near(At(img, 200 + 35, 100 + 30), {255, 255, 255}));
    EXPECT_TRUE(Near(At(img, 200 + 5, 100 + 10), BLACK));
    EXPECT_TRUE(Near(At(img, 200 + 60, 100 + 30), BLACK)) << "nothing outside the picture";
}

TEST(LayoutSprites, CachedDiscsAndLabelsMatchDirectDrawing)
{
    std::vector<_VeskLayoutItem> vItems;
    const COLORREF colors[] = {0x000080FF, 0x00C08000, 0x00000000, 0x00FFFFFF};
    for (int i = 0; i < 24; ++i) {
        _VeskLayoutItem item;
        item.x = 40 + (i % 6) * 110;
        item.y = 40 + (i / 6) * 60;
        item.nType = i % 4;
        item.dwMask = (i % 3 == 0) ? LAYOUT_MASK_ALERT : 0;
        item.crColor = colors[i % 4];
        std::snprintf(item.szText, sizeof(item.szText), "%d", i * 7);
        vItems.push_back(item);
    }
    // The same item twice, so the second is drawn from the cache.
    vItems.push_back(vItems[5]);
    vItems.back().x += 3;
    const std::vector<_VeskLayoutItem> vMarks;
    CVeskLayoutSprites sprites;
    QImage direct(720, 300, QImage::Format_ARGB32_Premultiplied);
    QImage cached(720, 300, QImage::Format_ARGB32_Premultiplied);
    for (QImage *pImg : {&direct, &cached}) {
        pImg->fill(Qt::black);
        QPainter p(pImg);
        VeskLayoutScene scene{vItems, vMarks, {0, 0}, false, false, pImg == &cached ? &sprites : nullptr};
        PaintLayoutShapes(p, scene);
    }
    int nWorst = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) {
            const QRgb a = direct.pixel(x, y), b = cached.pixel(x, y);
            nWorst = std::max(
                {nWorst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(nWorst, 3);
}
