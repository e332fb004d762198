// Pictures of thumbnail grid cells: stretched picture or default picture,
// overlay badges along the top, check mark in the lower right corner.
#include "lists/thumbnail_cell.h"
#include "temp_dir.h"

#include <QImage>
#include <cstdio>
#include <gtest/gtest.h>

namespace
{

// Solid returns an image of the given size filled with one opaque colour; tests use it as an
// in-memory picture or, through Picture, save it as a file.
QImage Solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// Each source gets its own colour so a sampled pixel tells which source drew it: grey is the item
// picture, magenta the default, white the check mark, and red, green and blue are overlays 0, 1
// and 2.
const QRgb RED = qRgb(255, 0, 0);
const QRgb GREEN = qRgb(0, 255, 0);
const QRgb BLUE = qRgb(0, 0, 255);
const QRgb GREY = qRgb(90, 90, 90);
const QRgb MAGENTA = qRgb(255, 0, 255);
const QRgb WHITE = qRgb(255, 255, 255);

class ThumbnailCellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Small sources: the cell scales each to 24 x 24.
        pics.imgDefault = Solid(8, 6, MAGENTA);
        pics.imgChecked = Solid(10, 10, WHITE);
        pics.vOverlays = {Solid(12, 12, RED), Solid(12, 12, GREEN), Solid(12, 12, BLUE)};
        // The item picture is a 30 x 20 grey PNG in the temporary directory. snprintf bounded by
        // sizeof keeps the path inside szImage.
        std::snprintf(item.szImage, sizeof(item.szImage), "%s", Picture(Solid(30, 20, GREY), "grey.png").c_str());
    }
    // Picture saves img under the temporary directory and returns its path. A failed save is a
    // non-fatal expectation failure, so the test still runs and shows what the cell drew.
    std::string Picture(const QImage &img, const char *pszName)
    {
        const std::string strPath = dir.Sub(pszName);
        EXPECT_TRUE(img.save(QString::fromStdString(strPath)));
        return strPath;
    }
    // At forces the alpha byte to 255, so a pixel compares equal to the qRgb constants, which are
    // fully opaque, whatever alpha the cell image holds.
    QRgb At(const QImage &img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

    TempDir dir;
    VeskThumbnailPictures pics;
    _VeskListCtrlItem item;
};

} // namespace

// Badge slots are 24 pixels wide, start 28 pixels apart at x 4, 32 and 60, and cover y 4 to 27.
// Each field is the colour expected anywhere in that slot.
struct BadgeCase {
    const char *name;
    DWORD dwFlags;
    DWORD dwOverlays;
    QRgb at4;  // badge 0, x 4..27
    QRgb at32; // badge 1, x 32..55
    QRgb at60; // badge 2, x 60..83
};

TEST_F(ThumbnailCellTest, BadgesFollowTheOverlayBitsOnlyWithTheOverlayFlag)
{
    // Trace: 0x5 sets bits 0 and 2, giving red in slot 0, grey in slot 1 and blue in slot 2. 0x21
    // sets bits 0 and 5, but only three overlay pictures exist, so bit 5 draws nothing. Without
    // LISTCTRL_FLAG_OVERLAYS, even 0xFF draws nothing, and LISTCTRL_FLAG_CHECKED alone does not
    // enable badges.
    const BadgeCase cases[] = {
        {"overlays 0 and 2", LISTCTRL_FLAG_OVERLAYS, 0x5, RED, GREY, BLUE},
        {"overlay 1 alone", LISTCTRL_FLAG_OVERLAYS, 0x2, GREY, GREEN, GREY},
        {"bits without the flag draw nothing", 0, 0xFF, GREY, GREY, GREY},
        {"checked only: still no badges", LISTCTRL_FLAG_CHECKED, 0x7, GREY, GREY, GREY},
        {"a bit with no picture behind it is skipped", LISTCTRL_FLAG_OVERLAYS, 0x21, RED, GREY, GREY},
    };
    for (const BadgeCase &c : cases) {
        item.dwFlags = c.dwFlags;
        item.dwOverlays = c.dwOverlays;
        const QImage img = BuildThumbnailCell(item, pics, 240, 180);
        ASSERT_EQ(img.size(), QSize(240, 180)) << c.name;
        // Rows 4 and 27 and columns 4, 27, 60 and 83 are the first and last pixels of the slots,
        // so a badge that is too small or shifted fails here.
        for (int y : {4, 27}) {
            EXPECT_EQ(At(img, 4, y), c.at4) << c.name;
            EXPECT_EQ(At(img, 27, y), c.at4) << c.name;
            EXPECT_EQ(At(img, 32, y), c.at32) << c.name;
            EXPECT_EQ(At(img, 60, y), c.at60) << c.name;
            EXPECT_EQ(At(img, 83, y), c.at60) << c.name;
        }
        // Gaps between and below the badges keep the picture.
        EXPECT_EQ(At(img, 29, 10), GREY) << c.name;
        // Slot 0 ends at x 27 and slot 1 begins at x 32, so x 29 lies in the gap. (10, 29) lies
        // just below the badges and (3, 10) just left of them.
        EXPECT_EQ(At(img, 10, 29), GREY) << c.name;
        EXPECT_EQ(At(img, 3, 10), GREY) << c.name;
    }
}

TEST_F(ThumbnailCellTest, CheckMarkSits28PixelsInFromTheLowerRightCorner)
{
    struct {
        int cx, cy;
    } sizes[] = {{240, 180}, {160, 128}};
    item.dwFlags = LISTCTRL_FLAG_CHECKED;
    for (const auto &s : sizes) {
        const QImage img = BuildThumbnailCell(item, pics, s.cx, s.cy);
        // The mark covers x - 28 through x - 5 and the same span in y: a 24-pixel square that ends
        // 4 pixels short of the right and bottom edges. For 240 x 180 that is x 212..235, y
        // 152..175. The probes check both inner corners and one pixel outside on each side.
        const int x = s.cx - 28, y = s.cy - 28;
        EXPECT_EQ(At(img, x, y), WHITE) << s.cx;
        EXPECT_EQ(At(img, x + 23, y + 23), WHITE) << s.cx;
        EXPECT_EQ(At(img, x - 1, y), GREY) << s.cx;
        EXPECT_EQ(At(img, x, y - 1), GREY) << s.cx;
        EXPECT_EQ(At(img, x + 24, y + 24), GREY) << s.cx;
    }
    item.dwFlags = 0;
    // With the checked flag cleared, the same corner pixel shows the picture.
    EXPECT_EQ(At(BuildThumbnailCell(item, pics, 240, 180), 212, 152), GREY);
}

TEST_F(ThumbnailCellTest, UnreadablePictureShowsTheDefaultWithBadgesAndCheck)
{
    const std::string strBroken = dir.Sub("broken.jpg");
    FILE *f = std::fopen(strBroken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
    // Three failing paths are tried: a missing file, a file of text bytes, and an empty path. Each
    // must fall back to imgDefault, and the badge and check mark are still drawn over it.
    for (const std::string &strPath : {dir.Sub("missing.png"), strBroken, std::string()}) {
        std::snprintf(item.szImage, sizeof(item.szImage), "%s", strPath.c_str());
        item.dwFlags = LISTCTRL_FLAG_OVERLAYS | LISTCTRL_FLAG_CHECKED;
        item.dwOverlays = 0x1;
        const QImage img = BuildThumbnailCell(item, pics, 240, 180);
        EXPECT_EQ(At(img, 120, 90), MAGENTA) << strPath;
        EXPECT_EQ(At(img, 4, 4), RED) << strPath;
        EXPECT_EQ(At(img, 212, 152), WHITE) << strPath;
    }
}

TEST_F(ThumbnailCellTest, PictureIsStretchedToTheCellWithoutKeepingItsShape)
{
    // A 2:1 JPEG whose left half is red and right half blue, into a 4:3 cell.
    QImage src(200, 100, QImage::Format_RGB32);
    // The source is 2:1 and the cell 4:3. After stretching, the red half maps to x 0..119 and the
    // blue half to x 120..239 over the full height.
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y)
            src.setPixel(x, y, x < 100 ? RED : BLUE);
    std::snprintf(item.szImage, sizeof(item.szImage), "%s", Picture(src, "halves.jpg").c_str());
    const QImage img = BuildThumbnailCell(item, pics, 240, 180);
    ASSERT_EQ(img.size(), QSize(240, 180));
    // Rows near the top, middle and bottom show that the picture fills the whole height without
    // bars. Thresholds are used instead of exact colours because JPEG is lossy and scaling blends
    // pixels near the seam.
    for (int y : {2, 90, 177}) {
        EXPECT_GT(qRed(img.pixel(20, y)), 200) << y;
        EXPECT_LT(qBlue(img.pixel(20, y)), 60) << y;
        EXPECT_GT(qBlue(img.pixel(220, y)), 200) << y;
        EXPECT_LT(qRed(img.pixel(220, y)), 60) << y;
    }
}

TEST_F(ThumbnailCellTest, WithoutAnyPictureTheCellIsBlack)
{
    // With no default picture and no readable file, the centre of the cell must be black.
    pics.imgDefault = QImage();
    std::snprintf(item.szImage, sizeof(item.szImage), "%s", dir.Sub("missing.png").c_str());
    const QImage img = BuildThumbnailCell(item, pics, 240, 180);
    ASSERT_EQ(img.size(), QSize(240, 180));
    EXPECT_EQ(At(img, 120, 90), qRgb(0, 0, 0));
}
