// Message boxes and pop-up menus: answers, the disabled-window list, menu
// size, the posted choice, disabled entries and leaving the menu.
#include "controls/message_box_answer.h"
#include "controls/message_box_place.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_pop_menu.h"
#include "controls/vesk_static.h"
#include "dialog/ui_functions.h"
#include "dialog/vesk_dialog.h"
#include "window_test_util.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontInfo>
#include <QKeyEvent>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// The dynamic_cast returns nullptr when no modal run is active or when the running modal is not a
// CVeskDialog.
CVeskDialog *ActiveBox()
{
    return dynamic_cast<CVeskDialog *>(CDialog::GetActiveModal());
}

// A control id is not a table index: CtrlId2Idx maps the id to its position, and GetChild fetches
// that control. Without a box, the result is nullptr.
CWnd *BoxChild(int id)
{
    CVeskDialog *box = ActiveBox();
    return box ? box->GetChild(box->CtrlId2Idx(id)) : nullptr;
}

// Clicks control id of the box that is about to run.
void ClickSoon(int id)
{
    // The queued lambda runs inside the box's modal loop, after the box exists. If no box or no
    // such child is found, it does nothing.
    RunSoon([id] {
        if (CWnd *p = BoxChild(id))
            ClickWindow(*p, CPoint(3, 3));
    });
}

TEST(MessageBox, ReturnsTheButtonPressed)
{
    struct Case {
        UINT type;
        int button;
        int expected;
    };
    // Each case opens a box of the given type and clicks control id button. Across these cases, id
    // 2 answers IDOK and id 3 answers IDCANCEL, including type 0, whose only button is id 2.
    for (const Case &c :
         std::vector<Case>{{0, 2, IDOK}, {1, 2, IDOK}, {1, 3, IDCANCEL}, {3, 3, IDCANCEL}, {4, 2, IDOK}}) {
        ClickSoon(c.button);
        EXPECT_EQ(VeskMessageBox("正在扫描中", "警告", c.type, 0, nullptr), c.expected) << c.type << " " << c.button;
    }
}

TEST(MessageBox, ShowsTextAndButtonsButNotTheCaption)
{
    std::vector<std::string> texts;
    CRect okRect, cancelRect;
    int nBodyPixels = 0;
    // The lambda runs while the box is modal. It copies every control's text, the body font size
    // and the button rectangles, then clicks OK so VeskMessageBoxEX returns.
    RunSoon([&] {
        CVeskDialog *box = ActiveBox();
        ASSERT_NE(box, nullptr);
        for (const _VeskCtrl &r : box->GetCtrlTable())
            texts.push_back(r.pWnd ? r.pWnd->GetWindowText() : "");
        nBodyPixels = QFontInfo(BoxChild(1)->GetWidget()->font()).pixelSize();
        BoxChild(2)->GetWindowRect(&okRect);
        BoxChild(3)->GetWindowRect(&cancelRect);
        CRect boxRect;
        box->GetWindowRect(&boxRect);
        // Screen rectangles become box coordinates by subtracting the box's top-left corner from
        // each edge.
        okRect = CRect(okRect.left - boxRect.left, okRect.top - boxRect.top, okRect.right - boxRect.left,
                       okRect.bottom - boxRect.top);
        cancelRect = CRect(cancelRect.left - boxRect.left, cancelRect.top - boxRect.top,
                           cancelRect.right - boxRect.left, cancelRect.bottom - boxRect.top);
        ClickWindow(*BoxChild(2), CPoint(1, 1));
    });
    VeskMessageBoxEX("请确认", "CaptionText", 1, 300, 200, 0, nullptr);
    // The table holds four controls: the body text, the two buttons, and one more whose text must
    // also lack the caption.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "请确认");
    EXPECT_NE(texts[1].find("确定"), std::string::npos);
    // A position above zero means blanks come before the label, which is how the label is centred.
    EXPECT_GT(texts[1].find("确定"), 0u); // centred by blanks
    EXPECT_NE(texts[2].find("取消"), std::string::npos);
    for (const std::string &t : texts)
        EXPECT_EQ(t.find("CaptionText"), std::string::npos);
    EXPECT_GE(nBodyPixels, 16) << "the body is read at arm's length";
    // In the 300 x 200 box the buttons fill the bottom 36 pixels (164..200). OK spans x 0..150 and
    // Cancel x 151..300, so one column between them belongs to neither.
    EXPECT_EQ(okRect, CRect(0, 164, 150, 200));
    EXPECT_EQ(cancelRect, CRect(151, 164, 300, 200));
}

// Where the text and the buttons of a 300 x 200 box lie, per type (box
// coordinates; the one-pixel static outside the box is left out).
TEST(MessageBox, ControlsOfEachType)
{
    using Ctrls = std::vector<std::pair<int, CRect>>;
    // Only controls wider than one pixel are recorded, which drops the one-pixel static. Type 0
    // has one full-width OK button and text inset 2. Types 1 and 4 have two buttons and text inset
    // 10. Type 2 is expected to show no control wider than one pixel.
    const struct {
        UINT type;
        Ctrls ctrls;
    } cases[] = {
        {0, {{1, CRect(2, 20, 298, 164)}, {2, CRect(0, 164, 300, 200)}}},
        {1, {{1, CRect(10, 20, 290, 164)}, {2, CRect(0, 164, 150, 200)}, {3, CRect(151, 164, 300, 200)}}},
        {4, {{1, CRect(10, 20, 290, 164)}, {2, CRect(0, 164, 150, 200)}, {3, CRect(151, 164, 300, 200)}}},
        {2, {}},
    };
    for (const auto &c : cases) {
        Ctrls shown;
        RunSoon([&] {
            CVeskDialog *box = ActiveBox();
            ASSERT_NE(box, nullptr);
            CRect rcBox;
            box->GetWindowRect(&rcBox);
            for (const _VeskCtrl &r : box->GetCtrlTable()) {
                CRect rc;
                r.pWnd->GetWindowRect(&rc);
                if (rc.Width() > 1)
                    shown.emplace_back(r.nID, CRect(rc.left - rcBox.left, rc.top - rcBox.top, rc.right - rcBox.left,
                                                    rc.bottom - rcBox.top));
            }
            // The run is ended from outside with IDCANCEL, so the case does not depend on which
            // buttons exist; type 2 shows none.
            box->EndDialog(IDCANCEL);
        });
        VeskMessageBoxEX("请确认", "", c.type, 300, 200, 0, nullptr);
        EXPECT_EQ(shown, c.ctrls) << "type " << c.type;
    }
}

TEST(MessageBox, DisablesTheListedWindowsAndRestoresOnlyThoseEnabledBefore)
{
    // first starts enabled and second disabled. The box must disable first while it runs,
    // re-enable it afterwards, and leave second disabled, because second was already disabled
    // before.
    CWnd first, second;
    ASSERT_TRUE(first.CreateWnd(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP));
    ASSERT_TRUE(second.CreateWnd(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP));
    second.EnableWindow(FALSE);
    std::vector<HWND> windows = {first.GetSafeHwnd(), second.GetSafeHwnd()};
    // Closed by its button, or ended from outside as a quit ends every modal run.
    for (bool bFromOutside : {false, true}) {
        SCOPED_TRACE(bFromOutside ? "ended from outside" : "button");
        BOOL bFirstDuring = TRUE;
        RunSoon([&] {
            bFirstDuring = first.IsWindowEnabled();
            if (bFromOutside)
                ActiveBox()->EndDialog(IDCANCEL);
            else
                ClickWindow(*BoxChild(3), CPoint(1, 1));
        });
        EXPECT_EQ(VeskMessageBox("?", "询问", 1, 0, &windows), IDCANCEL);
        EXPECT_FALSE(bFirstDuring);
        EXPECT_TRUE(first.IsWindowEnabled());
        EXPECT_FALSE(second.IsWindowEnabled());
    }
}

TEST(MessageBox, EscapeAndReturnDoNotCloseIt)
{
    bool bStillOpen = false;
    RunSoon([&] {
        QWidget *w = ActiveBox()->GetWidget();
        // Escape and Return are sent straight to the box's widget, then the widget is asked to
        // close. The test expects the box to stay active through all of this, so only the OK click
        // ends it.
        for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &e);
        }
        w->close(); // the window system's close too
        PumpEvents(10);
        bStillOpen = ActiveBox() != nullptr;
        ClickWindow(*BoxChild(2), CPoint(1, 1));
    });
    EXPECT_EQ(VeskMessageBox("x", "提示", 0, 0, nullptr), IDOK);
    EXPECT_TRUE(bStillOpen);
}

TEST(MessageBox, NextAnswerHookAnswersWithoutShowing)
{
    // Queued answers are used first in, first out: the first box gets IDCANCEL and the second
    // IDOK, and neither is shown. LastText keeps the text of the latest box, and the queue is
    // empty after both answers are used.
    VeskMessageBox_SetNextAnswer(IDCANCEL);
    VeskMessageBox_SetNextAnswer(IDOK);
    EXPECT_EQ(VeskMessageBox("first", "询问", 1, 0, nullptr), IDCANCEL);
    EXPECT_EQ(VeskMessageBox("second", "询问", 1, 0, nullptr), IDOK);
    EXPECT_EQ(VeskMessageBox_LastText(), "second");
    EXPECT_FALSE(VeskMessageBox_TakeNextAnswer().has_value());
}

// An owner that records posted menu choices.
class MenuOwner : public CVeskDialog
{
public:
    // Each entry records what one OnMenuItemClicked call received, in arrival order.
    std::vector<std::pair<int, long>> chosen;

protected:
    void OnMenuItemClicked(int item, long data) override { chosen.emplace_back(item, data); }
};

// Items builds a menu array with one entry per text; the entry's other fields keep their
// _VeskMenuItem defaults. strncpy copies at most sizeof szMenuText - 1 bytes.
CVeskMenuItemArray Items(std::initializer_list<const char *> texts)
{
    CVeskMenuItemArray items;
    for (const char *t : texts) {
        _VeskMenuItem item;
        std::strncpy(item.szMenuText, t, sizeof item.szMenuText - 1);
        items.push_back(item);
    }
    return items;
}

class PopMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The owner dialog is created at 600 x 400, and the pointer is placed at a fixed point so
        // each test starts with it in a known place.
        owner.PreSetSize(0, 0, 600, 400);
        ASSERT_TRUE(owner.Create(nullptr));
        QCursor::setPos(300, 200);
    }
    MenuOwner owner;
};

TEST_F(PopMenu, ChoosingAnEntryPostsItsPositionAfterTheMenuClosed)
{
    CVeskMenuItemArray items = Items({"打开", "删除项目", "关闭"});
    CRect rc;
    int nMeasured = 0;
    RunSoon([&] {
        ActiveBox()->GetWindowRect(&rc);
        // The menu's first child is used to measure text, so the width uses the font the menu
        // actually draws with.
        nMeasured = VeskUI_MeasureString(ActiveBox()->GetChild(0)->GetSafeHwnd(), "删除项目");
        ClickWindow(*BoxChild(2), CPoint(4, 4));
    });
    CPoint at(50, 60);
    // The posted choice keeps the menu id 7 in the high 16 bits and the clicked control id 2 in
    // the low 16 bits, giving 0x70002. The data argument 0x1234 comes back unchanged. The menu
    // opens with its top-left corner at the requested point (50, 60).
    EXPECT_EQ(VeskUI_PopMenu(&owner, 7, items, 0x1234, 0, -1, &at, 18, 0), 1);
    // The choice is posted, not sent, so it reaches the owner only after PumpEvents runs the
    // queue.
    EXPECT_TRUE(owner.chosen.empty()); // posted: not handled yet
    PumpEvents();
    ASSERT_EQ(owner.chosen.size(), 1u);
    EXPECT_EQ(owner.chosen[0].first, (7 << 16) | 2);
    EXPECT_EQ(owner.chosen[0].second, 0x1234);
    EXPECT_EQ(rc.Height(), 80); // 24 x 3 + 8
    EXPECT_EQ(rc.Width(), nMeasured + 20);
    EXPECT_EQ(rc.left, 50);
    EXPECT_EQ(rc.top, 60);
}

// The widest entry sets the width, not the one with most characters: an
// English entry must not squeeze a Chinese one of as many characters.
TEST_F(PopMenu, IsAsWideAsItsWidestEntry)
{
    const struct {
        const char *pszName;
        std::initializer_list<const char *> texts;
        const char *pszWidest;
    } aCases[] = {
        {"Chinese after English of as many characters", {"New scene", "一层客厅与餐厅 <"}, "一层客厅与餐厅 <"},
        {"English longer by characters but narrower", {"二层", "New scene..."}, "New scene..."},
        {"Chinese first and longer", {"新建场景新建场景", "iiii"}, "新建场景新建场景"},
    };
    // For each case, the width must equal the measured width of the entry named widest plus 20
    // pixels of margin.
    for (const auto &t : aCases) {
        SCOPED_TRACE(t.pszName);
        CVeskMenuItemArray items = Items(t.texts);
        CRect rc;
        int nWidest = 0;
        RunSoon([&] {
            ActiveBox()->GetWindowRect(&rc);
            nWidest = VeskUI_MeasureString(ActiveBox()->GetChild(0)->GetSafeHwnd(), t.pszWidest);
            ActiveBox()->EndDialog(IDCANCEL);
        });
        CPoint at(50, 60);
        VeskUI_PopMenu(&owner, 7, items, 0, 0, -1, &at, 20, 0);
        EXPECT_EQ(rc.Width(), nWidest + 20);
    }
}

// The width follows the widest entry as drawn, not the one of most
// characters: wide characters outweigh a longer run of digits.
TEST_F(PopMenu, TheWidestEntryAsDrawnSetsTheWidth)
{
    // Both texts have ten characters, and "1.1.1.1.1.1" has more than either.
    const char *const kDigits = "扫描用时:00:00", *const kWide = "传输: 已上传并校验"; // ten characters each
    CVeskMenuItemArray items = Items({kDigits, kWide, "1.1.1.1.1.1"});
    CRect rc;
    int nWide = 0, nDigits = 0, nLongest = 0;
    RunSoon([&] {
        ActiveBox()->GetWindowRect(&rc);
        HWND hMeasure = ActiveBox()->GetChild(0)->GetSafeHwnd();
        nWide = VeskUI_MeasureString(hMeasure, kWide);
        nDigits = VeskUI_MeasureString(hMeasure, kDigits);
        nLongest = VeskUI_MeasureString(hMeasure, "1.1.1.1.1.1");
        ActiveBox()->EndDialog(IDCANCEL);
    });
    VeskUI_PopInfoBox(&owner, 3, items, 0, 0, -1);
    // These assertions make sure the case is meaningful: the wide entry must measure widest even
    // though another entry has more characters.
    ASSERT_GT(nWide, nDigits);
    ASSERT_GT(nWide, nLongest) << "the case needs its widest entry to have fewer characters than another";
    EXPECT_EQ(rc.Width(), nWide + 20);
}

// A menu asked for near the right or bottom edge moves in so that it stays
// whole on the screen; elsewhere it opens where it was asked.
TEST_F(PopMenu, StaysOnTheScreenNearItsEdges)
{
    // Whatever point is asked for, the menu must lie within 0..cxScreen by 0..cyScreen. Its left
    // or top edge must match the requested point unless the case expects a move on that axis.
    const int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    const struct {
        const char *name;
        CPoint at;
        bool bMovesLeft, bMovesUp;
    } cases[] = {
        {"inside", {100, 100}, false, false},
        {"at the right edge", {cxScreen - 5, 100}, true, false},
        {"at the bottom edge", {100, cyScreen - 5}, false, true},
        {"in the bottom right corner", {cxScreen - 1, cyScreen - 1}, true, true},
    };
    for (const auto &c : cases) {
        CVeskMenuItemArray items = Items({"设置最近点", "设置为普通点", "设置为过门点", "设置为楼梯点"});
        CRect rc;
        RunSoon([&] {
            ActiveBox()->GetWindowRect(&rc);
            ActiveBox()->EndDialog(IDCANCEL);
        });
        CPoint at = c.at;
        VeskUI_PopMenu(&owner, 1, items, 0, 0, -1, &at, 20, 0);
        EXPECT_GE(rc.left, 0) << c.name;
        EXPECT_GE(rc.top, 0) << c.name;
        EXPECT_LE(rc.right, cxScreen) << c.name;
        EXPECT_LE(rc.bottom, cyScreen) << c.name;
        EXPECT_EQ(rc.left == c.at.x, !c.bMovesLeft) << c.name;
        EXPECT_EQ(rc.top == c.at.y, !c.bMovesUp) << c.name;
    }
}

TEST_F(PopMenu, ADisabledEntryIsShownButNotChosen)
{
    CVeskMenuItemArray items = Items({"a", "b"});
    // Entry "a" is disabled. Clicking it (child 1) keeps the menu open and posts nothing. Clicking
    // "b" (child 2) then posts (1 << 16) | 2, so only one choice arrives and its text still shows.
    items[0].bDisabled = 1;
    std::string shown;
    bool bStillOpen = false;
    RunSoon([&] {
        shown = BoxChild(1)->GetWindowText();
        ClickWindow(*BoxChild(1), CPoint(4, 4));
        PumpEvents(10);
        bStillOpen = ActiveBox() != nullptr;
        ClickWindow(*BoxChild(2), CPoint(4, 4));
    });
    VeskUI_PopMenu(&owner, 1, items, 0, 0, 100, nullptr, 18, 0);
    PumpEvents();
    EXPECT_EQ(shown, "a");
    EXPECT_TRUE(bStillOpen);
    ASSERT_EQ(owner.chosen.size(), 1u);
    EXPECT_EQ(owner.chosen[0].first, (1 << 16) | 2);
}

TEST_F(PopMenu, LeavingTheMenuClosesItWithoutAChoice)
{
    CVeskMenuItemArray items = Items({"a", "b", "c"});
    bool bOpenWhilePointerStill = false;
    RunSoon([&] {
        CVeskDialog *menu = ActiveBox();
        // WM_SYSTIMER is sent synchronously, so the menu checks the pointer at once. At (300, 200)
        // it stays open. After the pointer moves to (5, 5), the next check closes it and posts
        // nothing.
        menu->SendMessage(WM_SYSTIMER); // the pointer has not moved: stays
        bOpenWhilePointerStill = ActiveBox() == menu;
        QCursor::setPos(5, 5);
        menu->SendMessage(WM_SYSTIMER);
    });
    VeskUI_PopMenu(&owner, 1, items, 0, 0, -1, nullptr, 18, 0);
    PumpEvents();
    EXPECT_TRUE(bOpenWhilePointerStill);
    EXPECT_TRUE(owner.chosen.empty());
}

TEST_F(PopMenu, AnInfoBoxHasNoEntryToChoose)
{
    CVeskMenuItemArray items = Items({"version 1", "device 2"});
    // Clicking an entry of an info box posts nothing. Moving the pointer away lets the box close.
    RunSoon([&] {
        ClickWindow(*BoxChild(1), CPoint(4, 4));
        PumpEvents(10);
        QCursor::setPos(0, 0);
    });
    VeskUI_PopInfoBox(&owner, 3, items, 0, 0, -1); // closes by the pointer leaving
    PumpEvents();
    EXPECT_TRUE(owner.chosen.empty());
}

TEST_F(PopMenu, AnEmptyMenuIsEightPixelsHigh)
{
    CVeskMenuItemArray items;
    CRect rc;
    RunSoon([&] {
        ActiveBox()->GetWindowRect(&rc);
        ActiveBox()->EndDialog(IDCANCEL);
    });
    VeskUI_PopMenu(&owner, 1, items, 0, 0, -1, nullptr, 18, 0);
    // With no entries, the height is only the 8 fixed pixels: 0 rows of 24 plus 8.
    EXPECT_EQ(rc.Height(), 8);
}

} // namespace

namespace
{

bool Overlap(const CRect &a, const CRect &b)
{
    // The comparisons are strict, so rectangles that only share an edge do not overlap; right and
    // bottom are exclusive.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const CRect &a, const CRect &b)
{
    // Edges may coincide: a rectangle counts as inside itself.
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

} // namespace

// A box about a node keeps off the node's disc when the screen has room, and
// is centred otherwise.
TEST(MessageBox, PlacementKeepsOffTheThingItSpeaksOf)
{
    // On the full screen, the centred 240 x 160 box is at (840, 460) and spans x 840..1080, y
    // 460..620. A node at 79..121 misses it, so the box stays centred. Nodes at 939, at 820 and at
    // 1070..1112 x 600..642 cut into it, so the box must move. On the small screen, the centre box
    // spans 392..632 x 220..380, which covers the node at 491. A node as big as the screen leaves
    // no free place, so the box is centred. An empty rcArea means no area limit.
    const CRect rcFull(0, 0, 1920, 1080), rcSmall(0, 0, 1024, 600);
    const CSize box(240, 160);
    struct Case {
        const char *pszName;
        CRect rcScreen;
        CRect rcArea;
        CRect rcAvoid;
        bool bCentred;
    } cases[] = {
        {"nothing to avoid", rcFull, CRect(0, 80, 1500, 1080), CRect(), true},
        {"node far from the centre", rcFull, CRect(0, 80, 1500, 1080), CRect(79, 179, 121, 221), true},
        {"node under the centre", rcFull, CRect(0, 80, 1500, 1080), CRect(939, 519, 981, 561), false},
        {"node left of the plan's middle", rcFull, CRect(0, 80, 1500, 1080), CRect(820, 500, 862, 542), false},
        {"node at a box edge", rcFull, CRect(), CRect(1070, 600, 1112, 642), false},
        {"small screen", rcSmall, CRect(0, 40, 800, 600), CRect(491, 279, 533, 321), false},
        {"node as big as the screen", rcSmall, CRect(), CRect(0, 0, 1024, 600), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        const CPoint ptCentre((c.rcScreen.Width() - box.cx) / 2, (c.rcScreen.Height() - box.cy) / 2);
        const CPoint pt = VeskMessageBoxPlace(c.rcScreen, box, c.rcArea, c.rcAvoid);
        const CRect rcBox(pt.x, pt.y, pt.x + box.cx, pt.y + box.cy);
        if (c.bCentred) {
            EXPECT_EQ(pt, ptCentre);
            continue;
        }
        EXPECT_FALSE(Overlap(rcBox, c.rcAvoid));
        EXPECT_TRUE(Inside(rcBox, c.rcScreen));
        // The area limit is checked only when one is given, that is, when it has a width.
        if (c.rcArea.Width() > 0) {
            EXPECT_TRUE(Inside(rcBox, c.rcArea));
        }
    }
}

// The real box, shown while a guard names a rectangle under the screen's
// centre, lies elsewhere; after the guard it is centred again.
TEST(MessageBox, ShownBoxKeepsOffWhatTheGuardNames)
{
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // rcDisc is a 42-pixel square around the screen centre, which the centred box would cover.
    const CRect rcDisc(cx / 2 - 21, cy / 2 - 21, cx / 2 + 21, cy / 2 + 21);
    auto shownRect = [] {
        CRect rc;
        RunSoon([&rc] {
            if (CVeskDialog *box = ActiveBox()) {
                box->GetWindowRect(&rc);
                box->EndDialog(IDCANCEL);
            }
        });
        VeskMessageBox("确认删除?", "警告", 1, 0, nullptr);
        return rc;
    };
    {
        // The guard's effect lasts only for its scope. After it is destroyed, the same box is
        // centred again at ((cx - 240) / 2, (cy - 160) / 2).
        CVeskMessageBoxAvoid avoid(CRect(0, 0, cx, cy), rcDisc);
        const CRect rc = shownRect();
        EXPECT_EQ(rc.Width(), 240);
        EXPECT_FALSE(Overlap(rc, rcDisc));
        EXPECT_TRUE(Inside(rc, CRect(0, 0, cx, cy)));
    }
    const CRect rc = shownRect();
    EXPECT_EQ(rc, CRect((cx - 240) / 2, (cy - 160) / 2, (cx - 240) / 2 + 240, (cy - 160) / 2 + 160));
}
