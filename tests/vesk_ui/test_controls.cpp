// The display controls' paint rules on real pixels, their clicks and the
// flash that follows.
#include "controls/vesk_button.h"
#include "controls/vesk_edit.h"
#include "controls/vesk_image.h"
#include "controls/vesk_multi_image.h"
#include "controls/vesk_pie_bar.h"
#include "controls/vesk_progress_bar.h"
#include "controls/vesk_static.h"
#include "controls/vesk_switch.h"
#include "temp_dir.h"
#include "window_test_util.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

// Pure primaries make exact pixel matches possible: each test paints one as the back and looks for
// another, and PixelColor results are compared to them directly.
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// A parent window that keeps every message its controls send.
class Parent : public CWnd
{
public:
    // One message as the parent received it; the click tests read the control id from wParam and
    // the new state from lParam.
    struct Msg {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Msg> got;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Only WM_COMMAND and messages at or above WM_USER are kept, so paint, mouse and other
        // system traffic never enter got, and the click tests can count on its size being exactly
        // the number of notifications.
        if (msg >= WM_USER || msg == WM_COMMAND)
            got.push_back({msg, wParam, lParam});
        // Passing every message on keeps the base window's own handling, so keeping a copy changes
        // nothing for the control.
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

class Controls : public ::testing::Test
{
protected:
    // Each control in these tests is a child of this popup, which is how its notifications reach
    // Parent::WindowProc.
    void SetUp() override { ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 400, 300), 0, WS_POPUP)); }

    // A solid picture file of the given size.
    std::string Picture(int w, int h, COLORREF color, const char *name = "p.png")
    {
        QImage img(w, h, QImage::Format_RGB32);
        // The COLORREF is split into channels for QColor; a second call with the same name
        // overwrites the earlier file in dir.
        img.fill(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
        std::string path = dir.Sub(name);
        EXPECT_TRUE(img.save(QString::fromStdString(path)));
        return path;
    }
    template <typename T> std::unique_ptr<T> Make(int nID, int cx, int cy)
    {
        auto ctrl = std::make_unique<T>();
        // The id passed here is what later shows up in wParam of the parent's messages, e.g. 12,
        // 20 and 50 below.
        EXPECT_TRUE(ctrl->CreateWnd(&parent, CRect(0, 0, cx, cy), static_cast<UINT>(nID), WS_CHILD | WS_VISIBLE));
        return ctrl;
    }

    TempDir dir;
    Parent parent;
};

// The covered rectangle of colour c, as (left, top, right, bottom) inclusive.
CRect Covered(const QImage &img, COLORREF c)
{
    // The box starts inverted (left and top at the image size, right and bottom at -1), so when
    // colour c is absent right stays -1, which the tests read as nothing drawn.
    CRect r(img.width(), img.height(), -1, -1);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (PixelColor(img, x, y) != c)
                continue;
            r.left = std::min(r.left, x);
            r.top = std::min(r.top, y);
            r.right = std::max(r.right, x);
            r.bottom = std::max(r.bottom, y);
        }
    }
    return r;
}

TEST_F(Controls, ImageIsFittedCentredWithItsAspectKept)
{
    struct Case {
        int pw, ph, w, h;
        CRect covered; // inclusive
    };
    // The picture is scaled by the smaller ratio and centred: 400x100 into 100x100 scales by 0.25
    // to 100x25, top (100-25)/2 = 37, rows 37 to 61; 50x50 into 100x60 scales by 1.2 to 60x60,
    // left 20, columns 20 to 79; 10x30 into 90x90 scales by 3 to 30x90, columns 30 to 59.
    const std::vector<Case> cases = {
        {400, 100, 100, 100, CRect(0, 37, 99, 61)},
        {100, 400, 100, 100, CRect(37, 0, 61, 99)},
        {50, 50, 100, 60, CRect(20, 0, 79, 59)},
        {10, 30, 90, 90, CRect(30, 0, 59, 89)},
    };
    for (const Case &c : cases) {
        auto img = Make<CVeskImage>(5, c.w, c.h);
        img->SetBackColor(kBlue);
        EXPECT_TRUE(img->SetImage(Picture(c.pw, c.ph, kRed).c_str(), nullptr));
        QImage shot = GrabWindow(*img);
        EXPECT_EQ(Covered(shot, kRed), c.covered) << c.pw << "x" << c.ph << " in " << c.w << "x" << c.h;
        // The corner shows the back colour exactly when the fitted picture leaves a margin on the
        // left or at the top.
        EXPECT_EQ(PixelColor(shot, 0, 0) == kBlue, c.covered.left > 0 || c.covered.top > 0);
    }
}

TEST_F(Controls, ImageWithoutPictureOrWithBackslashesInItsPath)
{
    auto img = Make<CVeskImage>(5, 40, 40);
    img->SetBackColor(kBlue);
    std::string path = Picture(20, 20, kRed, "x.png");
    // The same file reached through a backslash separator must still load and fill the centre in
    // red.
    std::string windowsStyle = dir.Path() + "\\x.png";
    EXPECT_TRUE(img->SetImage(windowsStyle.c_str(), nullptr));
    EXPECT_EQ(PixelColor(GrabWindow(*img), 20, 20), kRed);
    // A null path drops the picture, leaving all 40x40 pixels in the back colour.
    EXPECT_TRUE(img->SetImage(nullptr, nullptr));
    EXPECT_EQ(Covered(GrabWindow(*img), kBlue), CRect(0, 0, 39, 39));
}

TEST_F(Controls, ClickFlashesTheSelectedColourThenRestoresTheBack)
{
    auto text = Make<CVeskStatic>(12, 60, 30);
    text->SetBackColor(kBlue);
    text->SetSelectedColor(kGreen);
    // Until m_bEnableStnClick is set, a click sends nothing and does not flash.
    ClickWindow(*text, CPoint(5, 5));
    EXPECT_TRUE(parent.got.empty()); // clicks not enabled yet
    EXPECT_EQ(PixelColor(GrabWindow(*text), 5, 5), kBlue);

    text->m_bEnableStnClick = TRUE;
    ClickWindow(*text, CPoint(5, 5));
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].msg, UM_STN_CLICKED);
    EXPECT_EQ(parent.got[0].wParam, 12u);
    // UM_STN_CLICKED carries the control id in wParam and 0 in lParam.
    EXPECT_EQ(parent.got[0].lParam, 0);
    EXPECT_EQ(PixelColor(GrabWindow(*text), 5, 5), kGreen);
    // The flash ends on its own: within 1000 ms the back colour is blue again, with no further
    // input.
    EXPECT_TRUE(WaitUntil([&] { return text->GetBackColor() == kBlue; }, 1000));
    EXPECT_EQ(PixelColor(GrabWindow(*text), 5, 5), kBlue);
}

TEST_F(Controls, TextIsDrawnInTheTextColour)
{
    auto text = Make<CVeskStatic>(1, 120, 40);
    text->SetBackColor(kBlue);
    text->SetTextColor(kRed);
    text->SetFontSize(30);
    // A right edge of -1 means no red pixel at all.
    EXPECT_EQ(Covered(GrabWindow(*text), kRed).right, -1); // no text yet
    text->SetWindowText("测试");
    CRect ink = Covered(GrabWindow(*text), kRed);
    EXPECT_GE(ink.right, 20);
    EXPECT_LT(ink.left, 10); // left-aligned
}

TEST_F(Controls, MultiImageGridCells)
{
    // 100x61 split into 2 rows and 3 columns gives cells of 100/3 = 33 by 61/2 = 30 pixels; column
    // 99 and row 60 fall outside every cell.
    auto grid = Make<CVeskMultiImage>(3, 100, 61);
    grid->SetBackColor(kBlue);
    EXPECT_TRUE(grid->SetLayout(2, 3));
    // Zero rows or columns are refused and leave the 2x3 layout in place.
    EXPECT_FALSE(grid->SetLayout(0, 3));
    EXPECT_FALSE(grid->SetLayout(3, 0));
    EXPECT_EQ(grid->GetRows(), 2u); // unchanged by the refused layouts
    EXPECT_EQ(grid->GetCols(), 3u);
    EXPECT_TRUE(grid->SetItemImage(1, 2, Picture(10, 10, kRed).c_str()));
    // Row 2 is past the last of the 2 rows, so the picture is refused.
    EXPECT_FALSE(grid->SetItemImage(2, 0, Picture(10, 10, kRed).c_str()));
    // Cells are 33 x 30: cell (1, 2) covers x 66-98, y 30-59.
    EXPECT_EQ(Covered(GrabWindow(*grid), kRed), CRect(66, 30, 98, 59));
    // Clear empties the layout as well as the pictures, so the row count drops to 0.
    EXPECT_TRUE(grid->Clear());
    EXPECT_EQ(grid->GetRows(), 0u);
    EXPECT_EQ(Covered(GrabWindow(*grid), kRed).right, -1);
}

TEST_F(Controls, SwitchShowsItsStatePicture)
{
    auto sw = Make<CVeskSwitch>(4, 30, 30);
    sw->SetImage(Picture(10, 10, kRed, "off.png").c_str(), Picture(10, 10, kGreen, "on.png").c_str());
    EXPECT_EQ(PixelColor(GrabWindow(*sw), 15, 15), kRed);
    sw->SetCheck(TRUE, TRUE);
    EXPECT_EQ(PixelColor(GrabWindow(*sw), 15, 15), kGreen);
    sw->m_bEnableStnClick = TRUE;
    // With clicks enabled a click toggles the state, here from on to off, and lParam carries the
    // new state.
    ClickWindow(*sw, CPoint(15, 15));
    EXPECT_FALSE(sw->GetChecked());
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].lParam, 0); // the new state: off
    EXPECT_EQ(PixelColor(GrabWindow(*sw), 15, 15), kRed);
}

// The colour at angle deg (clockwise from +x) and radius fraction f.
unsigned PieAt(const QImage &img, double deg, double f)
{
    // The two radii scale by half the width and half the height separately; since y grows
    // downward, a growing angle turns clockwise on screen.
    double cx = img.width() / 2.0;
    double cy = img.height() / 2.0;
    double a = deg * M_PI / 180.0;
    return PixelColor(img, static_cast<int>(cx + f * cx * std::cos(a)), static_cast<int>(cy + f * cy * std::sin(a)));
}

TEST_F(Controls, PieBarSectorsDiscAndPressedCentre)
{
    auto pie = Make<CVeskPieBar>(20, 100, 100);
    pie->SetBackColor(0);
    pie->SetSelectedColor(kBlue, kRed, kGreen, 25.0f, 40.0f); // ring: 20 px
    QImage img = GrabWindow(*pie);
    EXPECT_EQ(PieAt(img, 45, 0.9), kRed);    // inside the first 90 degrees, clockwise
    EXPECT_EQ(PieAt(img, 135, 0.9), kGreen); // the rest
    EXPECT_EQ(PieAt(img, 315, 0.9), kGreen); // counter-clockwise of 0: the rest too
    EXPECT_EQ(PieAt(img, 45, 0.5), kBlue);   // the inner disc, inset by 20
    // Straight up from the centre: y 23 is 27 px from it, inside the 30 px inner disc; y 17 is 33
    // px out, in the ring at 270 degrees, past the first 90.
    EXPECT_EQ(PixelColor(img, 50, 23), kBlue);
    EXPECT_EQ(PixelColor(img, 50, 17), kGreen); // top of the ring: outside the 90 degrees

    pie->m_bEnableStnClick = TRUE;
    ClickWindow(*pie, CPoint(50, 50));
    EXPECT_TRUE(pie->IsPressed());
    // PixelColor values are in COLORREF order, so 0x500000 is a dark blue with blue at 0x50.
    EXPECT_EQ(PieAt(GrabWindow(*pie), 45, 0.3), 0x500000u); // 0xFF000050 as ARGB
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].wParam, 20u);
    // The pressed state clears itself within 1500 ms, after which the centre is back to the disc
    // colour.
    EXPECT_TRUE(WaitUntil([&] { return !pie->IsPressed(); }, 1500));
    EXPECT_EQ(PieAt(GrabWindow(*pie), 45, 0.3), kBlue);
}

TEST_F(Controls, ProgressBarFillsItsShareInTheBarColour)
{
    auto bar = Make<CVeskProgressBar>(30, 200, 10);
    bar->SetBackColor(kBlue);
    bar->SetTextColor(kRed);
    bar->SetPos(25);
    // Position 25 fills 25 percent of the 200 px width, columns 0 to 49, in the colour set by
    // SetTextColor.
    EXPECT_EQ(Covered(GrabWindow(*bar), kRed), CRect(0, 0, 49, 9));
    // SetPos returns the previous position, 25; 150 is clamped to the top of the range, 100.
    EXPECT_EQ(bar->SetPos(150), 25);
    EXPECT_EQ(bar->GetPos(), 100);
    // The same through messages, as screens of the platform's progress bar do.
    bar->SendMessage(PBM_SETRANGE32, 0, 1000);
    // PBM_SETPOS also returns the previous position; 500 of the new 0 to 1000 range fills half the
    // bar, columns 0 to 99.
    EXPECT_EQ(bar->SendMessage(PBM_SETPOS, 500), 100);
    // PBM_SETBARCOLOR returns the bar colour it replaces, red.
    EXPECT_EQ(bar->SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(kGreen)), static_cast<LRESULT>(kRed));
    EXPECT_EQ(Covered(GrabWindow(*bar), kGreen), CRect(0, 0, 99, 9));
    bar->SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(kRed));
    ClickWindow(*bar, CPoint(5, 5));
    EXPECT_TRUE(parent.got.empty());
    // EnableStnClick turns on the same click notification as setting m_bEnableStnClick.
    bar->EnableStnClick(TRUE);
    ClickWindow(*bar, CPoint(5, 5));
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].msg, UM_STN_CLICKED);
}

TEST_F(Controls, EditKeepsItsTextAcrossMultilineSwitches)
{
    auto edit = Make<CVeskEdit>(40, 120, 30);
    edit->SetBackColor(kBlue);
    edit->SetWindowText("abc");
    // This pixel at the far right, below the text, shows the back in both single-line and
    // multiline display.
    EXPECT_EQ(PixelColor(GrabWindow(*edit), 110, 25), kBlue);
    edit->EnableMultilineDiplay(TRUE);
    EXPECT_TRUE(edit->IsMultiline());
    // Switching to multiline keeps the text already set.
    EXPECT_EQ(edit->GetWindowText(), "abc");
    edit->SetWindowText("a\nb");
    edit->EnableMultilineDiplay(FALSE);
    EXPECT_FALSE(edit->IsMultiline());
    EXPECT_EQ(PixelColor(GrabWindow(*edit), 110, 25), kBlue);
}

TEST_F(Controls, ButtonReportsItsClickToTheParent)
{
    auto button = Make<CVeskButton>(50, 80, 30);
    button->SetColors(kRed, kBlue, kGreen);
    button->SetWindowText("OK");
    // From these checks, the second colour given to SetColors is the resting back and the third
    // the pressed flash.
    EXPECT_EQ(PixelColor(GrabWindow(*button), 2, 2), kBlue);
    ClickWindow(*button, CPoint(10, 10));
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].msg, WM_COMMAND);
    EXPECT_EQ(parent.got[0].wParam, 50u);
    EXPECT_EQ(PixelColor(GrabWindow(*button), 2, 2), kGreen); // the flash
    // The pressed state ends by itself within 1000 ms.
    EXPECT_TRUE(WaitUntil([&] { return !button->IsPressed(); }, 1000));
}

// The percent text stays readable: dark blue on a light centre, white on a
// dark one (the gallery's and the pressed centre).
TEST_F(Controls, PieBarTextReadableOnLightAndDarkCentres)
{
    auto pie = Make<CVeskPieBar>(21, 160, 160);
    pie->SetBackColor(0);
    pie->SetText("88%", FALSE);
    // Counts pixels of one colour in the band x 30 to 129, y 68 to 91 around the middle of the
    // 160x160 pie, where the percent text is drawn.
    auto TextPixels = [&](unsigned colour) {
        QImage img = GrabWindow(*pie);
        int n = 0;
        for (int x = 30; x < 130; ++x)
            for (int y = 68; y < 92; ++y)
                n += PixelColor(img, x, y) == colour ? 1 : 0;
        return n;
    };
    const struct {
        COLORREF crCentre;
        unsigned crText;
    } cases[] = {
        {0xFFC488, 0x500000u}, // light blue: the dark blue text
        {0xFFFFFF, 0x500000u},
        {0x202020, 0xFFFFFFu}, // dark grey: white
        {0x141414, 0xFFFFFFu},
    };
    for (const auto &c : cases) {
        pie->SetSelectedColor(c.crCentre, kRed, kGreen, 30.0f, 40.0f);
        // More than 10 matching pixels shows the text was drawn in the expected colour for this
        // centre.
        EXPECT_GT(TextPixels(c.crText), 10) << std::hex << c.crCentre;
    }
    pie->SetSelectedColor(0x202020, kRed, kGreen, 30.0f, 40.0f);
    // On a dark centre none of the dark blue is left, so the text colour is replaced rather than
    // drawn twice.
    EXPECT_EQ(TextPixels(0x500000u), 0);
}

} // namespace
