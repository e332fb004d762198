// Touch gestures on the layout widget: click, hold (decided at release by
// duration), drag (a release at least the drag distance away), right click,
// mark editing and the click flash, driven by synthesized mouse events, real
// touch events and the test clock.
#include "test_layout_fixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// One single-press gesture: a press at down, then a release at up nHeldMs later on the test clock,
// and the one notification expected; its item is -1 when nothing lies under the press.
struct GestureCase {
    const char *name;
    CPoint down;
    CPoint up;
    DWORD nHeldMs;
    UINT expectedMsg;
    int expectedItem;
};

// One input of a sequence; WAIT advances the test clock by nMs.
enum StepKind { PRESS, RELEASE, MOVE_HELD, RIGHT_PRESS, DOUBLE_CLICK, WAIT };
// p is unused by WAIT, and nMs is unused by every other kind.
struct Step {
    StepKind eKind;
    CPoint p;
    DWORD nMs = 0;
};

// A whole input sequence, run on a fresh set of items; vExpected lists every notification in
// order, and an empty list means the sequence must send nothing.
struct SequenceCase {
    const char *name;
    std::vector<CPoint> vItems;
    int nOffsetX;
    DWORD dwStart; // the test clock at the first step
    std::vector<Step> vSteps;
    std::vector<LayoutNote> vExpected;
};

} // namespace

TEST_F(LayoutWidgetTest, PressAndReleaseBecomeOneNotification)
{
    // Items 0 and 1 overlap (10 pixels apart); item 2 stands alone.
    AddItem(100, 100);
    AddItem(110, 100);
    AddItem(300, 200);
    // The 499/500 pair pins the hold threshold: under 500 ms is a click, and 500 ms or more is a
    // hold. A release that moved is a drag whatever the duration, and the empty canvas reports
    // only clicks and drags, never holds.
    const GestureCase cases[] = {
        {"quick tap on an item", {300, 200}, {300, 200}, 0, UM_LAYOUT_ITEM_CLICKED, 2},
        {"499 ms is still a click", {300, 200}, {300, 200}, 499, UM_LAYOUT_ITEM_CLICKED, 2},
        {"500 ms is a hold", {300, 200}, {300, 200}, 500, UM_LAYOUT_ITEM_HOLDPRESSED, 2},
        {"a long hold", {300, 200}, {300, 200}, 5000, UM_LAYOUT_ITEM_HOLDPRESSED, 2},
        {"a hold that moves is a drag", {300, 200}, {300, 160}, 800, UM_LAYOUT_ITEM_CLICKMOVED, 2},
        {"press between overlapping items: lower index", {105, 100}, {105, 100}, 0, UM_LAYOUT_ITEM_CLICKED, 0},
        {"empty canvas click", {200, 40}, {200, 40}, 0, UM_LAYOUT_ITEM_CLICKED, -1},
        {"empty canvas is never held", {200, 40}, {200, 40}, 900, UM_LAYOUT_ITEM_CLICKED, -1},
        {"empty canvas drag", {200, 40}, {250, 60}, 0, UM_LAYOUT_ITEM_CLICKMOVED, -1},
        {"drag from an item onto another", {300, 200}, {100, 100}, 0, UM_LAYOUT_ITEM_CLICKMOVED, 2},
    };
    for (const GestureCase &c : cases) {
        // Notes pile up on the fixture's parent, so each case starts from an empty list.
        parent.vNotes.clear();
        Tap(c.down, c.up, c.nHeldMs);
        // Exactly one note: the press alone reports nothing, and the release adds a single
        // message. That message carries the item under the press, even when a drag ends on another
        // item.
        const std::vector<LayoutNote> expected = {{c.expectedMsg, LAYOUT_ID, c.expectedItem}};
        EXPECT_EQ(parent.vNotes, expected) << c.name;
    }
}

// Finger jitter: a release closer to the press than the drag distance is a
// tap (or a hold), however the press arrives; from the distance on it is a
// drag. Offsets are in units of the distance d, minus a pixel where marked.
TEST_F(LayoutWidgetTest, JitterBelowTheDragDistanceIsATapForMouseAndTouch)
{
    AddItem(200, 150);
    const int d = layout.GetDragDistance();
    // The widget's threshold may not be smaller than the platform's own drag distance.
    ASSERT_GE(d, QGuiApplication::styleHints()->startDragDistance());
    ASSERT_GE(d, 2) << "a one-pixel jitter would still be a drag";
    // The diagonal cases need the distance to be |dx| + |dy|. With d = 10, (-5, 4) sums to 9 and
    // stays a tap. (5, -5) sums to 10 and is a drag, though its straight-line length is only about
    // 7.
    const struct {
        const char *name;
        CPoint delta;
        DWORD nHeldMs;
        UINT expectedMsg;
    } cases[] = {
        {"still", {0, 0}, 0, UM_LAYOUT_ITEM_CLICKED},
        {"one pixel", {1, 0}, 0, UM_LAYOUT_ITEM_CLICKED},
        {"just under the distance", {d - 1, 0}, 0, UM_LAYOUT_ITEM_CLICKED},
        {"diagonal just under the distance", {-(d / 2), d - d / 2 - 1}, 0, UM_LAYOUT_ITEM_CLICKED},
        {"a jittering hold", {0, -(d - 1)}, 700, UM_LAYOUT_ITEM_HOLDPRESSED},
        {"at the distance", {d, 0}, 0, UM_LAYOUT_ITEM_CLICKMOVED},
        {"diagonal at the distance", {d / 2, -(d - d / 2)}, 0, UM_LAYOUT_ITEM_CLICKMOVED},
        {"a held drag", {0, 3 * d}, 700, UM_LAYOUT_ITEM_CLICKMOVED},
    };
    // The touch device is owned here and must outlive every touch event sent through it.
    std::unique_ptr<QPointingDevice> pTouch(QTest::createTouchDevice());
    QWidget *w = layout.GetWidget();
    const CPoint down(200, 150);
    for (const auto &c : cases) {
        // The release point is the press point shifted by the case's delta.
        const CPoint up(down.x + c.delta.x, down.y + c.delta.y);
        // The only item is index 0, and the mouse run and the touch run must produce the same
        // note.
        const std::vector<LayoutNote> expected = {{c.expectedMsg, LAYOUT_ID, 0}};
        parent.vNotes.clear();
        Tap(down, up, c.nHeldMs);
        EXPECT_EQ(parent.vNotes, expected) << c.name << " (mouse)";

        parent.vNotes.clear();
        // The same gesture as real touch input: the hold time is added to the clock between press
        // and move, and the move to the release point comes before the release, as a finger's
        // would.
        QTest::touchEvent(w, pTouch.get()).press(0, QPoint(down.x, down.y), w);
        dwNow += c.nHeldMs;
        QTest::touchEvent(w, pTouch.get()).move(0, QPoint(up.x, up.y), w);
        QTest::touchEvent(w, pTouch.get()).release(0, QPoint(up.x, up.y), w);
        // Delivers anything posted during the touch sequence before the notes are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(parent.vNotes, expected) << c.name << " (touch)";
    }
}

// In these sequences a right press reports on the press itself, taking the lower index between
// overlapping items and reporting nothing on empty canvas. A release off the canvas sends nothing
// at all, and a double-click event counts as a fresh press.
TEST_F(LayoutWidgetTest, PressSequencesBecomeTheirNotifications)
{
    // Wrap case worked through: the press comes at 0xFFFFFF00, and a wait of 556 ms puts the
    // release at 300 after the counter wraps. Unsigned subtraction still gives 556, which is over
    // the 500 ms hold threshold.
    const SequenceCase cases[] = {
        {"only the release position is compared",
         {{300, 200}},
         0,
         100000,
         {{PRESS, {300, 200}}, {MOVE_HELD, {301, 200}}, {MOVE_HELD, {300, 200}}, {RELEASE, {300, 200}}},
         {{UM_LAYOUT_ITEM_CLICKED, LAYOUT_ID, 0}}},
        {"a hold survives the tick counter wrapping",
         {{300, 200}},
         0,
         0xFFFFFF00u,
         {{PRESS, {300, 200}}, {WAIT, {}, 0x100 + 300}, {RELEASE, {300, 200}}},
         {{UM_LAYOUT_ITEM_HOLDPRESSED, LAYOUT_ID, 0}}},
        {"the offset moves where items are hit",
         {{100, 100}},
         30,
         100000,
         {{PRESS, {130, 100}}, {RELEASE, {130, 100}}, {PRESS, {100, 100}}, {RELEASE, {100, 100}}},
         {{UM_LAYOUT_ITEM_CLICKED, LAYOUT_ID, 0}, {UM_LAYOUT_ITEM_CLICKED, LAYOUT_ID, -1}}},
        {"a right press counts on an item only",
         {{100, 100}, {110, 100}},
         0,
         100000,
         {{RIGHT_PRESS, {105, 100}}, {RIGHT_PRESS, {300, 250}}},
         {{UM_LAYOUT_ITEM_RCLICKED, LAYOUT_ID, 0}}},
        {"a release outside the canvas is not seen",
         {{100, 100}},
         0,
         100000,
         {{PRESS, {100, 100}}, {RELEASE, {100, 400}}},
         {}},
        {"a quick second tap is a press too",
         {{100, 100}},
         0,
         100000,
         {{PRESS, {100, 100}}, {RELEASE, {100, 100}}, {DOUBLE_CLICK, {100, 100}}, {RELEASE, {100, 100}}},
         {{UM_LAYOUT_ITEM_CLICKED, LAYOUT_ID, 0}, {UM_LAYOUT_ITEM_CLICKED, LAYOUT_ID, 0}}},
    };
    // Maps each step to one fixture input. DOUBLE_CLICK sends the event Qt delivers in place of a
    // second press, with the left button down; WAIT sends no event and only moves the test clock.
    auto fnDo = [this](const Step &step) {
        switch (step.eKind) {
        case PRESS:
            Press(step.p);
            break;
        case RELEASE:
            Release(step.p);
            break;
        case MOVE_HELD:
            MoveHeld(step.p);
            break;
        case RIGHT_PRESS:
            RightPress(step.p);
            break;
        case DOUBLE_CLICK:
            Mouse(QEvent::MouseButtonDblClick, step.p, Qt::LeftButton, Qt::LeftButton);
            break;
        case WAIT:
            dwNow += step.nMs;
            break;
        }
    };
    // All cases share one widget, so items, offset, clock and notes are reset before each case.
    // The offset is set even when it is 0, or one case's 30 would carry into the next.
    for (const SequenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        layout.RemoveAllItem();
        for (const CPoint &p : c.vItems)
            AddItem(p.x, p.y);
        layout.SetItemCoordinateOffset(c.nOffsetX, 0);
        dwNow = c.dwStart;
        parent.vNotes.clear();
        for (const Step &step : c.vSteps)
            fnDo(step);
        EXPECT_EQ(parent.vNotes, c.vExpected);
    }
}

// On a movable widget a press on an item shows the cross cursor for as long as the button is held.
// The release restores the arrow and, being 40 pixels away, reports a drag of item 0.
TEST_F(LayoutWidgetTest, MovableItemShowsTheCrossUntilRelease)
{
    AddItem(100, 100);
    layout.m_bMovable = TRUE;
    QWidget *w = layout.GetWidget();
    Press({100, 100});
    EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
    MoveHeld({140, 100});
    EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
    Release({140, 100});
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    const std::vector<LayoutNote> expected = {{UM_LAYOUT_ITEM_CLICKMOVED, LAYOUT_ID, 0}};
    EXPECT_EQ(parent.vNotes, expected);
}

// A move reported with no button down drops the pending press. The cursor returns to the arrow,
// and the later release, though over item 0, reports an empty-canvas click.
TEST_F(LayoutWidgetTest, AMoveWithTheButtonUpForgetsTheMovablePress)
{
    AddItem(100, 100);
    layout.m_bMovable = TRUE;
    Press({100, 100});
    MoveFree({100, 100});
    EXPECT_EQ(layout.GetWidget()->cursor().shape(), Qt::ArrowCursor);
    Release({100, 100});
    const std::vector<LayoutNote> expected = {{UM_LAYOUT_ITEM_CLICKED, LAYOUT_ID, -1}};
    EXPECT_EQ(parent.vNotes, expected);
}

// With marks displayed, a press grabs a mark end by its stored coordinates, ignoring the pan
// offset. The grabbed end is set to the release point as given, without subtracting the offset.
TEST_F(LayoutWidgetTest, MarkModeMovesTheGrabbedEndToTheRawReleasePoint)
{
    AddItem(100, 100);
    AddMark(1, 100, 100, 200, 100);
    layout.EnableDisplayMark(TRUE);
    layout.SetItemCoordinateOffset(30, 0);
    // The end stored at x 100 is drawn at 130 but grabbed around 95.
    Tap({125, 95}, {60, 60});
    _VeskLayoutItem mark;
    ASSERT_TRUE(layout.GetMaskInfo(0, mark));
    EXPECT_EQ(mark.x, 100) << "a press near the drawn end grabs nothing";
    // Grabs the first end at its stored place (100, 100) and drops it at (60, 60), which is stored
    // as is rather than as (30, 60).
    Tap({95, 95}, {60, 60});
    // The second end, stored at (200, 100), is grabbed the same way, by its unshifted position.
    Tap({195, 95}, {250, 150});
    ASSERT_TRUE(layout.GetMaskInfo(0, mark));
    // Stored raw, so the drawn end jumps by the offset.
    EXPECT_EQ(mark.x, 60);
    EXPECT_EQ(mark.y, 60);
    EXPECT_EQ(mark.x2, 250);
    EXPECT_EQ(mark.y2, 150);
    EXPECT_TRUE(parent.vNotes.empty()) << "mark editing sends nothing, and items are not pressed";
}

// A mark end moves only when the release is at least the drag distance away; one pixel less leaves
// it where it was.
TEST_F(LayoutWidgetTest, AJitteringTapOnAMarkEndLeavesTheMark)
{
    AddMark(1, 100, 100, 200, 100);
    layout.EnableDisplayMark(TRUE);
    const int d = layout.GetDragDistance();
    Tap({100, 100}, {100 + d - 1, 100});
    _VeskLayoutItem mark;
    ASSERT_TRUE(layout.GetMaskInfo(0, mark));
    EXPECT_EQ(mark.x, 100);
    Tap({100, 100}, {100 + d, 100});
    ASSERT_TRUE(layout.GetMaskInfo(0, mark));
    EXPECT_EQ(mark.x, 100 + d);
}

// With the static click enabled, the press itself sends UM_STN_CLICKED and the widget paints the
// selected colour at once. front() ignores anything the release adds.
TEST_F(LayoutWidgetTest, ClickFlashShowsTheSelectedColourFor200Ms)
{
    layout.m_bEnableStnClick = TRUE;
    layout.SetSelectedColor(RGB(0, 0, 200));
    Press({10, 10});
    ASSERT_FALSE(parent.vNotes.empty());
    EXPECT_EQ(parent.vNotes.front(), (LayoutNote{UM_STN_CLICKED, LAYOUT_ID, 0}));
    EXPECT_EQ(PixelColor(Grab(), 10, 10), RGB(0, 0, 200));
    // A second press inside the flash must not make the flash colour stick.
    Release({10, 10});
    Press({10, 10});
    Release({10, 10});
    // The flash ends on its own. Up to 2000 ms are allowed for the pixel to return to the black
    // background, and afterwards the back colour itself must still be black.
    EXPECT_TRUE(WaitUntil([&] { return PixelColor(Grab(), 10, 10) == RGB(0, 0, 0); }, 2000));
    EXPECT_EQ(layout.GetBackColor(), RGB(0, 0, 0));
}

// Without m_bEnableStnClick the same tap sends only the release's empty-canvas click and paints no
// flash.
TEST_F(LayoutWidgetTest, NoFlashAndNoStaticClickUnlessEnabled)
{
    layout.SetSelectedColor(RGB(0, 0, 200));
    Tap({10, 10}, {10, 10});
    const std::vector<LayoutNote> expected = {{UM_LAYOUT_ITEM_CLICKED, LAYOUT_ID, -1}};
    EXPECT_EQ(parent.vNotes, expected);
    EXPECT_EQ(PixelColor(Grab(), 10, 10), RGB(0, 0, 0));
}
