// An operator's day through the real program's windows against vesk-devsim
// in the private network: the project manager in front at start, a project
// made through the create cell with a camera template, four nodes of scene 1
// scanned from the scan button (one of them a door-passing node), window,
// door and mirror marks from the pre-edit menu, scene 2 on floor 2 with its
// nodes, an SFTP connection cut in the middle of a node's download, the
// project uploaded over rsync to a real sshd and to the object store
// (vesk-ossd) with its registration, then the project closed, reopened from
// the list as it was, and the program quit through the main menu. A picture
// of the whole screen is kept at each step.
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "device/node_verify.h"
#include "device/session_messages.h"
#include "devsim_process.h"
#include "layout/layout.h"
#include "main_screen_fixture.h"
#include "netns_env.h"
#include "oss_test_key.h"
#include "ossd_process.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/sweep_plan.h"
#include "screen_test_util.h"
#include "screens/dialog_kit.h"
#include "screens/main_menu.h"
#include "screens/pre_edit_menu.h"
#include "screens/project_ctrl_menu.h"
#include "screens/project_mngr.h"
#include "sshd_process.h"
#include "upload/object_uploader.h"
#include "upload/upload_control.h"
#include "upload/upload_task.h"
#include "window/dialog.h"
#include "window_test_util.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace
{

// config.js of the day, with the plan projection on as the shipped one has
// it; the upload step names its server in "uploadurl".
std::string ConfigJs(const std::string &strUploadUrl = "")
{
    std::string strJs = "{\"devaccessaddr\":\"192.168.0.118\",\"devcport\":\"4999\",\"devdport\":\"22\","
                        "\"runtime_download\":\"enabled\",\"enable_layout_disp\":\"enabled\"";
    if (!strUploadUrl.empty())
        strJs += ",\"uploadurl\":\"" + strUploadUrl + "\"";
    return strJs + "}";
}
const std::vector<std::string> kDeviceArgs = {"--scan-seconds", "2",      "--image-size", "64x48",
                                              "--depth-size",   "160x120"};
// The file whose download the device cuts half-way in step 5.
const char *const kDroppedFile = "h0_v0_color.jpg";

std::string ReadFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The whole 1920 x 1080 screen: every visible top-level window painted at
// its place, the main screen first, then the panels in the order they stack,
// then dialogs, menus and message boxes.
QImage GrabScreen()
{
    PumpEvents(50);
    std::vector<QWidget *> vOrder;
    auto add = [&](QWidget *w) {
        if (w != nullptr && w->isVisible() && std::find(vOrder.begin(), vOrder.end(), w) == vOrder.end())
            vOrder.push_back(w);
    };
    for (int nSlot :
         {PANEL_OPERATOR_DLG, PANEL_PROJECT_CTRL_MENU, PANEL_PRE_EDIT_MENU, PANEL_PROJECT_MNGR, PANEL_MAIN_MENU})
        if (CWnd *p = GetPanel(nSlot); p != nullptr && p->GetWidget() != nullptr)
            add(p->GetWidget()->window());
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->width() > 1 && w->height() > 1)
            add(w);
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    for (QWidget *w : vOrder)
        painter.drawPixmap(w->geometry().topLeft(), w->grab());
    return screen;
}

// Every step's screen is grabbed; it is kept in $VESK_PICTURE_DIR/day when
// that is set (docs/day when the pictures are made for review).
void SavePicture(const std::string &strName)
{
    const auto screen = GrabScreen();
    EXPECT_FALSE(screen.isNull()) << strName;
    const char *pszDir = getenv("VESK_PICTURE_DIR");
    if (pszDir == nullptr)
        return;
    const std::string strDir = std::string(pszDir) + "/day";
    std::filesystem::create_directories(strDir);
    EXPECT_TRUE(screen.save(QString::fromStdString(strDir + "/" + strName))) << strName;
}

void Click(CWnd *pCtrl)
{
    ASSERT_NE(pCtrl, nullptr);
    CRect rc;
    pCtrl->GetClientRect(&rc);
    ClickWindow(*pCtrl, CPoint(rc.Width() / 2, rc.Height() / 2));
}

// The summary the device wrote for the node (its file under the SFTP root).
std::string DeviceSummary(const std::string &strHome, const std::string &strGuid, int32_t nNode)
{
    const std::string strName = NodeFolderName(nNode) + ".js";
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(strHome, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string strPath = it->path().string();
        if (it->path().filename() == strName && strPath.find(strGuid) != std::string::npos)
            return strPath;
    }
    return strHome + "/(no " + strName + ")";
}

// Every archive of the project's upload folder by name.
std::map<std::string, std::string> LocalArchives(const std::string &strRoot, const std::string &strGuid)
{
    std::map<std::string, std::string> mArchives;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(ArchiveFolder(strRoot, strGuid), ec))
        mArchives[e.path().filename().string()] = ReadFile(e.path().string());
    return mArchives;
}

void ExpectSameNodes(const std::vector<NodeInfo> &a, const std::vector<NodeInfo> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("node " + std::to_string(b[i].node_id));
        EXPECT_EQ(a[i].node_id, b[i].node_id);
        EXPECT_EQ(a[i].scene_id, b[i].scene_id);
        EXPECT_EQ(a[i].status, b[i].status);
        EXPECT_EQ(a[i].type, b[i].type);
        EXPECT_EQ(a[i].pnode_id, b[i].pnode_id);
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
    }
}

void ExpectSameMarks(const std::vector<MarkInfo> &a, const std::vector<MarkInfo> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].mark_id, b[i].mark_id);
        EXPECT_EQ(a[i].scene_id, b[i].scene_id);
        EXPECT_EQ(a[i].type, b[i].type);
        EXPECT_EQ(std::make_pair(a[i].x, a[i].y), std::make_pair(b[i].x, b[i].y));
        EXPECT_EQ(std::make_pair(a[i].x2, a[i].y2), std::make_pair(b[i].x2, b[i].y2));
    }
}

void ExpectSameScenes(const std::vector<SceneInfo> &a, const std::vector<SceneInfo> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_STREQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].floor_id, b[i].floor_id);
    }
}

class OperatorDay : public MainScreenTest
{
protected:
    OperatorDay() : MainScreenTest(true, ConfigJs()) {}

    void SetUp() override
    {
        if (!InDeviceNetwork())
            GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
        // The object store and registration service, and the upload server.
        ASSERT_TRUE(m_oss.Start(m_dir.Sub("oss"), {OssTestKeyArg()})) << m_oss.Log();
        // The firmware check before each scan accepts the simulator's class and firmware.
        ASSERT_TRUE(WriteTextFile(m_dir.Sub("registry.conf"), "opr_class=pro\ndefault_dev_ver=2.9.2,1.4.2\n"
                                                              "oss_endpoint=" +
                                                                  m_oss.Endpoint() + "\nreg_url=http://" +
                                                                  m_oss.Endpoint() + "\n" + OssTestKeyRegistryLines()));
        setenv("VESK_REGISTRY_FILE", m_dir.Sub("registry.conf").c_str(), 1);
        MainScreenTest::SetUp();
        setenv("HOME", m_dir.Sub("home").c_str(), 1); // psftp keeps its host keys there
        // The projection tools lie beside the program (this test is in the
        // runtime folder too).
        const std::filesystem::path runtime = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        std::filesystem::create_directory_symlink(runtime / "projection", StartDir() + "/projection");
        ASSERT_TRUE(m_sshd.Start(StartDir() + "/sshkey")) << m_sshd.Log();
        ASSERT_TRUE(m_device.Start(DeviceRoot(), kDeviceArgs)) << m_device.Log();
    }
    void TearDown() override
    {
        CancelPendingAnswers();
        if (m_device.Pid() > 0)
            m_device.Stop();
        m_sshd.Stop();
        m_oss.Stop();
        if (!m_strGuid.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::path(SshdProcess::RemoteZipFolder(m_strGuid)).parent_path(),
                                        ec);
        }
        unsetenv("VESK_REGISTRY_FILE");
        if (!m_strOldCwd.empty())
            MainScreenTest::TearDown();
    }

    std::string DeviceRoot() const { return m_dir.Sub("device"); }
    CProjectCtrlMenu &CtrlMenu() { return *dynamic_cast<CProjectCtrlMenu *>(GetPanel(PANEL_PROJECT_CTRL_MENU)); }
    CPreEditMenu &PreEditMenu() { return *dynamic_cast<CPreEditMenu *>(GetPanel(PANEL_PRE_EDIT_MENU)); }
    CProjectMngr &Manager() { return *dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR)); }
    CMainMenu &MainMenu() { return *dynamic_cast<CMainMenu *>(GetPanel(PANEL_MAIN_MENU)); }

    // The scan button of the scan control menu (once its 5 s lock is over),
    // then the wait until the node is done, the project idle and the status
    // line says so; on the plan its disc carries no alert.
    void ScanNode(int32_t nNode)
    {
        CWnd *pScan = CtrlMenu().GetCtrl(CProjectCtrlMenu::IDC_SCAN);
        ASSERT_NE(pScan, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return pScan->IsWindowEnabled() != FALSE; }, 10000));
        ASSERT_EQ(Project().GetCurrentNodeId(), nNode);
        Click(pScan);
        bool bDone = WaitUntil(
            [&] {
                return Project().GetNodeStatus(nNode) == NODE_STATUS_DONE &&
                       Project().GetActivity() == PROJECT_ACTIVITY_IDLE && CtrlMenu().GetStatusLine() == "扫描完成";
            },
            180000);
        ASSERT_TRUE(bDone) << "node " << nNode << " status " << Project().GetNodeStatus(nNode) << ", line \""
                           << CtrlMenu().GetStatusLine() << "\"\n"
                           << m_device.Log();
        PumpEvents(100);
        EXPECT_EQ(CtrlMenu().GetScanText(), "100%") << "node " << nNode;
        const int nItem = ItemOf(nNode);
        ASSERT_GE(nItem, 0);
        EXPECT_EQ(Plan().GetItemMask(nItem) & LAYOUT_MASK_ALERT, 0u) << "node " << nNode;
    }
    // The projection placed each scanned node on its own spot of a plan the
    // tool drew (not black, not the nodes in a row at their start places).
    void ExpectPlacedApartOnALitPlan(const std::vector<int32_t> &vNodes)
    {
        const QImage plan = Plan().GetWidget()->grab().toImage();
        long nLit = 0;
        for (int y = 0; y < plan.height(); y += 4)
            for (int x = 0; x < plan.width(); x += 4)
                nLit += plan.pixelColor(x, y).lightness() > 60;
        EXPECT_GT(nLit, (plan.width() / 4) * (plan.height() / 4) / 20) << "the plan is dark";
        std::vector<QPoint> vAt;
        for (int32_t nNode : vNodes) {
            _VeskLayoutItem item;
            ASSERT_TRUE(Plan().GetItemInfo(ItemOf(nNode), item)) << "node " << nNode;
            vAt.emplace_back(item.x, item.y);
        }
        for (size_t i = 0; i < vAt.size(); ++i)
            for (size_t j = i + 1; j < vAt.size(); ++j)
                EXPECT_GT((vAt[i] - vAt[j]).manhattanLength(), 20) << "nodes " << vNodes[i] << " and " << vNodes[j];
        // Not all on one line, as the start places lie.
        bool bOffLine = false;
        for (size_t k = 2; k < vAt.size(); ++k) {
            const QPoint a = vAt[1] - vAt[0], b = vAt[k] - vAt[0];
            bOffLine = bOffLine || std::abs(a.x() * b.y() - a.y() * b.x()) > 20 * a.manhattanLength();
        }
        EXPECT_TRUE(bOffLine) << "the nodes lie in a row";
    }
    // A press at a and a release at b on the plan (its window coordinates).
    void DragOnPlan(CPoint a, CPoint b)
    {
        QWidget *w = Plan().GetWidget();
        QPointF p(a.x, a.y), q(b.x, b.y);
        QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent move(QEvent::MouseMove, q, w->mapToGlobal(q), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, q, w->mapToGlobal(q), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
    // The new-node button: the next node from the current one.
    int32_t NewNode()
    {
        const int32_t nBefore = Project().GetCurrentNodeId();
        Click(CtrlMenu().GetCtrl(CProjectCtrlMenu::IDC_NEW_NODE));
        const int32_t nNode = Project().GetCurrentNodeId();
        EXPECT_NE(nNode, nBefore);
        // The node it came from shows as scanned on the plan.
        if (ItemOf(nBefore) >= 0) {
            _VeskLayoutItem item;
            Plan().GetItemInfo(ItemOf(nBefore), item);
            EXPECT_EQ(item.crColor, NODE_COLOR_SCANNED) << "node " << nBefore;
        }
        return nNode;
    }

    // The upload button of the scan control menu with "uploadurl" set to
    // strUrl; the operator confirms the upload network and the end box.
    // true when the upload ended complete.
    bool UploadTo(const std::string &strUrl)
    {
        EXPECT_TRUE(WriteTextFile(StartDir() + "/config.js", ConfigJs(strUrl)));
        GetConfig().Load(StartDir());
        VeskMessageBox_SetNextAnswer(IDOK); // connected to the upload network
        VeskMessageBox_SetNextAnswer(IDOK); // the end of the upload
        Click(CtrlMenu().GetCtrl(CProjectCtrlMenu::IDC_UPLOAD));
        if (!WaitUntil([&] { return Project().GetActivity() == PROJECT_ACTIVITY_UPLOADING; }, 10000)) {
            ADD_FAILURE() << strUrl << ": the upload did not start; box \"" << TakeBoxText() << "\"";
            return false;
        }
        if (!WaitUntil([&] { return Project().GetActivity() == PROJECT_ACTIVITY_IDLE; }, 300000)) {
            ADD_FAILURE() << strUrl << ": the upload did not end";
            return false;
        }
        PumpEvents(100);
        const std::string strBox = TakeBoxText();
        EXPECT_EQ(strBox, " 项目上传完毕") << strUrl << "\n" << ReadFile(CUploadControl::UploadLogPath(Project()));
        return strBox == " 项目上传完毕";
    }

    DevsimProcess m_device;
    OssdProcess m_oss;
    SshdProcess m_sshd;
    std::string m_strGuid; // the day's project, whose upload folder TearDown removes
};

} // namespace

TEST_F(OperatorDay, FromTheProjectListThroughTwoScenesAndADeviceFaultToQuit)
{
    std::string strGuid;
    bool bQuitTapped = false, bMainHiddenAtQuit = false;
    std::vector<int32_t> vScene1, vScene2;
    std::map<std::string, std::string> mRsynced; // the archives as the rsync upload sent them
    int32_t nDoorNode = -1, nFaultNode = -1;
    RunMainScreen(m_dlg, [&] {
        [&] {
            // 1. The project manager in front; a project through its create cell.
            ASSERT_TRUE(WaitUntil([&] { return Manager().IsWindowVisible() != FALSE; }, 5000));
            CRect rcMngr;
            Manager().GetWindowRect(&rcMngr);
            EXPECT_EQ(rcMngr, CRect(0, 0, 1920, 1080));
            EXPECT_FALSE(CtrlMenu().IsWindowVisible());
            SavePicture("01-project-manager.png");

            std::vector<std::string> vTemplates;
            std::string strParam;
            InNextDialog([&](CDialog &dlg) {
                auto &prop = dynamic_cast<CVeskDialog &>(dlg);
                TypeByInputMethod(prop, 7, "一日");
                TypeByInputMethod(prop, 3, "一楼和二楼");
                AnswerNextMenu(vTemplates, 2);
                ::TapCtrl(prop, 8); // "模板 >>"
                PumpEvents(20);
                strParam = CtrlText(prop, 5);
                ::TapCtrl(prop, 105);
            });
            TapGridCell(Manager(), CProjectMngr::IDC_GRID, 0);
            ASSERT_TRUE(WaitUntil([&] { return CtrlMenu().IsWindowVisible() != FALSE; }, 5000));
            ASSERT_NE(m_dlg.GetProject(), nullptr);
            ASSERT_GE(vTemplates.size(), 2u);
            EXPECT_EQ(vTemplates[1], "Canon6D Mark II");
            EXPECT_EQ(strParam, SweepParamTemplates()[1].strParam);
            EXPECT_EQ(std::string(Project().GetProjectInfo().sweep_param), SweepParamTemplates()[1].strParam);
            EXPECT_FALSE(Manager().IsWindowVisible());
            strGuid = Project().GetGuid();
            m_strGuid = strGuid;

            // 2. Four nodes in scene 1; the third passes a door.
            vScene1.push_back(Project().GetCurrentNodeId());
            ASSERT_EQ(vScene1[0], 1);
            for (int i = 0; i < 4; ++i) {
                if (i > 0)
                    vScene1.push_back(NewNode());
                if (i == 2) {
                    nDoorNode = vScene1.back();
                    std::vector<std::string> vEntries;
                    AnswerNextMenu(vEntries, 3);
                    RightClickNode(nDoorNode);
                    PumpEvents(20);
                    ASSERT_GE(vEntries.size(), 3u);
                    EXPECT_EQ(vEntries[2], "设置为过门点");
                    NodeInfo tNode;
                    Project().GetNode(nDoorNode, tNode);
                    EXPECT_EQ(tNode.type, NODE_TYPE_DOOR);
                    _VeskLayoutItem item;
                    Plan().GetItemInfo(ItemOf(nDoorNode), item);
                    EXPECT_EQ(item.nType, NODE_TYPE_DOOR) << "the plan shows the door-passing node at once";
                }
                ScanNode(vScene1.back());
                if (HasFatalFailure())
                    return;
            }
            SavePicture("02-scene1-scanned.png");
            ExpectPlacedApartOnALitPlan(vScene1);

            // 3. Window, door and mirror marks from the pre-edit menu.
            Click(CtrlMenu().GetCtrl(CProjectCtrlMenu::IDC_MARK));
            ASSERT_TRUE(WaitUntil([&] { return PreEditMenu().IsWindowVisible() != FALSE; }, 3000));
            EXPECT_FALSE(CtrlMenu().IsWindowVisible());
            // Each new mark lies at the plan's corner; its two ends are dragged
            // to their places before the next one comes.
            const struct {
                int id;
                CPoint a, b;
            } marks[] = {{CPreEditMenu::IDC_WINDOW, {700, 300}, {820, 300}},
                         {CPreEditMenu::IDC_DOOR, {940, 330}, {940, 440}},
                         {CPreEditMenu::IDC_MIRROR, {700, 470}, {820, 470}}};
            for (const auto &m : marks) {
                Click(PreEditMenu().GetCtrl(m.id));
                DragOnPlan(CPoint(40, 40), m.a);
                DragOnPlan(CPoint(120, 40), m.b);
            }
            EXPECT_EQ(Plan().GetMarkCount(), 3);
            SavePicture("03-marks.png");
            Click(PreEditMenu().GetCtrl(CPreEditMenu::IDC_BACK));
            ASSERT_TRUE(WaitUntil([&] { return CtrlMenu().IsWindowVisible() != FALSE; }, 3000));
            // Stored when the operator leaves the marks: window, door, mirror.
            const std::vector<MarkInfo> vMarks = Project().GetMarkList();
            ASSERT_EQ(vMarks.size(), 3u);
            const int32_t anTypes[] = {2, 1, 3};
            for (size_t i = 0; i < 3; ++i) {
                SCOPED_TRACE("mark " + std::to_string(i + 1));
                EXPECT_EQ(vMarks[i].scene_id, 0);
                EXPECT_EQ(vMarks[i].type, anTypes[i]);
                EXPECT_EQ(CPoint(vMarks[i].x, vMarks[i].y), marks[i].a);
                EXPECT_EQ(CPoint(vMarks[i].x2, vMarks[i].y2), marks[i].b);
            }

            // 4. Scene 2 on floor 2 from the scene menu, switched to, two nodes.
            std::vector<std::string> vSceneMenu;
            AnswerNextMenu(vSceneMenu, 1);
            InNextDialog([&](CDialog &dlg) {
                auto &prop = dynamic_cast<CVeskDialog &>(dlg);
                TypeByInputMethod(prop, 7, "2"); // the floor, shown from 1
                ::TapCtrl(prop, 105);
            });
            Click(CtrlMenu().GetCtrl(CProjectCtrlMenu::IDC_SCENE));
            ASSERT_TRUE(WaitUntil([&] { return Project().GetSceneList().size() == 2; }, 5000));
            EXPECT_EQ(vSceneMenu, (std::vector<std::string>{"新建场景", "场景1 <"}));
            SceneInfo tScene;
            ASSERT_TRUE(Project().GetScene(1, tScene));
            EXPECT_EQ(tScene.floor_id, 1);
            AnswerNextMenu(vSceneMenu, 3);
            Click(CtrlMenu().GetCtrl(CProjectCtrlMenu::IDC_SCENE));
            ASSERT_TRUE(WaitUntil([&] { return Project().GetCurrentSceneId() == 1; }, 5000));
            EXPECT_EQ(vSceneMenu.size(), 3u);
            EXPECT_EQ(Plan().GetMarkCount(), 0);
            for (int i = 0; i < 2; ++i) {
                NodeInfo tNode;
                if (i > 0 || !Project().GetNode(Project().GetCurrentNodeId(), tNode) || tNode.scene_id != 1)
                    vScene2.push_back(NewNode());
                else
                    vScene2.push_back(tNode.node_id);
                ASSERT_TRUE(Project().GetNode(vScene2.back(), tNode));
                EXPECT_EQ(tNode.scene_id, 1);
                ScanNode(vScene2.back());
                if (HasFatalFailure())
                    return;
            }
            EXPECT_EQ(Plan().GetItemCount(), 2);
            SavePicture("04-scene2.png");

            // 5. The device cuts the SFTP connection half-way through a file of
            // the next node's download; the node still ends done.
            ASSERT_TRUE(m_device.Stop());
            std::vector<std::string> vArgs = kDeviceArgs;
            vArgs.insert(vArgs.end(), {"--fault", std::string("sftp-drop:") + kDroppedFile});
            ASSERT_TRUE(m_device.Start(DeviceRoot(), vArgs)) << m_device.Log();
            nFaultNode = NewNode();
            ScanNode(nFaultNode);
            if (HasFatalFailure())
                return;
            EXPECT_NE(m_device.Log().find("(fault sftp-drop)"), std::string::npos) << m_device.Log();
            SavePicture("05-fault-recovered.png");

            // 6. The upload button: over rsync to the upload server, then with
            // "uploadurl" "oss" to the object store; each ends registered.
            ASSERT_TRUE(UploadTo("192.168.0.200"));
            mRsynced = LocalArchives(ProjectRoot(), strGuid); // base.7z is packed anew for the next upload
            ASSERT_TRUE(UploadTo("oss"));
            EXPECT_EQ(Project().GetProjectInfo().upload_status, 2);
            SavePicture("06-uploaded.png");

            // 7. Back to the project list, the project opened again from its
            // cell: everything as it was.
            const std::vector<NodeInfo> vNodesBefore = Project().GetNodeList();
            const std::vector<MarkInfo> vMarksBefore = Project().GetMarkList();
            const std::vector<SceneInfo> vScenesBefore = Project().GetSceneList();
            Click(CtrlMenu().GetCtrl(CProjectCtrlMenu::IDC_BACK));
            ASSERT_TRUE(WaitUntil([&] { return Manager().IsWindowVisible() != FALSE; }, 5000));
            EXPECT_FALSE(CtrlMenu().IsWindowVisible());
            EXPECT_EQ(Manager().GetSortedList(), std::vector<std::string>{strGuid});
            TapGridCell(Manager(), CProjectMngr::IDC_GRID, 1);
            ASSERT_TRUE(WaitUntil([&] { return CtrlMenu().IsWindowVisible() != FALSE; }, 5000));
            ASSERT_NE(m_dlg.GetProject(), nullptr);
            EXPECT_EQ(Project().GetGuid(), strGuid);
            ExpectSameNodes(Project().GetNodeList(), vNodesBefore);
            ExpectSameMarks(Project().GetMarkList(), vMarksBefore);
            ExpectSameScenes(Project().GetSceneList(), vScenesBefore);
            EXPECT_EQ(Plan().GetItemCount(), Project().CountNodesInScene(Project().GetCurrentSceneId()));
            SavePicture("07-reopened.png");

            // Quit through the main menu, from the project list.
            Click(CtrlMenu().GetCtrl(CProjectCtrlMenu::IDC_BACK));
            ASSERT_TRUE(WaitUntil([&] { return Manager().IsWindowVisible() != FALSE; }, 5000));
            ::TapCtrl(Manager(), CProjectMngr::IDC_HOME);
            ASSERT_TRUE(WaitUntil(
                [&] {
                    CRect rc;
                    MainMenu().GetWindowRect(&rc);
                    return rc.left >= 0;
                },
                5000));
            bQuitTapped = true;
            ::TapCtrl(MainMenu(), CMainMenu::IDC_QUIT);
            bMainHiddenAtQuit = !m_dlg.IsWindowVisible();
        }();
        CancelPendingAnswers();
        if (!bQuitTapped)
            m_dlg.SendMessage(VESKMSG_QUIT);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(bQuitTapped);
    EXPECT_TRUE(bMainHiddenAtQuit);

    // After the day: the project file loads and every node's files are the
    // ones the device's summary lists.
    CProject project(ProjectRoot());
    ASSERT_TRUE(project.Open(strGuid));
    std::vector<int32_t> vAll = vScene1;
    vAll.insert(vAll.end(), vScene2.begin(), vScene2.end());
    vAll.push_back(nFaultNode);
    EXPECT_EQ(project.GetNodeList().size(), vAll.size());
    for (int32_t nNode : vAll) {
        SCOPED_TRACE("node " + std::to_string(nNode));
        EXPECT_EQ(project.GetNodeStatus(nNode), NODE_STATUS_DONE);
        std::vector<DownloadRequest> vRequests;
        std::vector<std::string> vNames;
        std::string strText;
        EXPECT_TRUE(VerifyNodeContent(project, nNode, vRequests, vNames, strText)) << strText << vNames.size();
        const std::string strLocal = ReadFile(NodeSummaryFile(ProjectRoot(), strGuid, nNode));
        EXPECT_FALSE(strLocal.empty());
        EXPECT_EQ(strLocal, ReadFile(DeviceSummary(m_device.Home(), strGuid, nNode)));
    }

    // Each server holds every archive as that upload sent it, the project
    // is registered once per upload, and the upload log holds both uploads.
    const std::map<std::string, std::string> mLocal = LocalArchives(ProjectRoot(), strGuid);
    EXPECT_GE(mLocal.size(), 2 * vAll.size()) << "the nodes' colour and depth archives";
    EXPECT_EQ(mRsynced.size(), mLocal.size());
    for (const auto &[strName, strData] : mRsynced) {
        SCOPED_TRACE(strName);
        EXPECT_FALSE(strData.empty());
        EXPECT_TRUE(ReadFile(SshdProcess::RemoteZipFolder(strGuid) + "/" + strName) == strData) << "rsync";
        if (strName != "base.7z") {
            EXPECT_TRUE(mLocal.count(strName) != 0 && mLocal.at(strName) == strData) << "packed only once";
        }
    }
    for (const auto &[strName, strData] : mLocal) {
        SCOPED_TRACE(strName);
        EXPECT_TRUE(ReadFile(m_dir.Sub("oss/") + UPLOAD_BUCKET + "/" + strGuid + "/zipdata/" + strName) == strData)
            << "object store";
    }
    const std::string strRegs = ReadFile(m_dir.Sub("oss/.ossd/registrations.jsonl"));
    EXPECT_EQ(std::count(strRegs.begin(), strRegs.end(), '\n'), 2) << strRegs;
    EXPECT_NE(strRegs.find("\"projectUrl\":\"" + strGuid + "\""), std::string::npos) << strRegs;
    const std::string strLog = ReadFile(project.GetProjectRoot() + "/" + strGuid + "/input/log/upload.log");
    EXPECT_NE(strLog.find("数据打包传输"), std::string::npos) << strLog;
    size_t nOk = 0;
    for (size_t n = strLog.find("Upload ok"); n != std::string::npos; n = strLog.find("Upload ok", n + 1))
        ++nOk;
    EXPECT_GE(nOk, 2u) << strLog;
}
