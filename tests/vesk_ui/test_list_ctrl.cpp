// The thumbnail grid and the owner-drawn list as real windows: cells in
// order with their pictures and labels, check state, click notifications,
// row heights, colours and moves.
#include "lists/image_list.h"
#include "lists/list.h"
#include "lists/list_ctrl.h"
#include "lists/thumbnail_cell.h"
#include "temp_dir.h"
#include "window_test_util.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

// One recorded notification: the message, the control id taken from wParam, and the cell or row
// index taken from lParam. The defaulted equality lets vectors of notes be compared in EXPECT_EQ.
struct Note {
    UINT msg;
    WPARAM id;
    LPARAM index;
    bool operator==(const Note &) const = default;
};

// A parent window that records every UM_LIST_CLICKED it receives and still passes that message,
// like every other, on to CWnd's handling.
class RecordingParent : public CWnd
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == UM_LIST_CLICKED)
            vNotes.push_back({msg, wParam, lParam});
        return CWnd::WindowProc(msg, wParam, lParam);
    }
    std::vector<Note> vNotes;
};

// Sends a left press and then a release at p, synchronously through sendEvent, with the global
// position mapped from p. The release reports no buttons held, as after a real click.
void ClickAt(QWidget *w, QPoint p)
{
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

QImage Solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Control ids given to CreateWnd; each comes back as the wParam of that control's notes.
constexpr int GRID_ID = 1010;
constexpr int LIST_ID = 1011;

class ListCtrlTest : public ::testing::Test
{
protected:
    // Parent and grid both span 1000 x 700, so the corner (990, 690) used later lies inside the
    // grid. Cells are sized 240 x 180. The default (magenta), checked (white) and overlapped (red)
    // pictures are solid files saved into the temp directory.
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 1000, 700), 0, WS_POPUP | WS_VISIBLE));
        ASSERT_TRUE(grid.CreateWnd(&parent, CRect(0, 0, 1000, 700), GRID_ID, WS_CHILD | WS_VISIBLE));
        grid.SetBackColor(0x500000);
        grid.SetTextColor(0xFFFFFF);
        grid.SetLayoutSize(240, 180, 12);
        grid.SetItemDefaultImage(Save(Solid(16, 12, qRgb(255, 0, 255)), "default.png").c_str());
        grid.SetItemCheckedImage(Save(Solid(24, 24, qRgb(255, 255, 255)), "checked.png").c_str());
        grid.SetItemOverlappedImage({Save(Solid(24, 24, qRgb(255, 0, 0)), "o0.png")});
    }
    // Writes img under the temp directory and returns its path; a failed save is reported but does
    // not stop the test.
    std::string Save(const QImage &img, const char *pszName)
    {
        const std::string strPath = dir.Sub(pszName);
        EXPECT_TRUE(img.save(QString::fromStdString(strPath)));
        return strPath;
    }
    // Adds n cells labelled "cell i", each with a 40 x 30 JPEG whose red channel is 20 * i, so a
    // cell's picture can be told apart by red alone. n must not exceed 8, the size of data,
    // because each cell's user data points into it.
    void Fill(int n)
    {
        std::vector<_VeskListCtrlItem> vItems(n);
        for (int i = 0; i < n; ++i) {
            std::snprintf(vItems[i].szText, sizeof(vItems[i].szText), "cell %d", i);
            const QRgb c = qRgb(20 * i, 100, 0);
            std::snprintf(vItems[i].szImage, sizeof(vItems[i].szImage), "%s",
                          Save(Solid(40, 30, c), ("p" + std::to_string(i) + ".jpg").c_str()).c_str());
            vItems[i].pUserData = &data[i];
        }
        grid.AddItems(vItems);
        grid.DrawThumbnails();
    }
    // The grid's list view child, or null if the widget has none.
    QListWidget *View() { return grid.GetWidget()->findChild<QListWidget *>(); }
    // Renders cell i's icon at the cell size so that single pixels of it can be checked.
    QImage CellPicture(int i) { return View()->item(i)->icon().pixmap(QSize(240, 180)).toImage(); }

    // Members are destroyed in reverse order, so the temp directory and its picture files outlive
    // the grid and the parent.
    TempDir dir;
    RecordingParent parent;
    CVeskListCtrl grid;
    int data[8] = {};
};

} // namespace

// Picture checks allow 12 levels of error because the pictures are stored as JPEG and scaled up
// six times, from 40 x 30 to 240 x 180.
TEST_F(ListCtrlTest, CellsKeepTheirOrderLabelsAndSize)
{
    Fill(6);
    QListWidget *pView = View();
    ASSERT_NE(pView, nullptr);
    ASSERT_EQ(pView->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pView->item(i)->text().toStdString(), "cell " + std::to_string(i));
        const QImage img = CellPicture(i);
        EXPECT_EQ(img.size(), QSize(240, 180));
        EXPECT_NEAR(qRed(img.pixel(120, 90)), 20 * i, 12) << "cell " << i << " shows its own picture";
    }
    // Cells flow in rows: cell 1 right of cell 0, and later cells further down.
    EXPECT_GT(pView->visualItemRect(pView->item(1)).left(), pView->visualItemRect(pView->item(0)).right());
    EXPECT_GT(pView->visualItemRect(pView->item(5)).top(), pView->visualItemRect(pView->item(0)).bottom());
    // User data is returned by index; index 6, one past the last cell, gives null.
    EXPECT_EQ(grid.GetItemUserData(3), &data[3]);
    EXPECT_EQ(grid.GetItemUserData(6), nullptr);
}

// Checks are reported in ascending index order, whatever order they were set in. Index 7, one past
// the last of seven cells, is rejected, and -1 is never checked.
TEST_F(ListCtrlTest, CheckedCellsAreReportedInAscendingOrder)
{
    Fill(7);
    EXPECT_TRUE(grid.SetItemChecked(5, TRUE));
    EXPECT_TRUE(grid.SetItemChecked(2, TRUE));
    EXPECT_FALSE(grid.SetItemChecked(7, TRUE));
    EXPECT_FALSE(grid.IsCheckedItem(-1));
    std::vector<UINT> vChecked;
    grid.GetCheckedItem(vChecked);
    EXPECT_EQ(vChecked, (std::vector<UINT>{2, 5}));
    EXPECT_EQ(grid.GetCheckedItemCount(), 2);
    grid.SetItemChecked(5, FALSE);
    EXPECT_EQ(grid.GetCheckedItemCount(), 1);
    // SelectAllChecked(TRUE) checks every cell, and FALSE clears them all.
    grid.SelectAllChecked(TRUE);
    EXPECT_EQ(grid.GetCheckedItemCount(), 7);
    grid.SelectAllChecked(FALSE);
    grid.GetCheckedItem(vChecked);
    EXPECT_TRUE(vChecked.empty());
}

// The white check mark's top-left corner lands at (212, 152) of the cell picture. After
// UpdateDrawItem that pixel turns white while (211, 151) keeps its former colour, and cell 0,
// which is not redrawn, stays without the mark.
TEST_F(ListCtrlTest, RedrawingOneCellShowsItsNewCheckMark)
{
    Fill(3);
    const QRgb beside = CellPicture(1).pixel(211, 151);
    EXPECT_NE(CellPicture(1).pixel(212, 152), qRgb(255, 255, 255));
    grid.SetItemChecked(1, TRUE);
    grid.UpdateDrawItem(1);
    EXPECT_EQ(CellPicture(1).pixel(212, 152), qRgb(255, 255, 255));
    EXPECT_EQ(CellPicture(1).pixel(211, 151), beside);
    EXPECT_NE(CellPicture(0).pixel(212, 152), qRgb(255, 255, 255)) << "other cells unchanged";
}

// In the background mode a fill shows at once, with the default picture in
// every cell; the pictures follow as they are read.
TEST_F(ListCtrlTest, BackgroundPicturesFollowTheFillAndStaleOnesAreDropped)
{
    grid.SetPicturesInBackground(TRUE);
    // Polls the pending flag for up to 2000 rounds of event pumping, then requires that reading
    // has finished.
    auto waitForPictures = [&] {
        for (int i = 0; i < 2000 && grid.ArePicturesPending(); ++i)
            PumpEvents(2);
        EXPECT_FALSE(grid.ArePicturesPending());
    };
    Fill(4);
    // Right after the fill, reading is still pending and every cell shows the default picture.
    EXPECT_TRUE(grid.ArePicturesPending());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CellPicture(i).pixel(120, 90), qRgb(255, 0, 255)) << "cell " << i << " starts with the default";
    waitForPictures();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(qRed(CellPicture(i).pixel(120, 90)), 20 * i, 12) << "cell " << i << " shows its own picture";

    // A check mark drawn meanwhile keeps the picture that was read.
    grid.SetItemChecked(2, TRUE);
    // Cell 2's red of 40 is 20 * 2, so it still shows the picture read in the background rather
    // than the default.
    grid.UpdateDrawItem(2);
    EXPECT_NEAR(qRed(CellPicture(2).pixel(120, 90)), 40, 12);

    // A second fill right after the first: nothing of the first may land in it.
    Fill(4);
    // Four items with no picture path replace the first fill while its pictures may still be being
    // read. Each cell must end up with the default picture.
    std::vector<_VeskListCtrlItem> vItems(4);
    grid.AddItems(vItems);
    grid.DrawThumbnails();
    waitForPictures();
    // Extra pumping gives any result from the first fill time to arrive late and land in the wrong
    // cell.
    PumpEvents(50);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CellPicture(i).pixel(120, 90), qRgb(255, 0, 255)) << "cell " << i;
}

// The preparer is called with a picture path before the grid reads it. Here it creates late.png by
// copying a blue source, so cell 1 can only show blue if preparing comes first.
TEST_F(ListCtrlTest, ThePreparerMakesAPictureBeforeItIsRead)
{
    grid.SetPicturesInBackground(TRUE);
    const std::string strLate = dir.Sub("late.png");
    const std::string strSource = Save(Solid(40, 30, qRgb(0, 0, 250)), "source.png");
    std::atomic<int> nPrepared{0};
    grid.SetPicturePreparer([&](const std::string &strImage) {
        if (strImage == strLate) {
            std::filesystem::copy_file(strSource, strLate);
            ++nPrepared;
        }
    });
    // Item 0 has no picture path and shows the default; only item 1 names late.png.
    std::vector<_VeskListCtrlItem> vItems(2);
    std::snprintf(vItems[1].szImage, sizeof vItems[1].szImage, "%s", strLate.c_str());
    grid.AddItems(vItems);
    grid.DrawThumbnails();
    for (int i = 0; i < 2000 && grid.ArePicturesPending(); ++i)
        PumpEvents(2);
    // The preparer created late.png exactly once. A second call for that path would make copy_file
    // throw, since the file would already exist.
    EXPECT_EQ(nPrepared, 1);
    EXPECT_EQ(CellPicture(0).pixel(120, 90), qRgb(255, 0, 255));
    EXPECT_NEAR(qBlue(CellPicture(1).pixel(120, 90)), 250, 12);
}

// Clicks on cell 2, then cell 0, then the empty corner (990, 690). Only the two cell clicks are
// noted, in click order, each with the grid's id.
TEST_F(ListCtrlTest, AClickOnACellNotifiesItsIndexButEmptySpaceDoesNot)
{
    Fill(3);
    QListWidget *pView = View();
    ClickAt(pView->viewport(), pView->visualItemRect(pView->item(2)).center());
    ClickAt(pView->viewport(), pView->visualItemRect(pView->item(0)).center());
    ClickAt(pView->viewport(), QPoint(990, 690));
    const std::vector<Note> expected = {{UM_LIST_CLICKED, GRID_ID, 2}, {UM_LIST_CLICKED, GRID_ID, 0}};
    EXPECT_EQ(parent.vNotes, expected);
}

// A fill with no items removes every cell left from the previous fill, both from the view and from
// the control's count.
TEST_F(ListCtrlTest, AnEmptyFillLeavesNoStaleCells)
{
    Fill(3);
    std::vector<_VeskListCtrlItem> vNone;
    grid.AddItems(vNone);
    grid.DrawThumbnails();
    EXPECT_EQ(View()->count(), 0);
    EXPECT_EQ(grid.GetItemCount(), 0);
}

// The bottom-right corner lies beyond every cell, so it shows the back colour set in SetUp.
TEST_F(ListCtrlTest, TheBackColourFillsTheGrid)
{
    Fill(1);
    const QImage img = GrabWindow(grid);
    EXPECT_EQ(PixelColor(img, 990, 690), 0x500000u);
}

namespace
{

class ListBoxTest : public ::testing::Test
{
protected:
    // The tests below check three of the four default colours: the second as a row's back, the
    // third as a selected row's back and the fourth as the line closing each row.
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 300, 400), 0, WS_POPUP | WS_VISIBLE));
        ASSERT_TRUE(list.CreateWnd(&parent, CRect(0, 0, 300, 400), LIST_ID, WS_CHILD | WS_VISIBLE));
        list.SetDefaultColor(RGB(255, 255, 255), RGB(0, 0, 0), 0x808080, RGB(0, 0, 255));
    }
    QListWidget *View() { return list.GetWidget()->findChild<QListWidget *>(); }
    QRect RowRect(int i) { return View()->visualItemRect(View()->item(i)); }

    RecordingParent parent;
    CVeskList list;
};

} // namespace

// A text row is one line plus 4 pixels high, and an icon row is the larger of the line and 36,
// plus 4. The 201-character text has one space at position 100 and must wrap to at least two
// lines.
TEST_F(ListBoxTest, RowHeightFollowsTheTextOrTheIcon)
{
    TempDir dir;
    const std::string strIcon = dir.Sub("icon.png");
    ASSERT_TRUE(Solid(32, 32, qRgb(0, 200, 0)).save(QString::fromStdString(strIcon)));
    // Add returns the new picture's index, 0 here, and -1 for a file that does not exist.
    CVeskImageList images(32, 32);
    ASSERT_EQ(images.Add(strIcon.c_str()), 0);
    EXPECT_EQ(images.Add(dir.Sub("none.png").c_str()), -1);
    list.SetImageList(&images);
    list.AddString("one line");
    list.AddString("with icon", 0);
    list.AddString(std::string(200, 'w').insert(100, " "));
    // Pumps events so the rows are laid out before their heights are read.
    PumpEvents();
    const int nLine = QFontMetrics(View()->font()).height();
    EXPECT_EQ(list.GetItemHeight(0), nLine + 4);
    EXPECT_EQ(list.GetItemHeight(1), std::max(nLine, 36) + 4);
    EXPECT_GE(list.GetItemHeight(2), 2 * nLine + 4) << "long text wraps to more lines";
    // The icon is drawn 3 from the left and 2 from the top of its row.
    const QImage img = GrabWindow(list);
    const QRect rc = RowRect(1);
    EXPECT_EQ(PixelColor(img, rc.left() + 3, rc.top() + 2), RGB(0, 200, 0));
    // One column further left is no longer the icon.
    EXPECT_NE(PixelColor(img, rc.left() + 2, rc.top() + 2), RGB(0, 200, 0));
}

// Row 0's top shows the normal back colour, selected row 1 shows the selected back, and row 0's
// bottom pixel shows the closing line.
TEST_F(ListBoxTest, SelectedRowsUseTheSelectedBackAndRowsCloseWithALine)
{
    list.AddString("a");
    list.AddString("b");
    list.SetCurSel(1);
    PumpEvents();
    const QImage img = GrabWindow(list);
    const QRect rc0 = RowRect(0), rc1 = RowRect(1);
    EXPECT_EQ(PixelColor(img, rc0.right() - 2, rc0.top() + 1), RGB(0, 0, 0));
    EXPECT_EQ(PixelColor(img, rc1.right() - 2, rc1.top() + 1), 0x808080u);
    EXPECT_EQ(PixelColor(img, rc0.right() - 2, rc0.bottom()), RGB(0, 0, 255));
    EXPECT_TRUE(parent.vNotes.empty()) << "a program selection does not notify";
}

// A click on a disabled row neither notifies nor moves the selection, which stays on row 2 from
// the first click.
TEST_F(ListBoxTest, UserSelectionNotifiesButDisabledRowsCannotBeChosen)
{
    for (const char *psz : {"a", "b", "c"})
        list.AddString(psz);
    ASSERT_TRUE(list.EnableItem(1, FALSE));
    EXPECT_FALSE(list.IsItemEnabled(1));
    EXPECT_TRUE(list.IsItemEnabled(2));
    ClickAt(View()->viewport(), RowRect(2).center());
    ClickAt(View()->viewport(), RowRect(1).center());
    const std::vector<Note> expected = {{UM_LIST_CLICKED, LIST_ID, 2}};
    EXPECT_EQ(parent.vNotes, expected);
    EXPECT_EQ(list.GetCurSel(), 2);
}

// MoveTop(3) carries the row's text, item data, data pointer and disabled state to the top, and
// the selection follows it to row 0.
TEST_F(ListBoxTest, MovesCarryTextDataAndState)
{
    int nTarget = 0;
    for (const char *psz : {"a", "b", "c", "d"})
        list.AddString(psz, -1, static_cast<DWORD>(psz[0]));
    list.SetItemDataPtr(3, &nTarget);
    list.EnableItem(3, FALSE);
    ASSERT_TRUE(list.MoveTop(3));
    EXPECT_EQ(list.GetText(0), "d");
    EXPECT_EQ(list.GetItemData(0), static_cast<DWORD>('d'));
    EXPECT_EQ(list.GetItemDataPtr(0), &nTarget);
    EXPECT_FALSE(list.IsItemEnabled(0));
    EXPECT_EQ(list.GetCurSel(), 0);
    // Moving past either end fails: row 0 cannot go up, and row 3, the last, cannot go down.
    EXPECT_FALSE(list.MoveUp(0));
    EXPECT_FALSE(list.MoveDown(3));
    // From d, a, b, c, moving row 1 down swaps a and b, giving d, b, a, c.
    ASSERT_TRUE(list.MoveDown(1, FALSE));
    EXPECT_EQ(list.GetText(1), "b");
    EXPECT_EQ(list.GetText(2), "a");
    // DeleteString returns the number of rows left, here 3. After that, index 3 is past the end,
    // and so is inserting at 5 with only three rows.
    EXPECT_EQ(list.DeleteString(0), 3);
    EXPECT_EQ(list.DeleteString(3), CVeskList::LB_ERR);
    EXPECT_EQ(list.InsertString(5, "x"), CVeskList::LB_ERR);
    // None of these changes made by the program notifies the parent.
    EXPECT_TRUE(parent.vNotes.empty());
}
