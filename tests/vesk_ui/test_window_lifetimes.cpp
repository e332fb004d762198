// Lifetimes and threads of the window layer and the controls: objects that
// die during their own run or before their widgets' users, keys seen once,
// waits that let other threads' sends through, boxes asked from a thread,
// and senders while the application ends. Run under valgrind or ASan to see
// the freed-memory faults these guard against.
#include "controls/message_box_answer.h"
#include "controls/vesk_edit.h"
#include "controls/vesk_message_box.h"
#include "lists/list.h"
#include "lists/list_ctrl.h"
#include "window/dialog.h"
#include "window/win_api.h"
#include "window/wnd.h"
#include "window_test_util.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

TEST(WindowLifetimes, ADialogDeletedDuringItsOwnModalRunReturnsCancel)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateWnd(nullptr, CRect(0, 0, 80, 80), 0, WS_POPUP));
    auto *pDlg = new CDialog(&owner);
    RunSoon([pDlg] { delete pDlg; });
    EXPECT_EQ(pDlg->DoModal(), static_cast<INT_PTR>(IDCANCEL));
    EXPECT_EQ(CDialog::GetActiveModal(), nullptr);
    EXPECT_TRUE(owner.IsWindowEnabled()); // given back although the dialog is gone
}

// The parent window goes first and takes the controls' widgets with it;
// the control objects live on and are still called.
TEST(WindowLifetimes, ControlsWhoseWidgetsDiedWithTheirParentAreSafeToCall)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 300, 300), 0, WS_POPUP));
    CVeskList list;
    CVeskListCtrl grid;
    CVeskEdit line, multi;
    ASSERT_TRUE(list.CreateWnd(&parent, CRect(0, 0, 100, 100), 1, WS_CHILD));
    ASSERT_TRUE(grid.CreateWnd(&parent, CRect(0, 100, 100, 100), 2, WS_CHILD));
    ASSERT_TRUE(line.CreateWnd(&parent, CRect(100, 0, 100, 30), 3, WS_CHILD));
    ASSERT_TRUE(multi.CreateWnd(&parent, CRect(100, 40, 100, 60), 4, WS_CHILD | 0x0004u));
    ASSERT_EQ(list.AddString("row"), 0);
    line.SetWindowText("before");
    multi.SetWindowText("before");
    std::vector<_VeskListCtrlItem> vItems(2);
    grid.AddItems(vItems);
    grid.DrawThumbnails();

    parent.DestroyWindow();
    // The widgets go at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(list.InsertString(0, "x"), CVeskList::LB_ERR);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurSel(), CVeskList::LB_ERR);
    line.SetWindowText("after");
    multi.SetWindowText("after");
    line.SetReadOnly(TRUE);
    multi.SetTextColor(RGB(1, 2, 3));
    EXPECT_EQ(line.GetWindowText(), ""); // no window, no text, as after DestroyWindow
    grid.DrawThumbnails();
    grid.RemoveAllItems();
    EXPECT_EQ(grid.GetItemCount(), 0);
}

class KeyCountingDialog : public CDialog
{
public:
    int nKeys = 0;
    BOOL PreTranslateMessage(MSG *pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == 'A')
            ++nKeys;
        return CDialog::PreTranslateMessage(pMsg);
    }
};

// A key typed on the dialog itself, and on a child that leaves it to its
// parents (the toolkit then offers it to each parent in turn).
TEST(WindowLifetimes, EachKeyPressIsPreTranslatedOnce)
{
    KeyCountingDialog dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.MoveWindow(0, 0, 100, 100);
    dlg.ShowWindow(SW_SHOW);
    CWnd child;
    ASSERT_TRUE(child.CreateWnd(&dlg, CRect(0, 0, 50, 50), 1, WS_CHILD | WS_VISIBLE));
    for (QWidget *w : {dlg.GetWidget(), child.GetWidget()}) {
        dlg.nKeys = 0;
        // As the toolkit delivers a key: the shortcut check first, then the
        // press unless a shortcut took it.
        for (int i = 0; i < 3; ++i) {
            QKeyEvent check(QEvent::ShortcutOverride, Qt::Key_A, Qt::NoModifier, "a");
            check.ignore();
            QApplication::sendEvent(w, &check);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
            QApplication::sendEvent(w, &release);
        }
        EXPECT_EQ(dlg.nKeys, 3) << (w == dlg.GetWidget() ? "on the dialog" : "on the child");
    }
}

class RecordingWnd : public CWnd
{
public:
    std::vector<UINT> vMsgs;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg >= WM_USER)
            vMsgs.push_back(msg);
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

// The quit's wait for a thread that sends to the waiting thread's window:
// the send is handled during the wait, a post waits for the message loop.
TEST(WindowLifetimes, AWaitHandlesSendsOfTheThreadItWaitsFor)
{
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 50, 50), 0, WS_POPUP));
    HWND h = wnd.GetSafeHwnd();
    std::atomic<bool> bEnded{false};
    std::thread worker([&] {
        PostMessage(h, WM_USER + 1, 0, 0);
        SendMessage(h, WM_USER + 2, 0, 0);
        bEnded = true;
    });
    EXPECT_TRUE(WaitHandlingSentMessages([&] { return bEnded.load(); }, 10000));
    worker.join();
    EXPECT_EQ(wnd.vMsgs, (std::vector<UINT>{WM_USER + 2}));
    PumpEvents(20);
    EXPECT_EQ(wnd.vMsgs, (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
    // A wait that ends by its limit says so.
    EXPECT_FALSE(WaitHandlingSentMessages([] { return false; }, 30));
}

// A box asked from a worker thread is shown by the GUI thread and its
// answer comes back: the hook's answer, or the operator's Cancel.
TEST(WindowLifetimes, AMessageBoxAskedFromAThreadAnswersOkOrCancel)
{
    int nHooked = -1;
    VeskMessageBox_SetNextAnswer(IDOK);
    RunInThread([&] { nHooked = VeskMessageBox("from a thread", "询问", 1, 0, nullptr); });
    EXPECT_EQ(nHooked, static_cast<int>(IDOK));

    // The box runs modally inside this thread's event loop: the operator's
    // Cancel comes from a timer of that loop.
    std::string strShownText;
    std::function<void()> fnCancelWhenShown = [&] {
        CDialog *pBox = CDialog::GetActiveModal();
        if (pBox == nullptr) {
            RunSoon(fnCancelWhenShown, 20);
            return;
        }
        strShownText = VeskMessageBox_LastText();
        pBox->EndDialog(IDCANCEL);
    };
    RunSoon(fnCancelWhenShown, 20);
    std::atomic<int> nShown{-1};
    std::thread worker([&] { nShown = VeskMessageBox("shown", "询问", 1, 0, nullptr); });
    ASSERT_TRUE(WaitUntil([&] { return nShown.load() != -1; }, 10000));
    worker.join();
    EXPECT_EQ(strShownText, "shown");
    EXPECT_EQ(nShown.load(), static_cast<int>(IDCANCEL));
}

// Threads that send and post while the application object goes away are
// answered (0 or FALSE) and never reach a freed queue; in a child process,
// as the application cannot come back.
void EndApplicationUnderSenders()
{
    auto *pWnd = new RecordingWnd;
    pWnd->CreateWnd(nullptr, CRect(0, 0, 50, 50), 0, WS_POPUP);
    HWND h = pWnd->GetSafeHwnd();
    std::atomic<bool> bStop{false};
    std::vector<std::thread> vThreads;
    for (int i = 0; i < 4; ++i) {
        vThreads.emplace_back([&, i] {
            while (!bStop) {
                if (i % 2 == 0)
                    SendMessage(h, WM_USER + 1, 0, 0);
                else
                    PostMessage(h, WM_USER + 2, 0, 0);
            }
        });
    }
    PumpEvents(50);
    delete QCoreApplication::instance();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bStop = true;
    for (std::thread &t : vThreads)
        t.join();
    _exit(0);
}

TEST(WindowLifetimes, SendersWhileTheApplicationEndsAreReleased)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(EndApplicationUnderSenders(), testing::ExitedWithCode(0), "");
}

} // namespace
