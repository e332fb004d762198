// The layout widget, the thumbnail grid and the list inside a real dialog
// built from a control table: the framework creates them from their kinds,
// applies the record colours, and routes their notifications to the
// dialog's handlers with the control id.
#include "dialog/vesk_dialog.h"
#include "layout/layout.h"
#include "lists/list.h"
#include "lists/list_ctrl.h"
#include "window/tick_count.h"
#include "window_test_util.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Builds a real CPlanDialog whose OnPreInitCtrls declares a layout with id 2001, a thumbnail grid
// and a list, both with id -1, each with its own back colour, and checks that mouse input on them
// reaches the dialog's logged handlers. The fixture points the tick source at dwNow so Tap decides
// how long a press lasts, creates the 800 by 500 dialog and adds one layout item at (100, 100);
// TearDown restores the default source. The enum values are the records' indices in push order.
enum { IDX_LAYOUT, IDX_GRID, IDX_LIST };
constexpr int LAYOUT_ID = 2001;

class CPlanDialog : public CVeskDialog
{
public:
    std::vector<std::string> vCalls;

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &t) override
    {
        // The push order must match the IDX enum, and the two -1 records receive 1001 and 1002
        // from their indices.
        t.push_back(Record(CTRLKIND_LAYOUT, LAYOUT_ID, 0, 0, 400, 300, 0x000000));
        t.push_back(Record(CTRLKIND_LISTCTRL, -1, 400, 0, 400, 300, 0x500000));
        t.push_back(Record(CTRLKIND_LIST, -1, 0, 300, 200, 200, 0x202020));
        return TRUE;
    }
    void OnLayoutClicked(int id, int item) override { Log("clicked", id, item); }
    void OnLayoutHoldPressed(int id, int item) override { Log("held", id, item); }
    void OnLayoutClickMoved(int id, int item) override { Log("moved", id, item); }
    void OnLayoutRClicked(int id, int item) override { Log("rclicked", id, item); }
    void OnListClicked(int id, int index) override { Log("list", id, index); }

private:
    static _VeskCtrl Record(int nKind, int nID, int x, int y, int cx, int cy, COLORREF crBack)
    {
        _VeskCtrl r;
        r.nKind = nKind;
        r.nID = nID;
        r.x = x;
        r.y = y;
        r.cx = cx;
        r.cy = cy;
        r.crBack = crBack;
        return r;
    }
    // Entries read "what id index", the form the expected vectors use.
    void Log(const char *pszWhat, int id, int index)
    {
        vCalls.push_back(std::string(pszWhat) + " " + std::to_string(id) + " " + std::to_string(index));
    }
};

void SendMouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &ev);
}

class LayoutDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda captures this, so TearDown clears the source before the fixture goes away.
        VeskUI_SetTickSource([this] { return dwNow; });
        dlg.PreSetSize(0, 0, 800, 500);
        ASSERT_TRUE(dlg.Create(nullptr));
        pLayout = static_cast<CVeskLayout *>(dlg.GetChild(IDX_LAYOUT));
        ASSERT_NE(pLayout, nullptr);
        _VeskLayoutItem item;
        item.x = 100;
        item.y = 100;
        pLayout->AddItem(item, nullptr);
    }
    void TearDown() override { VeskUI_SetTickSource({}); }

    // Presses at down, advances the test clock by nHeldMs, then releases at up.
    void Tap(QPoint down, QPoint up, DWORD nHeldMs)
    {
        QWidget *w = pLayout->GetWidget();
        SendMouse(w, QEvent::MouseButtonPress, down, Qt::LeftButton, Qt::LeftButton);
        dwNow += nHeldMs;
        SendMouse(w, QEvent::MouseButtonRelease, up, Qt::LeftButton, Qt::NoButton);
    }

    DWORD dwNow = 5000;
    CPlanDialog dlg;
    CVeskLayout *pLayout = nullptr;
};

} // namespace

TEST_F(LayoutDialogTest, LayoutGesturesReachTheDialogHandlers)
{
    // The same point with no hold is a click, a 500 ms hold is a hold, and a 60-pixel move between
    // press and release is a moved click; a tap on empty canvas reports item -1.
    Tap({100, 100}, {100, 100}, 0);
    Tap({100, 100}, {100, 100}, 500);
    Tap({100, 100}, {160, 100}, 0);
    Tap({300, 250}, {300, 250}, 0);
    // A right press alone yields rclicked; no release is sent.
    SendMouse(pLayout->GetWidget(), QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
    const std::vector<std::string> expected = {"clicked 2001 0", "held 2001 0", "moved 2001 0", "clicked 2001 -1",
                                               "rclicked 2001 0"};
    EXPECT_EQ(dlg.vCalls, expected);
}

TEST_F(LayoutDialogTest, RecordColoursAreApplied)
{
    EXPECT_EQ(pLayout->GetBackColor(), 0x000000u);
    // (300, 250) lies away from the only item, so the pixel shows the record's background.
    EXPECT_EQ(PixelColor(GrabWindow(*pLayout), 300, 250), 0x000000u);
    CVeskListCtrl *pGrid = static_cast<CVeskListCtrl *>(dlg.GetChild(IDX_GRID));
    ASSERT_NE(pGrid, nullptr);
    // (390, 290) is near the bottom-right corner of the grid's 400 by 300 area.
    EXPECT_EQ(PixelColor(GrabWindow(*pGrid), 390, 290), 0x500000u);
}

TEST_F(LayoutDialogTest, GridAndListClicksCarryTheAutomaticIds)
{
    CVeskListCtrl *pGrid = static_cast<CVeskListCtrl *>(dlg.GetChild(IDX_GRID));
    std::vector<_VeskListCtrlItem> vCells(2);
    pGrid->SetLayoutSize(120, 90, 6);
    pGrid->AddItems(vCells);
    pGrid->DrawThumbnails();
    QListWidget *pView = pGrid->GetWidget()->findChild<QListWidget *>();
    ASSERT_NE(pView, nullptr);
    // The centre of item 1's rectangle, so the click lands on the second cell and reports index 1.
    const QPoint cell = pView->visualItemRect(pView->item(1)).center();
    SendMouse(pView->viewport(), QEvent::MouseButtonPress, cell, Qt::LeftButton, Qt::LeftButton);
    SendMouse(pView->viewport(), QEvent::MouseButtonRelease, cell, Qt::LeftButton, Qt::NoButton);

    CVeskList *pList = static_cast<CVeskList *>(dlg.GetChild(IDX_LIST));
    pList->AddString("a");
    pList->AddString("b");
    QListWidget *pRows = pList->GetWidget()->findChild<QListWidget *>();
    const QPoint row = pRows->visualItemRect(pRows->item(1)).center();
    SendMouse(pRows->viewport(), QEvent::MouseButtonPress, row, Qt::LeftButton, Qt::LeftButton);
    SendMouse(pRows->viewport(), QEvent::MouseButtonRelease, row, Qt::LeftButton, Qt::NoButton);
    // Records declared with id -1 get 1000 + their index.
    const std::vector<std::string> expected = {"list 1001 1", "list 1002 1"};
    EXPECT_EQ(dlg.vCalls, expected);
}
