// Every screen and dialog of the console on the screen size this program
// runs with (it is built once per common tablet and laptop size): opened the
// way the operator opens it, each must lie on the screen, no two touch
// targets may overlap, none may be cut by its window, and every text must fit
// its control. It runs in Chinese and, built again, in English (the longer
// words). With VESK_PICTURE_DIR set, each screen and dialog is also
// kept as a picture, the info box of a doubted node among them (docs/ holds
// the main screen and the batch upload manager of 1280 x 800).
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/stn_ctrl.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_static.h"
#include "device/session_messages.h"
#include "dialog/ui_functions.h"
#include "dialog/vesk_dialog.h"
#include "layout/layout.h"
#include "lists/list_ctrl.h"
#include "main_screen_fixture.h"
#include "project/project.h"
#include "project/transfer_record.h"
#include "screen_test_util.h"
#include "screens/info_panel.h"
#include "screens/main_menu.h"
#include "screens/project_ctrl_menu.h"
#include "screens/project_mngr.h"
#include "screens/site_check_panel.h"
#include "screens/upload_mngr.h"
#include "screens/wait_dialog.h"
#include "window/dialog.h"
#include "window_test_util.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

QRect ScreenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

QRect WindowRect(const CWnd &wnd)
{
    CRect rc;
    wnd.GetWindowRect(&rc);
    return QRect(rc.left, rc.top, rc.Width(), rc.Height());
}

std::string Name(const CWnd &wnd)
{
    return "control " + std::to_string(wnd.GetDlgCtrlID()) + " \"" + wnd.GetWindowText() + "\"";
}

bool IsTouchTarget(const _VeskCtrl &r)
{
    switch (r.nKind) {
    case CTRLKIND_EDIT:
    case CTRLKIND_EDIT_MULTILINE:
    case CTRLKIND_SWITCH:
    case CTRLKIND_LIST:
    case CTRLKIND_LAYOUT:
    case CTRLKIND_LISTCTRL:
        return true;
    default:
        break;
    }
    const auto *pStn = dynamic_cast<const CVeskStnCtrl *>(r.pWnd);
    return pStn != nullptr && pStn->m_bEnableStnClick;
}

// Where a static's text lies on the screen, laid out as it draws it (word
// wrap, tab stops every eight average characters); empty for other controls.
QRect TextRect(const CWnd &wnd)
{
    const QWidget *w = wnd.GetWidget();
    const std::string strText = wnd.GetWindowText();
    if (dynamic_cast<const CVeskStatic *>(&wnd) == nullptr || w == nullptr || strText.empty())
        return QRect();
    const QFontMetrics fm(w->font());
    const QRect needed = fm.boundingRect(QRect(0, 0, w->width(), 100000),
                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs,
                                         QString::fromStdString(strText), 8 * fm.averageCharWidth());
    return needed.translated(WindowRect(wnd).topLeft());
}

// The text fits its control, and is at least 16 pixels high.
void ExpectTextFits(const CWnd &wnd, const QRect &rcText)
{
    const QRect rc = WindowRect(wnd);
    EXPECT_LE(rcText.right(), rc.right() + 1) << Name(wnd) << " is cut at the right";
    EXPECT_LE(rcText.bottom(), rc.bottom() + 1) << Name(wnd) << " is cut at the bottom";
    EXPECT_GE(QFontMetrics(wnd.GetWidget()->font()).height(), 16) << Name(wnd) << " has a text under 16 pixels";
}

// The window lies on the screen; each control shown lies in the window (for a
// text, the text does: a menu entry's box reaches past its menu by design),
// its text fits, and no two touch targets overlap, except a label lying
// wholly on its own plate (one button of two controls).
// bAnyControl: no two controls shown may overlap at all, touch targets or not
// (for the screens whose every place is this program's choice).
void ExpectFits(const CVeskDialog &dlg, const std::string &strWhat, bool bAnyControl = false)
{
    SCOPED_TRACE(strWhat);
    const QRect rcWindow = WindowRect(dlg);
    EXPECT_TRUE(ScreenRect().contains(rcWindow))
        << "window at " << rcWindow.x() << "," << rcWindow.y() << " " << rcWindow.width() << "x" << rcWindow.height();
    std::vector<std::pair<const CWnd *, QRect>> vTargets;
    for (const _VeskCtrl &r : dlg.GetCtrlTable()) {
        const QWidget *w = r.pWnd != nullptr ? r.pWnd->GetWidget() : nullptr;
        // A control of a pixel or less is none (the box declares one outside itself).
        if (w == nullptr || !w->isVisibleTo(dlg.GetWidget()) || w->width() <= 1 || w->height() <= 1)
            continue;
        const QRect rc = WindowRect(*r.pWnd);
        const QRect rcText = TextRect(*r.pWnd);
        EXPECT_TRUE(rcWindow.contains(rcText.isNull() ? rc : rcText)) << Name(*r.pWnd) << " is cut by its window";
        if (!rcText.isNull())
            ExpectTextFits(*r.pWnd, rcText);
        if (bAnyControl || IsTouchTarget(r))
            vTargets.emplace_back(r.pWnd, rc);
    }
    for (size_t i = 0; i < vTargets.size(); ++i) {
        for (size_t j = i + 1; j < vTargets.size(); ++j) {
            const QRect &a = vTargets[i].second, &b = vTargets[j].second;
            EXPECT_TRUE(!a.intersects(b) || a.contains(b) || b.contains(a))
                << Name(*vTargets[i].first) << " overlaps " << Name(*vTargets[j].first);
        }
    }
}

CVeskDialog &Panel(int nSlot)
{
    return *dynamic_cast<CVeskDialog *>(GetPanel(nSlot));
}

// The screen as the operator sees it: the windows given, back to front, as
// "<name>_<width>x<height>.png".
void KeepScreen(const std::vector<const CWnd *> &vWindows, const char *pszName)
{
    const char *pszDir = std::getenv("VESK_PICTURE_DIR");
    if (pszDir == nullptr)
        return;
    QImage img(ScreenRect().size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter painter(&img);
    for (const CWnd *pWnd : vWindows)
        painter.drawImage(WindowRect(*pWnd).topLeft(), GrabWindow(const_cast<CWnd &>(*pWnd)));
    painter.end();
    const std::string strSize = std::to_string(img.width()) + "x" + std::to_string(img.height());
    EXPECT_TRUE(img.save(QString::fromStdString(std::string(pszDir) + "/" + pszName + "_" + strSize + ".png")));
}

// The longest texts the program shows in its boxes (in the language this
// test runs in), with the box sizes it uses.
struct BoxCase {
    const char *context, *prefix, *text;
    UINT type;
    int cx, cy;
    std::string Text() const { return std::string(prefix) + TrText(context, text); }
};
const BoxCase kBoxes[] = {
    {"CVeskOperatorDlg", "", "\n被多点指为最近点的点不允许被设置为过门点,请先去除部分指向!", 0, 240, 160},
    {"CUploadMngr", "", " 全部处理完毕，请检查状态是否正常，如存错误请重新上传！", 0, 240, 160},
    {"CUploadMngr", "", "退出将终止当前上传任务，请确认是否退出？", 1, 240, 160},
    {"CMainMenu", "", " 重启指令发送成功，设备将在数分钟内重启完毕，请等待!", 0, 240, 160},
    {"CUploadControl", "", " 上传终止或部分数据未成功上传, 请检查网络连接之后重新上载", 0, 240, 160},
    {"CMainMenu",
     "Global Version:ver2.9.2\n-------------------------------------------\nOper:ver2.9.2 Dec  4 2017 13:48:23",
     "\n\nVeskCapture:未连接\n", 0, 320, 280},
};

class ScreenFit : public MainScreenTest
{
protected:
    ScreenFit() : MainScreenTest(true, R"({"enable_setting":"enabled"})") {}

    // A project with a long name and a node near the plan's bottom right corner.
    std::string MakeLongProject()
    {
        return MakeProject({"一层客厅与餐厅", "二层"},
                           {{0, 120, 140}, {0, 400, 300, NODE_STATUS_FAILED}, {0, 2000, 2000, NODE_STATUS_READY}},
                           "滨江花园三号楼一单元1201室全屋扫描");
    }

    // The node as a layout build that doubted its placement leaves it: its
    // match share (the info box's longest line then) and its alert on the plan.
    void DoubtPlacement(int32_t nNode)
    {
        Project().UpdateNode(nNode, [](NodeInfo &t) {
            t.match_share = 0.23f;
            t.layout_alert = 3;
        });
        Plan().SetItemMask(ItemOf(nNode), Plan().GetItemMask(ItemOf(nNode)) | LAYOUT_MASK_ALERT);
    }

    // Opens the project as a tap on its cell does, with both side panels.
    void OpenProject(const std::string &strGuid)
    {
        ASSERT_NE(Load(strGuid), 0);
        GetPanel(PANEL_PROJECT_MNGR)->ShowWindow(SW_HIDE);
        GetPanel(PANEL_PROJECT_CTRL_MENU)->ShowWindow(SW_SHOW);
        PumpEvents(20);
    }

    // Waits for a dialog a click may open only once its notification has
    // come through; then no check is left waiting (it would outlive its flag).
    static bool Seen(const bool &bSeen)
    {
        const bool bIn = WaitUntil([&] { return bSeen; }, 5000);
        CancelPendingAnswers();
        return bIn;
    }

    // Runs the dialog the next action opens through check, then cancels it.
    void CheckNextDialog(const std::string &strWhat, const std::function<void()> &action)
    {
        bool bSeen = false;
        InNextDialog([&](CDialog &dlg) {
            bSeen = true;
            if (auto *pDlg = dynamic_cast<CVeskDialog *>(&dlg)) {
                ExpectFits(*pDlg, strWhat);
                std::string strName = strWhat;
                std::replace(strName.begin(), strName.end(), ' ', '_');
                KeepScreen({&m_dlg, pDlg}, strName.c_str());
            }
            dlg.EndDialog(IDCANCEL);
        });
        action();
        EXPECT_TRUE(Seen(bSeen)) << strWhat << " did not open";
    }
};

TEST_F(ScreenFit, ProjectManagerAndMainMenu)
{
    for (int i = 0; i < 30; ++i)
        MakeProject({"场景1"}, {}, "样板间 " + std::to_string(i + 1) + " 号楼全屋扫描");
    Run([&] {
        CVeskDialog &mngr = Panel(PANEL_PROJECT_MNGR);
        // The list is read in the background: check it once its cells are in.
        CWnd *pCounter = mngr.GetChild(mngr.CtrlId2Idx(CProjectMngr::IDC_COUNTER));
        ASSERT_NE(pCounter, nullptr);
        EXPECT_TRUE(WaitUntil([&] { return pCounter->GetWindowText().rfind("30 models", 0) == 0; }, 10000))
            << pCounter->GetWindowText();
        PumpEvents(20);
        ExpectFits(mngr, "project manager");
        KeepScreen({&mngr}, "project_mngr");
        CVeskDialog &menu = Panel(PANEL_MAIN_MENU);
        menu.SendMessage(0x42A);
        ASSERT_TRUE(WaitUntil([&] { return WindowRect(menu).left() == 0; }));
        ExpectFits(menu, "main menu");
        KeepScreen({&mngr, &menu}, "main_menu");
        CheckNextDialog("upgrade manager", [&] { ::TapCtrl(menu, CMainMenu::IDC_UPGRADE); });
        CheckNextDialog("version information", [&] { ::TapCtrl(menu, CMainMenu::IDC_ABOUT); });
        menu.SendMessage(0x42A);
        ASSERT_TRUE(WaitUntil([&] { return WindowRect(menu).right() < 0; }));
    });
}

TEST_F(ScreenFit, MainScreenWithItsPanels)
{
    const std::string strGuid = MakeLongProject();
    Run([&] {
        OpenProject(strGuid);
        CVeskDialog &ctrl = Panel(PANEL_PROJECT_CTRL_MENU);
        // The longest texts the panel shows while a node downloads and the
        // project uploads.
        ctrl.SendMessage(VESKMSG_NODE_EVENT, 6, 0);
        ctrl.SendMessage(VESKMSG_PROGRESS, 3, 100);
        ctrl.SendMessage(VESKMSG_NET_STATE, 0, 0);
        if (CWnd *pStop = ctrl.GetChild(ctrl.CtrlId2Idx(CProjectCtrlMenu::IDC_UPLOAD_STOP)))
            pStop->ShowWindow(SW_SHOW);
        ExpectFits(ctrl, "scan control menu", true);
        ExpectFits(m_dlg, "main screen", true);
        KeepScreen({&m_dlg, &ctrl}, "main_screen");

        m_dlg.SendMessage(VESKMSG_SHOW_INFO_PANEL);
        ExpectFits(*m_dlg.GetInfoPanel(), "information panel");
        KeepScreen({&m_dlg, &ctrl, m_dlg.GetInfoPanel()}, "info_panel");
        m_dlg.GetInfoPanel()->ShowWindow(SW_HIDE);

        CVeskDialog &pre = Panel(PANEL_PRE_EDIT_MENU);
        pre.ShowWindow(SW_SHOW);
        ExpectFits(pre, "pre-edit menu");
        KeepScreen({&m_dlg, &pre}, "pre_edit_menu");
        pre.ShowWindow(SW_HIDE);
    });
}

// The site check panel in the scan control menu's place, opened by its entry,
// over a project with red nodes (outlined on the plan beside it).
TEST_F(ScreenFit, SiteCheckPanel)
{
    const std::string strGuid = MakeLongProject();
    Run([&] {
        OpenProject(strGuid);
        CVeskDialog &ctrl = Panel(PANEL_PROJECT_CTRL_MENU);
        ::TapCtrl(ctrl, CProjectCtrlMenu::IDC_SITE_CHECK);
        CVeskDialog &panel = *m_dlg.GetSiteCheckPanel();
        ASSERT_TRUE(WaitUntil([&] { return panel.IsWindowVisible(); }));
        PumpEvents(50);
        ExpectFits(panel, "site check panel", true);
        KeepScreen({&m_dlg, &panel}, "site_check");
        ::TapCtrl(panel, CSiteCheckPanel::IDC_BACK);
        EXPECT_TRUE(WaitUntil([&] { return ctrl.IsWindowVisible(); }));
    });
}

TEST_F(ScreenFit, DialogsOfTheMainScreen)
{
    const std::string strGuid = MakeLongProject();
    Run([&] {
        OpenProject(strGuid);
        CheckNextDialog("new project", [&] { m_dlg.SendMessage(VESKMSG_NEW_PROJECT); });
        CheckNextDialog("project properties", [&] { m_dlg.SendMessage(VESKMSG_PROJECT_PROP); });
        CheckNextDialog("new scene", [&] { m_dlg.SendMessage(VESKMSG_ADD_SCENE); });
        CheckNextDialog("scene properties", [&] { m_dlg.SendMessage(VESKMSG_EDIT_SCENE); });
        CheckNextDialog("settings", [&] { m_dlg.SendMessage(VESKMSG_SYSTEM_SETTING); });
        // The node's extended information, from the node's action menu.
        std::vector<std::string> vEntries;
        AnswerNextMenu(vEntries, 7); // "设置扫描点扩展信息" of a finished node
        CheckNextDialog("node properties", [&] { RightClickNode(1); });
    });
}

// Whether a control of the dialog shows the text.
bool ShowsText(const CVeskDialog &dlg, const std::string &strText)
{
    for (const _VeskCtrl &r : dlg.GetCtrlTable())
        if (r.pWnd != nullptr && r.pWnd->GetWindowText().find(strText) != std::string::npos)
            return true;
    return false;
}

TEST_F(ScreenFit, PopUpMenusAtTheNode)
{
    const std::string strGuid = MakeLongProject();
    // Node 1 all on the server, node 3's upload failed: the info box's longest stage lines.
    auto Entry = [](const std::string &strNode, const std::string &strState) {
        const std::string strName = "color_location_" + strNode + ".7z";
        return "\"location_" + strNode + "\":{\"archive\":{\"state\":\"ok\",\"archives\":{\"" + strName +
               "\":{\"state\":\"ok\"}}},\"server\":{\"oss\":{\"state\":\"" + strState + "\",\"archives\":{\"" +
               strName + "\":{\"state\":\"" + strState + "\"}}}}}";
    };
    ASSERT_TRUE(WriteTextFile(TransferRecordPath(GetConfig().GetProjectRoot() + "/" + strGuid),
                              "{" + Entry("01", "ok") + "," + Entry("03", "failed: error -2") + "}"));
    Run([&] {
        OpenProject(strGuid);
        DoubtPlacement(3);
        for (int32_t nNode : {1, 3}) {
            // Node 3 lies beyond the plan's bottom right corner: pan until it
            // shows, near that corner.
            Plan().SetItemCoordinateOffset(0, 0);
            for (int i = 0; i < 40 && !Plan().GetWidget()->rect().contains(DiscPoint(nNode).x, DiscPoint(nNode).y);
                 ++i) {
                int x = 0, y = 0;
                Plan().GetItemCoordinateOffset(x, y);
                Plan().SetItemCoordinateOffset(x - 64, y - 64);
            }
            const CPoint p = DiscPoint(nNode);
            QCursor::setPos(Plan().GetWidget()->mapToGlobal(QPoint(p.x, p.y)));
            bool bSeen = false;
            InNextMenu([&](CDialog &dlg) {
                bSeen = true;
                ExpectFits(dynamic_cast<CVeskDialog &>(dlg), "node action menu of node " + std::to_string(nNode));
                dlg.EndDialog(IDCANCEL);
            });
            RightClickNode(nNode);
            EXPECT_TRUE(Seen(bSeen)) << "no action menu for node " << nNode;
            bSeen = false;
            InNextMenu([&](CDialog &dlg) {
                bSeen = true;
                auto &box = dynamic_cast<CVeskDialog &>(dlg);
                ExpectFits(box, "node info box of node " + std::to_string(nNode));
                EXPECT_TRUE(ShowsText(box, TrText("CVeskOperatorDlg", "传输: ") +
                                               TrText("TransferStage", nNode == 1 ? "已上传并校验" : "上传校验失败")))
                    << nNode;
                KeepScreen({&m_dlg, &box}, nNode == 1 ? "node_info" : "node_info_alert");
                dlg.EndDialog(IDCANCEL);
            });
            TapNode(nNode);
            EXPECT_TRUE(Seen(bSeen)) << "no info box for node " << nNode;
        }
        bool bSeen = false;
        InNextMenu([&](CDialog &dlg) {
            bSeen = true;
            ExpectFits(dynamic_cast<CVeskDialog &>(dlg), "scene menu");
            dlg.EndDialog(IDCANCEL);
        });
        m_dlg.SendMessage(VESKMSG_SCENE_MENU);
        EXPECT_TRUE(Seen(bSeen)) << "no scene menu";
    });
}

TEST_F(ScreenFit, BatchUploadManager)
{
    std::vector<std::string> vGuids;
    for (int i = 0; i < 10; ++i)
        vGuids.push_back(MakeProject({"场景1"}, {}, "东湖办公楼第" + std::to_string(i + 1) + "层全部房间与走廊"));
    Run([&] {
        CVeskDialog &mngr = Panel(PANEL_PROJECT_MNGR);
        ::TapCtrl(mngr, CProjectMngr::IDC_LOCK);
        for (int k = 1; k <= 10; ++k)
            TapGridCell(mngr, CProjectMngr::IDC_GRID, k);
        bool bSeen = false;
        InNextDialog([&](CDialog &dlg) {
            bSeen = true;
            auto &upload = dynamic_cast<CVeskDialog &>(dlg);
            // The speed line at its widest, as while an upload runs.
            if (CWnd *pSpeed = upload.GetChild(upload.CtrlId2Idx(CUploadMngr::IDC_SPEED)))
                VeskUI_FillStringCenterAligned(pSpeed, "999.9 MB/s" + TrText("UploadRate", ", 剩余 ") + "99:59:59");
            ExpectFits(upload, "batch upload manager", true);
            KeepScreen({&mngr, &upload}, "upload_mngr");
            // "退 出" is drawn and closes the idle dialog.
            ::TapCtrl(upload, 4);
        });
        ::TapCtrl(mngr, CProjectMngr::IDC_UPLOAD);
        EXPECT_TRUE(Seen(bSeen));
        EXPECT_EQ(CDialog::GetActiveModal(), &m_dlg) << "the exit button did not close the upload manager";
    });
}

TEST_F(ScreenFit, WaitDialogAndMessageBoxes)
{
    Run([&] {
        CWaitDialog wait;
        wait.SetText(TrText("CProjectMngr", "正在删除项目文件......,请等待数分钟！"));
        RunSoon(
            [&] {
                ExpectFits(wait, "wait dialog");
                wait.SetDone();
            },
            400);
        wait.DoModal();
        for (const BoxCase &c : kBoxes) {
            RunSoon([&] {
                auto *pBox = dynamic_cast<CVeskDialog *>(CDialog::GetActiveModal());
                ASSERT_NE(pBox, nullptr);
                ExpectFits(*pBox, c.Text());
                pBox->EndDialog(IDCANCEL);
            });
            VeskMessageBoxEX(c.Text().c_str(), "提示", c.type, c.cx, c.cy, 0, nullptr);
        }
    });
}

} // namespace
