// The dialog framework: the control table's id rule and creation order,
// notification routing, keys that never close a dialog, backgrounds,
// rounded corners and the text helpers.
#include "controls/vesk_edit.h"
#include "controls/vesk_image.h"
#include "controls/vesk_multi_image.h"
#include "controls/vesk_pie_bar.h"
#include "controls/vesk_progress_bar.h"
#include "controls/vesk_static.h"
#include "controls/vesk_switch.h"
#include "dialog/ui_functions.h"
#include "dialog/vesk_dialog.h"
#include "dialog/vesk_round_dialog.h"
#include "layout/layout.h"
#include "lists/list.h"
#include "lists/list_ctrl.h"
#include "window_test_util.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Tests drive the dialog framework through LoggingDialog, which appends its declared records to
// the control table in OnPreInitCtrls and turns each overridden notification handler into a logged
// string. A test fills in the size with PreSetSize and the records in declared before Create or
// DoModal, because the table is filled and the controls are made during creation. It then inspects
// children through GetChild, CtrlId2Idx and GetCtrlTable, or reads pixels, masks and window text.
// Rec builds a record at x, y with a width and height that default to 20.
_VeskCtrl Rec(int nKind, int nID, int x = 0, int y = 0, int cx = 20, int cy = 20)
{
    _VeskCtrl r;
    r.nKind = nKind;
    r.nID = nID;
    r.x = x;
    r.y = y;
    r.cx = cx;
    r.cy = cy;
    return r;
}

// A screen that declares a given table and logs what the framework calls.
class LoggingDialog : public CVeskDialog
{
public:
    // Appended after any preset records while the dialog is being created, so it must be filled in
    // before Create.
    CVeskCtrlArray declared;
    std::vector<std::string> log;
    // Set in OnPreInitCtrls: true only when the first record already owns a window by then, which
    // shows that preset records are created before this hook runs.
    bool bPreRecordsExistedAtPreInit = false;

    // Logs each UM_STN_CLICKED with its raw lParam before the base class dispatches it, so a test
    // can see the value a control sent next to the handler's id-only entry.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == UM_STN_CLICKED)
            log.push_back("lParam " + std::to_string(lParam));
        return CVeskDialog::WindowProc(msg, wParam, lParam);
    }

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override
    {
        // The emptiness check comes first so an empty table is never indexed.
        bPreRecordsExistedAtPreInit = !table.empty() && table[0].pWnd != nullptr;
        // Logs how many records the table held on entry, that is the presets: "pre 2" after two
        // preset records, "pre 0" with none.
        log.push_back("pre " + std::to_string(table.size()));
        table.insert(table.end(), declared.begin(), declared.end());
        return TRUE;
    }
    BOOL OnPostInitCtrls() override
    {
        // Logs 1 when the last record already owns a window at this point and 0 otherwise,
        // including for an empty table.
        log.push_back("post " + std::to_string(!GetCtrlTable().empty() && GetCtrlTable().back().pWnd));
        return TRUE;
    }
    void OnStnClicked(int id) override { Add("stn", id); }
    void OnSubctrlLbuttionDown(UINT w, LPARAM l) override { Add("down", w, l); }
    void OnSubctrlLbuttionUp(UINT w, LPARAM l) override { Add("up", w, l); }
    void OnRbuttonClicked(int id) override { Add("rbutton", id); }
    void OnListClicked(int id, int index) override { Add("list", id, index); }
    void OnLayoutClicked(int id, int item) override { Add("clicked", id, item); }
    void OnLayoutClickMoved(int id, int item) override { Add("moved", id, item); }
    void OnLayoutMarkClicked(int id, int mark) override { Add("mark", id, mark); }
    void OnLayoutRClicked(int id, int item) override { Add("rclicked", id, item); }
    void OnLayoutHoldPressed(int id, int item) override { Add("hold", id, item); }
    void OnMenuItemClicked(int item, long data) override { Add("menu", item, data); }

private:
    // -999 marks a missing second value, so one-argument handlers log "stn 11" rather than "stn 11
    // -999"; a real second value of -999 would be dropped the same way.
    void Add(const char *what, long a, long b = -999)
    {
        log.push_back(std::string(what) + " " + std::to_string(a) + (b == -999 ? "" : " " + std::to_string(b)));
    }
};

TEST(DialogFramework, IdRuleIndexesAndKindsThatCreateNothing)
{
    LoggingDialog dlg;
    dlg.PreSetSize(10, 20, 300, 200);
    // Seven records: id 7 at indices 0 and 4, kinds 8, 0 and 15 at indices 1, 3 and 6, and id -1
    // at indices 2 and 5.
    dlg.declared = {Rec(CTRLKIND_STATIC, 7),  Rec(8, 8),  Rec(CTRLKIND_IMAGE, -1), Rec(0, 9), Rec(CTRLKIND_STATIC, 7),
                    Rec(CTRLKIND_SWITCH, -1), Rec(15, -1)};
    ASSERT_TRUE(dlg.Create(nullptr));
    CRect rc;
    dlg.GetWindowRect(&rc);
    // PreSetSize takes x, y, width and height, so (10, 20, 300, 200) gives the rectangle (10, 20,
    // 310, 220).
    EXPECT_EQ(rc, CRect(10, 20, 310, 220));
    // Index 5 with id -1 gets 1005, but lookups compare the stored field.
    ASSERT_NE(dlg.GetChild(5), nullptr);
    EXPECT_EQ(dlg.GetChild(5)->GetDlgCtrlID(), 1005);
    EXPECT_EQ(dlg.GetChild(2)->GetDlgCtrlID(), 1002);
    EXPECT_EQ(dlg.CtrlId2Idx(1005), -1);
    // The first record still storing -1 is index 2, so the automatic id 1002 given to its window
    // is not written back into the table.
    EXPECT_EQ(dlg.CtrlId2Idx(-1), 2);
    // With id 7 at indices 0 and 4, the lookup answers the lower index.
    EXPECT_EQ(dlg.CtrlId2Idx(7), 0);
    // Indices 1, 3 and 6 hold kinds that create no window; 7 and -1 lie outside the seven-record
    // table.
    for (int index : {1, 3, 6, 7, -1})
        EXPECT_EQ(dlg.GetChild(index), nullptr) << index;
    EXPECT_EQ(dlg.CtrlId2Idx(8), 1); // kind 8 keeps its index
    EXPECT_NE(dynamic_cast<CVeskSwitch *>(dlg.GetChild(5)), nullptr);
}

TEST(DialogFramework, EachKindMakesItsControlClassAtTheRecordsRectangle)
{
    struct Case {
        int nKind;
        std::function<bool(CWnd *)> isClass;
    };
    // Each case pairs a kind with a check of the created object's class; the multiline flag is
    // what separates the two edit kinds.
    const std::vector<Case> cases = {
        {CTRLKIND_EDIT,
         [](CWnd *p) { return dynamic_cast<CVeskEdit *>(p) && !static_cast<CVeskEdit *>(p)->IsMultiline(); }},
        {CTRLKIND_EDIT_MULTILINE,
         [](CWnd *p) { return dynamic_cast<CVeskEdit *>(p) && static_cast<CVeskEdit *>(p)->IsMultiline(); }},
        {CTRLKIND_STATIC, [](CWnd *p) { return dynamic_cast<CVeskStatic *>(p) != nullptr; }},
        {CTRLKIND_SWITCH, [](CWnd *p) { return dynamic_cast<CVeskSwitch *>(p) != nullptr; }},
        {CTRLKIND_LIST, [](CWnd *p) { return dynamic_cast<CVeskList *>(p) != nullptr; }},
        {CTRLKIND_PROGRESS, [](CWnd *p) { return dynamic_cast<CVeskProgressBar *>(p) != nullptr; }},
        {CTRLKIND_LAYOUT, [](CWnd *p) { return dynamic_cast<CVeskLayout *>(p) != nullptr; }},
        {CTRLKIND_LISTCTRL, [](CWnd *p) { return dynamic_cast<CVeskListCtrl *>(p) != nullptr; }},
        {CTRLKIND_IMAGE, [](CWnd *p) { return dynamic_cast<CVeskImage *>(p) != nullptr; }},
        {CTRLKIND_PIEBAR, [](CWnd *p) { return dynamic_cast<CVeskPieBar *>(p) != nullptr; }},
        {CTRLKIND_MULTIIMAGE, [](CWnd *p) { return dynamic_cast<CVeskMultiImage *>(p) != nullptr; }},
    };
    LoggingDialog dlg;
    dlg.PreSetSize(0, 0, 400, 300);
    // Case i sits at x = 3 + i, so a control created from another record would show the wrong
    // geometry.
    for (size_t i = 0; i < cases.size(); ++i)
        dlg.declared.push_back(Rec(cases[i].nKind, -1, 3 + static_cast<int>(i), 5, 30, 40));
    ASSERT_TRUE(dlg.Create(nullptr));
    for (size_t i = 0; i < cases.size(); ++i) {
        CWnd *p = dlg.GetChild(static_cast<int>(i));
        ASSERT_NE(p, nullptr) << cases[i].nKind;
        EXPECT_TRUE(cases[i].isClass(p)) << cases[i].nKind;
        // The table's pWnd is the same object GetChild returns.
        EXPECT_EQ(dlg.GetCtrlTable()[i].pWnd, p);
        QRect g = p->GetWidget()->geometry();
        // The widget geometry takes the record's x, y, cx and cy as position and size.
        EXPECT_EQ(g, QRect(3 + static_cast<int>(i), 5, 30, 40)) << cases[i].nKind;
    }
}

TEST(DialogFramework, PresetRecordsAreCreatedBeforeTheScreenDeclaresItsOwn)
{
    LoggingDialog dlg;
    // Preset records come before anything the screen declares, so the screen's own record lands at
    // index 2.
    dlg.PreInitCtrls({Rec(CTRLKIND_STATIC, -1), Rec(CTRLKIND_STATIC, 50)});
    // An empty preset list leaves the two earlier presets in place, as the "pre 2" entry shows.
    dlg.PreInitCtrls({});
    dlg.declared = {Rec(CTRLKIND_STATIC, -1)};
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_TRUE(dlg.bPreRecordsExistedAtPreInit);
    // "post 1" shows that the last record, the screen's own, already had its window when
    // OnPostInitCtrls ran.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"pre 2", "post 1"}));
    EXPECT_EQ(dlg.GetChild(0)->GetDlgCtrlID(), 1000);
    // Automatic ids count from the combined index, so the screen's only record gets 1002, not
    // 1000.
    EXPECT_EQ(dlg.GetChild(2)->GetDlgCtrlID(), 1002);
}

TEST(DialogFramework, NotificationsReachTheirHandlersAndAnswerZero)
{
    struct Case {
        UINT msg;
        std::string expected;
    };
    // Each message is sent with wParam 11 and lParam 22; one-argument handlers log only the 11,
    // and the final case expects no handler entry at all.
    const std::vector<Case> cases = {
        {UM_STN_CLICKED, "stn 11"},
        {UM_SUBCTRL_LBUTTONDOWN, "down 11 22"},
        {UM_SUBCTRL_LBUTTONUP, "up 11 22"},
        {UM_LIST_CLICKED, "list 11 22"},
        {UM_LAYOUT_ITEM_CLICKED, "clicked 11 22"},
        {UM_LAYOUT_ITEM_HOLDPRESSED, "hold 11 22"},
        {UM_LAYOUT_MARK_CLICKED, "mark 11 22"},
        {UM_MENU_ITEM_CLICKED, "menu 11 22"},
        {UM_RBUTTON_CLICKED, "rbutton 11"},
        {UM_LAYOUT_ITEM_RCLICKED, "rclicked 11 22"},
        {UM_LAYOUT_ITEM_CLICKMOVED, "moved 11 22"},
        {0x46B, ""},
    };
    LoggingDialog dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    for (const Case &c : cases) {
        dlg.log.clear();
        // Every case, handled or not, answers zero.
        EXPECT_EQ(dlg.SendMessage(c.msg, 11, 22), 0);
        std::string got;
        for (const std::string &s : dlg.log)
            got += s.rfind("lParam", 0) == 0 ? "" : s;
        // std::hex prints the failing message number in hexadecimal.
        EXPECT_EQ(got, c.expected) << std::hex << c.msg;
    }
}

TEST(DialogFramework, ASwitchSendsItsNewStateButTheScreenGetsOnlyTheId)
{
    LoggingDialog dlg;
    dlg.PreSetSize(0, 0, 100, 100);
    dlg.declared = {Rec(CTRLKIND_SWITCH, 40, 10, 10, 30, 30), Rec(CTRLKIND_SWITCH, 41, 50, 10, 30, 30)};
    ASSERT_TRUE(dlg.Create(nullptr));
    auto *pOn = static_cast<CVeskSwitch *>(dlg.GetChild(0));
    auto *pOff = static_cast<CVeskSwitch *>(dlg.GetChild(1));
    // Only this switch reports clicks; the other keeps its default.
    pOn->m_bEnableStnClick = TRUE;
    ClickWindow(*pOn, CPoint(5, 5));
    EXPECT_TRUE(pOn->GetChecked());
    ClickWindow(*pOff, CPoint(5, 5)); // clicks not enabled: nothing
    EXPECT_FALSE(pOff->GetChecked());
    // "lParam 1" is the checked state the switch sent, while OnStnClicked receives only the id 40.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"pre 0", "post 1", "lParam 1", "stn 40"}));
}

// Sends a press and a release carrying the same text, which is what a text field inserts, for
// example "a" for Key_A.
void SendKey(QWidget *w, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

TEST(DialogFramework, EscapeAndReturnNeitherCloseTheDialogNorReachAnEdit)
{
    LoggingDialog dlg;
    dlg.PreSetSize(0, 0, 200, 100);
    dlg.declared = {Rec(CTRLKIND_EDIT_MULTILINE, 5, 0, 0, 200, 60)};
    bool bStillRunning = false;
    std::string text;
    // The checks must run while DoModal's loop is active, so they are queued before DoModal
    // blocks, and they end the loop with EndDialog.
    RunSoon([&] {
        auto *pEdit = static_cast<CVeskEdit *>(dlg.GetChild(0));
        // Keys go straight to the QPlainTextEdit inside the multiline edit, where Return would
        // otherwise add a line.
        auto *field = pEdit->GetWidget()->findChild<QPlainTextEdit *>();
        SendKey(field, Qt::Key_A, "a");
        SendKey(field, Qt::Key_Return, "\r");
        SendKey(field, Qt::Key_Escape);
        // Escape is also sent to the dialog widget itself, not only to the edit.
        SendKey(dlg.GetWidget(), Qt::Key_Escape);
        // Lets queued work run before the running state and the text are read.
        PumpEvents(20);
        bStillRunning = dlg.IsModalRunning();
        text = pEdit->GetWindowText();
        dlg.EndDialog(IDOK);
    });
    // DoModal returns the code passed to EndDialog, here IDOK.
    EXPECT_EQ(dlg.DoModal(), static_cast<INT_PTR>(IDOK));
    EXPECT_TRUE(bStillRunning);
    EXPECT_EQ(text, "a"); // typing works, Return added no line
}

TEST(DialogFramework, OpaqueAndTransparentBackgrounds)
{
    LoggingDialog dlg;
    dlg.PreSetSize(0, 0, 60, 40);
    _VeskCtrl see = Rec(CTRLKIND_STATIC, 1, 0, 0, 20, 20); // transparent back
    _VeskCtrl own = Rec(CTRLKIND_STATIC, 2, 30, 0, 20, 20);
    // Only this record sets crBack; the other keeps the default.
    own.crBack = RGB(0, 0, 255);
    dlg.declared = {see, own};
    ASSERT_TRUE(dlg.Create(nullptr));
    // Set after Create, so the colour has to reach the already created dialog.
    dlg.SetBackColor(RGB(0, 200, 0));
    QImage img = GrabWindow(dlg);
    EXPECT_EQ(PixelColor(img, 10, 10), RGB(0, 200, 0)); // the parent shows through
    // (40, 10) lies inside own, which spans x 30 to 50; (55, 35) is outside both children and
    // shows the dialog colour.
    EXPECT_EQ(PixelColor(img, 40, 10), RGB(0, 0, 255));
    EXPECT_EQ(PixelColor(img, 55, 35), RGB(0, 200, 0));
    EXPECT_EQ(dlg.GetBackColor(), RGB(0, 200, 0));

    LoggingDialog clear;
    // Set before Create, so creation itself must make the widget translucent.
    clear.SetBackColor(VESK_TRANSPARENT);
    clear.PreSetSize(0, 0, 30, 30);
    ASSERT_TRUE(clear.Create(nullptr));
    EXPECT_TRUE(clear.GetWidget()->testAttribute(Qt::WA_TranslucentBackground));
    QImage argb = clear.GetWidget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Alpha 0 at the centre means nothing is painted there.
    EXPECT_EQ(qAlpha(argb.pixel(15, 15)), 0);
}

TEST(DialogFramework, RoundedDialogCutsItsCornersAtEverySize)
{
    CVeskRoundDialog dlg(nullptr);
    dlg.PreSetSize(0, 0, 100, 50);
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.ShowWindow(SW_SHOW);
    QRegion mask = dlg.GetWidget()->mask();
    // The top-left corner pixel falls outside the mask, while the centre and the middle of the
    // right edge fall inside.
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.contains(QPoint(50, 25)));
    EXPECT_TRUE(mask.contains(QPoint(99, 25)));
    // Resizing must rebuild the mask: (199, 40) lies outside the old 100 by 50 window.
    dlg.SetSize(0, 0, 200, 80);
    mask = dlg.GetWidget()->mask();
    EXPECT_TRUE(mask.contains(QPoint(199, 40)));
    // The region is one pixel larger than the window: the far corners keep
    // their last pixel, the near one is cut.
    EXPECT_TRUE(mask.contains(QPoint(199, 79)));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
}

TEST(DialogFramework, FillStringCenterAlignedPadsWithBlanks)
{
    LoggingDialog dlg;
    dlg.PreSetSize(0, 0, 300, 100);
    dlg.declared = {Rec(CTRLKIND_STATIC, 1, 0, 0, 200, 30)};
    ASSERT_TRUE(dlg.Create(nullptr));
    CWnd *pText = dlg.GetChild(0);
    QFontMetrics fm(pText->GetWidget()->font());
    const std::string wide(400, 'W');
    // The wide text comes last, so the check after the loop sees its result.
    for (const std::string &text : {std::string("确定"), std::string("ab"), wide}) {
        VeskUI_FillStringCenterAligned(pText, text);
        // n counts single blanks but divides by the width of two, so n blanks fill about half the
        // free width; with a text 20 wide and two blanks 8 wide, n = (200 - 20) / 8 = 22.
        int n = (200 - fm.horizontalAdvance(QString::fromStdString(text))) / fm.horizontalAdvance("  ");
        // When n is below 1 the text is set unchanged, with no blanks.
        std::string expected = n < 1 ? text : std::string(static_cast<size_t>(n), ' ') + text;
        EXPECT_EQ(pText->GetWindowText(), expected);
    }
    EXPECT_EQ(pText->GetWindowText(), wide); // wider than the control: unchanged
}

TEST(DialogFramework, MeasureStringUsesTheWindowFontThenTheParents)
{
    LoggingDialog dlg;
    dlg.PreSetSize(0, 0, 300, 100);
    _VeskCtrl big = Rec(CTRLKIND_STATIC, 1);
    // Only this record sets a font size; the second record has none of its own.
    big.nFontSize = 30;
    dlg.declared = {big, Rec(CTRLKIND_STATIC, 2)};
    ASSERT_TRUE(dlg.Create(nullptr));
    int nBig = VeskUI_MeasureString(dlg.GetChild(0)->GetSafeHwnd(), "测试 text");
    int nParent = VeskUI_MeasureString(dlg.GetChild(1)->GetSafeHwnd(), "测试 text");
    EXPECT_GT(nBig, nParent);
    // A control with no font of its own measures the same as its parent dialog.
    EXPECT_EQ(nParent, VeskUI_MeasureString(dlg.GetSafeHwnd(), "测试 text"));

    // These windows are made with CreateWnd outside any dialog; for them, as for a null handle,
    // the measure answers -1.
    CWnd bare;
    ASSERT_TRUE(bare.CreateWnd(nullptr, CRect(0, 0, 10, 10), 0, WS_POPUP));
    CWnd child;
    ASSERT_TRUE(child.CreateWnd(&bare, CRect(0, 0, 5, 5), 3, WS_CHILD));
    EXPECT_EQ(VeskUI_MeasureString(child.GetSafeHwnd(), "x"), -1);
    EXPECT_EQ(VeskUI_MeasureString(nullptr, "x"), -1);
}

} // namespace
