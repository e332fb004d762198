// What the library draws for touch screens: a one-line text centred in its
// control's height (a button label), tabs expanded, and edit fields with
// upright text inside a visible frame whatever their back colour.
#include "controls/vesk_edit.h"
#include "controls/vesk_static.h"
#include "window_test_util.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace
{

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kDark = RGB(32, 32, 32);

// Rows and columns holding pixels of colour c: (left, top, right, bottom).
CRect Ink(const QImage &img, COLORREF c)
{
    CRect r(img.width(), img.height(), -1, -1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (PixelColor(img, x, y) == c) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

class ControlDrawing : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 400, 300), 0, WS_POPUP)); }
    template <typename T> std::unique_ptr<T> Make(int cx, int cy)
    {
        auto ctrl = std::make_unique<T>();
        EXPECT_TRUE(ctrl->CreateWnd(&parent, CRect(0, 0, cx, cy), 1, WS_CHILD | WS_VISIBLE));
        return ctrl;
    }
    std::unique_ptr<CVeskStatic> Label(const char *text, int cy = 80)
    {
        auto label = Make<CVeskStatic>(240, cy);
        label->SetBackColor(kWhite);
        label->SetTextColor(kBlack);
        label->SetFontSize(-20);
        label->SetWindowText(text);
        return label;
    }
    CWnd parent;
};

TEST_F(ControlDrawing, OneLineTextSitsInTheMiddleSeveralLinesAtTheTop)
{
    struct Case {
        const char *text;
        bool bCentred;
    } cases[] = {{"确 认", true}, {" 重启扫描设备", true}, {"\n\n < 返回", false}, {"第一行\n第二行", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CRect ink = Ink(GrabWindow(*Label(c.text)), kBlack);
        ASSERT_GE(ink.bottom, 0);
        const int nMiddle = (ink.top + ink.bottom) / 2;
        if (c.bCentred)
            EXPECT_NEAR(nMiddle, 40, 4);
        else if (c.text[0] != '\n')
            EXPECT_LT(ink.top, 12);
        else
            EXPECT_GT(ink.top, 40); // placed below two empty lines, as the screen asked
    }
    // A text too long for one line wraps from the top.
    CRect ink = Ink(GrabWindow(*Label("很长的一段说明文字会在控件的宽度里换成好几行来显示", 120)), kBlack);
    EXPECT_LT(ink.top, 12);
}

TEST_F(ControlDrawing, TabsAreExpanded)
{
    const int nWithBlank = Ink(GrabWindow(*Label(" 系统设置 >")), kBlack).right;
    const int nWithTab = Ink(GrabWindow(*Label(" 系统设置\t>")), kBlack).right;
    EXPECT_GT(nWithTab, nWithBlank + 8);
}

TEST_F(ControlDrawing, EditsAreUprightAndFramedOnAnyBack)
{
    struct Case {
        COLORREF crBack, crText, crParent;
        BOOL bMulti;
    } cases[] = {
        {kWhite, kBlack, kWhite, FALSE},
        {kWhite, kBlack, kWhite, TRUE},
        {VESK_TRANSPARENT, kWhite, kDark, TRUE},
    };
    for (const Case &c : cases) {
        // A surface of the parent's colour under the field.
        CVeskStatic under;
        ASSERT_TRUE(under.CreateWnd(nullptr, CRect(0, 0, 200, 100), 0, WS_POPUP));
        under.SetBackColor(c.crParent);
        CVeskEdit edit;
        ASSERT_TRUE(edit.CreateWnd(&under, CRect(20, 20, 180, 80), 1, WS_CHILD | WS_VISIBLE));
        edit.SetBackColor(c.crBack);
        edit.SetTextColor(c.crText);
        edit.SetFontSize(20);
        edit.EnableMultilineDiplay(c.bMulti);
        EXPECT_FALSE(edit.GetFont().bItalic);
        const QImage img = GrabWindow(under);
        for (CPoint pt : {CPoint(20, 50), CPoint(100, 20), CPoint(179, 50), CPoint(100, 79)})
            EXPECT_NE(PixelColor(img, pt.x, pt.y), c.crParent) << "frame at " << pt.x << "," << pt.y;
        EXPECT_EQ(PixelColor(img, 100, 50), c.crBack == VESK_TRANSPARENT ? c.crParent : c.crBack);
    }
}

} // namespace
