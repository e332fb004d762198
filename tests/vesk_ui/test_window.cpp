// The window layer: messages across threads, their order, handles that
// outlive their window, timers, the window system's close, modal runs.
#include "window/dialog.h"
#include "window/win_api.h"
#include "window/wnd.h"
#include "window_test_util.h"

#include <QFontMetricsF>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

// Records every user message with the thread that handled it.
class RecordingWnd : public CWnd
{
public:
    struct Entry {
        UINT msg;
        WPARAM wParam;
        std::thread::id thread;
    };
    std::vector<Entry> entries;
    std::vector<UINT_PTR> timers;
    int nCloses = 0;

    // Messages at WM_USER and above are recorded with the handling thread. The result wParam * 2 +
    // lParam proves which call was answered: 20 * 2 + 1 = 41. Lower messages go to CWnd.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg >= WM_USER) {
            entries.push_back({msg, wParam, std::this_thread::get_id()});
            return static_cast<LRESULT>(wParam) * 2 + lParam;
        }
        return CWnd::WindowProc(msg, wParam, lParam);
    }
    void OnTimer(UINT_PTR id) override { timers.push_back(id); }
    // OnClose only counts and does not call the base class, so a close request is swallowed and
    // the window survives.
    void OnClose() override { ++nCloses; }
};

TEST(WindowLayer, SendFromAnotherThreadBlocksUntilTheGuiThreadHandledIt)
{
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 50, 50), 0, WS_POPUP));
    HWND h = wnd.GetSafeHwnd();
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        result = SendMessage(h, WM_USER + 5, 20, 1);
        returned = true;
    });
    // The worker cannot return before the GUI thread runs its queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The send is still blocked after 50 ms without the test thread running its queue. The
    // recorded entry carries the test thread's id, not the worker's.
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(result.load(), 41);
    ASSERT_EQ(wnd.entries.size(), 1u);
    EXPECT_EQ(wnd.entries[0].thread, std::this_thread::get_id());
}

TEST(WindowLayer, SentAndPostedMessagesFromAThreadArriveInOrder)
{
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 50, 50), 0, WS_POPUP));
    HWND h = wnd.GetSafeHwnd();
    std::thread worker([h] {
        for (WPARAM i = 0; i < 20; ++i) {
            // Every third message is sent and blocks; the rest are posted. wParam 0..19 must
            // arrive in order, so a send may not overtake posts made earlier by the same thread.
            if (i % 3 == 0)
                SendMessage(h, WM_USER + 1, i, 0);
            else
                PostMessage(h, WM_USER + 1, i, 0);
        }
    });
    EXPECT_TRUE(WaitUntil([&] { return wnd.entries.size() == 20; }));
    worker.join();
    for (WPARAM i = 0; i < wnd.entries.size(); ++i)
        EXPECT_EQ(wnd.entries[i].wParam, i);
}

TEST(WindowLayer, PostFromTheGuiThreadRunsLaterSendRunsAtOnce)
{
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 50, 50), 0, WS_POPUP));
    EXPECT_TRUE(wnd.PostMessage(WM_USER + 2, 1));
    // The send is handled at once and returns 2 * 2 + 0 = 4, while the earlier post waits. Only
    // after PumpEvents does it arrive, as the second entry.
    EXPECT_EQ(wnd.SendMessage(WM_USER + 3, 2), 4);
    ASSERT_EQ(wnd.entries.size(), 1u);
    PumpEvents();
    ASSERT_EQ(wnd.entries.size(), 2u);
    EXPECT_EQ(wnd.entries[1].msg, WM_USER + 2);
}

TEST(WindowLayer, AHandleOfADestroyedWindowFindsNothing)
{
    HWND h = nullptr;
    {
        RecordingWnd wnd;
        ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP));
        h = wnd.GetSafeHwnd();
        EXPECT_TRUE(IsWindow(h));
    }
    // A handle must stay dead after its window is gone, even once a new window exists. Send
    // returns 0, post fails on either thread, and the new window receives nothing.
    RecordingWnd other; // must not inherit the old handle
    ASSERT_TRUE(other.CreateWnd(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP));
    EXPECT_NE(other.GetSafeHwnd(), h);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SendMessage(h, WM_USER, 1, 1), 0);
    EXPECT_FALSE(PostMessage(h, WM_USER, 1, 1));
    RunInThread([h] { EXPECT_EQ(SendMessage(h, WM_USER, 1, 1), 0); });
    EXPECT_TRUE(other.entries.empty());
}

TEST(WindowLayer, ASenderIsReleasedWhenTheWindowDiesBeforeItsTurn)
{
    auto wnd = std::make_unique<RecordingWnd>();
    ASSERT_TRUE(wnd->CreateWnd(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP));
    HWND h = wnd->GetSafeHwnd();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        EXPECT_EQ(SendMessage(h, WM_USER + 9, 5, 0), 0);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The window is destroyed while the worker's send is still pending, because the test thread
    // has not run its queue. The sender must then get 0 and return, not wait forever.
    wnd.reset();
    EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
    worker.join();
}

TEST(WindowLayer, TimersFireWithTheirIdUntilKilled)
{
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP));
    HWND h = wnd.GetSafeHwnd();
    // SetTimer, called from another thread, returns the id. The first KillTimer succeeds and the
    // second fails because the timer no longer exists. After that, pumping adds no more timer
    // calls.
    RunInThread([h] { EXPECT_EQ(SetTimer(h, 100, 10), 100u); });
    ASSERT_TRUE(WaitUntil([&] { return wnd.timers.size() >= 2; }));
    EXPECT_EQ(wnd.timers[0], 100u);
    EXPECT_TRUE(wnd.KillTimer(100));
    EXPECT_FALSE(wnd.KillTimer(100));
    size_t n = wnd.timers.size();
    PumpEvents(50);
    EXPECT_EQ(wnd.timers.size(), n);
}

TEST(WindowLayer, TheWindowSystemsCloseBecomesWmCloseAndMaySwallowIt)
{
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP | WS_VISIBLE));
    // The widget's close turns into one OnClose call. Because the override swallows it, the window
    // stays visible and its handle stays valid.
    wnd.GetWidget()->close();
    EXPECT_EQ(wnd.nCloses, 1);
    EXPECT_TRUE(wnd.IsWindowVisible());
    EXPECT_TRUE(IsWindow(wnd.GetSafeHwnd()));
}

TEST(WindowLayer, ShowEnableMoveThroughHandlesFromAnotherThread)
{
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP));
    HWND h = wnd.GetSafeHwnd();
    RunInThread([h] {
        // EnableWindow returns whether the window was disabled before the call, and ShowWindow
        // returns FALSE because the window was hidden. MoveWindow takes x, y, width and height, so
        // (5, 6, 70, 80) gives the rectangle 5, 6, 75, 86.
        EXPECT_FALSE(EnableWindow(h, FALSE)); // was enabled
        EXPECT_TRUE(EnableWindow(h, TRUE));   // was disabled
        EXPECT_TRUE(MoveWindow(h, 5, 6, 70, 80, TRUE));
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_TRUE(IsWindowVisible(h));
    });
    CRect rc;
    wnd.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(5, 6, 75, 86));
    EXPECT_TRUE(wnd.IsWindowEnabled());
}

class EndingDialog : public CDialog
{
public:
    using CDialog::CDialog;
    int nAnswer = IDOK;
    BOOL bOwnerEnabledDuringRun = TRUE;
    CWnd *pOwner = nullptr;

protected:
    BOOL OnInitDialog() override
    {
        // The lambda runs inside DoModal's loop. It reads the owner's state first, then ends the
        // run with nAnswer.
        RunSoon([this] {
            if (pOwner)
                bOwnerEnabledDuringRun = pOwner->IsWindowEnabled();
            EndDialog(nAnswer);
        });
        return TRUE;
    }
};

TEST(WindowLayer, DoModalReturnsTheEndDialogValueAndRestoresItsOwner)
{
    RecordingWnd owner;
    ASSERT_TRUE(owner.CreateWnd(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP));
    // For each answer, DoModal must return it, keep the owner disabled during the run, re-enable
    // it afterwards, and clear the dialog's handle.
    for (int answer : {1, 2, 7}) {
        EndingDialog dlg(&owner);
        dlg.pOwner = &owner;
        dlg.nAnswer = answer;
        EXPECT_EQ(dlg.DoModal(), answer);
        EXPECT_FALSE(dlg.bOwnerEnabledDuringRun);
        EXPECT_TRUE(owner.IsWindowEnabled());
        EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    }
    owner.EnableWindow(FALSE);
    EndingDialog dlg(&owner);
    dlg.DoModal();
    EXPECT_FALSE(owner.IsWindowEnabled()); // disabled before, stays so
}

TEST(WindowLayer, CloseOfAModalDialogCancelsIt)
{
    class CloseDialog : public CDialog
    {
    protected:
        BOOL OnInitDialog() override
        {
            // Closing the widget during the modal run must end DoModal with IDCANCEL.
            RunSoon([this] { GetWidget()->close(); });
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), static_cast<INT_PTR>(IDCANCEL));
}

} // namespace

// A positive font height is the character cell, as on Windows: text of that
// height fits a row of that height (menus put font 20 in 24-pixel rows). A
// negative height is the em size.
TEST(WindowLayer, FontHeightsAreCellHeightsUnlessNegative)
{
    struct Case {
        int nHeight;
        bool bCell; // true: line height within a pixel of nHeight; false: em size |nHeight|
    };
    // For positive heights, ascent plus descent must be within one pixel of the height. For
    // negative heights, the pixel size must equal the magnitude.
    const Case cases[] = {{12, true}, {20, true}, {24, true}, {48, true}, {-12, false}, {-20, false}};
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 100, 30), 0, WS_POPUP));
    for (const Case &c : cases) {
        wnd.SetFont(VeskFont{"", c.nHeight, 700, false});
        QFont font = wnd.GetWidget()->font();
        if (c.bCell) {
            QFontMetricsF metrics(font);
            EXPECT_NEAR(metrics.ascent() + metrics.descent(), c.nHeight, 1.0) << c.nHeight;
        } else {
            EXPECT_EQ(font.pixelSize(), -c.nHeight);
        }
    }
}
