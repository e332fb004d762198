// The main screen's project and node commands and its floor-plan editing,
// on the real screen with real taps and clicks; message boxes are answered
// through the library's "next answer" hook.
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "controls/vesk_multi_image.h"
#include "device/similarity_check.h"
#include "layout/layout.h"
#include "lists/list_ctrl.h"
#include "main_screen_fixture.h"
#include "processing/layout_view.h"
#include "project/project.h"
#include "screen_test_util.h"
#include "screens/info_panel.h"
#include "screens/main_screen_scan.h"
#include "screens/project_mngr.h"
#include "screens/project_node_prop.h"
#include "screens/project_prop.h"
#include "screens/scene_prop.h"
#include "screens/sys_setting.h"
#include "screens/window_session_host.h"
#include "window_test_util.h"

#include <QImage>
#include <QListWidget>
#include <QWidget>
#include <filesystem>
#include <random>

namespace
{

// Builds a vector of menu entry texts to compare with what AnswerNextMenu recorded.
std::vector<std::string> Entries(std::initializer_list<const char *> texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

// Reads a main-screen control's text; a missing control gives an empty string, so a wrong id fails
// the comparison instead of crashing.
std::string CtrlText(CVeskOperatorDlg &dlg, int id)
{
    CWnd *p = dlg.GetCtrl(id);
    return p != nullptr ? p->GetWindowText() : "";
}

// Colour of a plan item, looked up by item index, not by node id.
COLORREF ItemColor(CVeskLayout &plan, int nItem)
{
    _VeskLayoutItem item;
    plan.GetItemInfo(nItem, item);
    return item.crColor;
}

// Item index that a plan item's arrow points to, or -1 when it draws no arrow, as the asserts
// below use it.
int ItemLink(CVeskLayout &plan, int nItem)
{
    _VeskLayoutItem item;
    plan.GetItemInfo(nItem, item);
    return item.nLink;
}

using MainScreenCommands = MainScreenTest;

TEST_F(MainScreenCommands, LoadBuildsThePlanOfTheSceneAndTheSceneLine)
{
    // Nodes 1 and 2 in scene 0 (2 points at 1, 1 failed), node 3 in scene 1.
    std::string strGuid = MakeProject({"客厅", "卧室"}, {{0, 200, 150, NODE_STATUS_DONE, 0},
                                                         {0, 300, 150, NODE_STATUS_FAILED, 1},
                                                         {1, 400, 200, NODE_STATUS_READY, 2}});
    Run([&] {
        // TRUE means the project opened and the plan of scene 0 was built from its nodes.
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        CProject *pFirst = m_dlg.GetProject();
        ASSERT_NE(pFirst, nullptr);
        // Only the two nodes of scene 0 are drawn; node 3 of scene 1 is left out.
        ASSERT_EQ(Plan().GetItemCount(), 2);
        _VeskLayoutItem item;
        Plan().GetItemInfo(1, item);
        // Labels are the node id padded to two digits, so node 2 reads "02".
        EXPECT_STREQ(item.szText, "02");
        // The link is an item index: node 2 points at node 1, which is item 0.
        EXPECT_EQ(item.nLink, 0);
        // A failed node is drawn in the scanned colour and carries the alert mark, telling it
        // apart from a done node.
        EXPECT_EQ(item.crColor, NODE_COLOR_SCANNED);
        EXPECT_TRUE(item.dwMask & LAYOUT_MASK_ALERT);
        EXPECT_EQ(std::make_pair(item.x, item.y), std::make_pair(300, 150));
        // The highest node id of the scene becomes current on load.
        EXPECT_EQ(Project().GetCurrentNodeId(), 2);
        // Node count of the scene, then the current scene's one-based position out of the scene
        // count.
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_TEXT), "2 scans,1/2 scenes");
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_NAME), "客厅");

        // The same guid and scene again: nothing changes, not even a pan.
        TapCtrl(IDC_MAIN_RIGHT);
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        int x = 0, y = 0;
        Plan().GetItemCoordinateOffset(x, y);
        // One right tap moves the plan's offset by PLAN_PAN_STEP, and it is still there.
        EXPECT_EQ(x, PLAN_PAN_STEP);
        // Same object pointer: the project was not reopened.
        EXPECT_EQ(m_dlg.GetProject(), pFirst);

        // Another scene of the open project: same object, new plan; the
        // ready node is blue and has no alert.
        ASSERT_EQ(Load(strGuid, 1), TRUE);
        EXPECT_EQ(m_dlg.GetProject(), pFirst);
        ASSERT_EQ(Plan().GetItemCount(), 1);
        Plan().GetItemInfo(0, item);
        EXPECT_EQ(item.crColor, NODE_COLOR_READY);
        EXPECT_FALSE(item.dwMask & LAYOUT_MASK_ALERT);
        // Node 3's nearest point is node 2, which is not in this plan, so no item can be linked.
        EXPECT_EQ(item.nLink, -1); // its nearest point lies in another scene
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_TEXT), "1 scans,2/2 scenes");
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_NAME), "卧室");
    });
}

TEST_F(MainScreenCommands, EmptySceneZeroGetsNodeOneAtThePlanCentre)
{
    std::string strGuid = MakeProject({"场景1"}, {});
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // Loading a scene 0 with no nodes creates node 1 so the plan is never empty.
        ASSERT_EQ(Plan().GetItemCount(), 1);
        NodeInfo tNode;
        ASSERT_TRUE(Project().GetNode(1, tNode));
        CRect rc;
        Plan().GetClientRect(&rc);
        // 48 pixels right of the centre of the plan's client area.
        EXPECT_EQ(tNode.x, rc.Width() / 2 + 48); // AddNode places it beside the point
        EXPECT_EQ(tNode.y, rc.Height() / 2);
        EXPECT_EQ(ItemColor(Plan(), 0), NODE_COLOR_READY);
        EXPECT_EQ(Project().GetCurrentNodeId(), 1);
    });
}

TEST_F(MainScreenCommands, AnUnknownGuidLeavesNoProjectOpen)
{
    Run([&] {
        EXPECT_EQ(Load("no-such-project", 0), FALSE);
        EXPECT_EQ(m_dlg.GetProject(), nullptr);
    });
}

// Each refusal shows its text and changes nothing.
TEST_F(MainScreenCommands, RefusalsByProjectActivityAndNodeStatus)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}});
    std::string strOther = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}}, "other");
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // New node by the current node's status.
        const struct {
            int32_t nStatus;
            const char *pszText;
        } nodeCases[] = {
            {NODE_STATUS_READY, "当前采集点尚未扫描!"},
            {NODE_STATUS_ON_DOWNLOADING, "请等待数据下载完成!"},
            {NODE_STATUS_ON_SCANNING, "请等待扫描完成!"},
            {NODE_STATUS_FAILED, "当前采集点存在错误，请重扫描完成之后再新建!"},
            {NODE_STATUS_ON_CONNECTION, "当前采集点存在错误，请重扫描完成之后再新建!"},
        };
        for (const auto &c : nodeCases) {
            Project().SetNodeStatus(1, c.nStatus);
            VeskMessageBox_SetNextAnswer(IDOK);
            // Refused: FALSE comes back and the item count stays 1.
            EXPECT_EQ(m_dlg.SendMessage(VESKMSG_NEW_NODE), FALSE);
            EXPECT_EQ(TakeBoxText(), c.pszText);
            EXPECT_EQ(Plan().GetItemCount(), 1);
        }
        // Back to done so the activity refusals below are not masked by a node refusal.
        Project().SetNodeStatus(1, NODE_STATUS_DONE);

        // Scanning: no other project, no delete, no new node (silently), no scene menu.
        Project().SetActivity(PROJECT_ACTIVITY_SCANNING);
        VeskMessageBox_SetNextAnswer(IDOK);
        // Loading another project is refused while the open one scans, and the open project stays
        // the same guid.
        EXPECT_EQ(Load(strOther, 0), FALSE);
        EXPECT_EQ(TakeBoxText(), "加载其他项目前必须停止当前扫描项目");
        EXPECT_EQ(Project().GetGuid(), strGuid);
        VeskMessageBox_SetNextAnswer(IDOK);
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_DELETE_NODE), FALSE);
        EXPECT_EQ(TakeBoxText(), "请等待扫描结束!");
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_NEW_NODE), FALSE);
        // An empty text shows the new-node refusal while scanning raises no box at all.
        EXPECT_EQ(TakeBoxText(), "");
        // Cancelling the stop-scan question keeps the project open.
        VeskMessageBox_SetNextAnswer(IDCANCEL);
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_CLOSE_PROJECT), FALSE);
        EXPECT_EQ(TakeBoxText(), "请确认是否要终止扫描退出？");
        EXPECT_FALSE(Project().IsClosed());

        // Uploading.
        Project().SetActivity(PROJECT_ACTIVITY_UPLOADING);
        VeskMessageBox_SetNextAnswer(IDOK);
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_DELETE_NODE), FALSE);
        EXPECT_EQ(TakeBoxText(), "请等待上传结束!");
        VeskMessageBox_SetNextAnswer(IDOK);
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_CLOSE_PROJECT), FALSE);
        EXPECT_EQ(TakeBoxText(), "请等待上传结束!");
        EXPECT_FALSE(Project().IsClosed());
        EXPECT_EQ(Plan().GetItemCount(), 1);
        // Reset to idle so closing the fixture is not refused.
        Project().SetActivity(PROJECT_ACTIVITY_IDLE);
    });
}

TEST_F(MainScreenCommands, NewNodeLinksToTheCurrentNodeAndDeleteGoesBack)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}});
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // The new node is node 2, linked to node 1 (item 0) and made current.
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_NEW_NODE), TRUE);
        ASSERT_EQ(Plan().GetItemCount(), 2);
        EXPECT_EQ(Project().GetCurrentNodeId(), 2);
        EXPECT_EQ(ItemLink(Plan(), 1), 0);
        EXPECT_EQ(ItemColor(Plan(), 1), NODE_COLOR_READY);
        EXPECT_EQ(ItemColor(Plan(), 0), NODE_COLOR_SCANNED);
        NodeInfo tNode;
        ASSERT_TRUE(Project().GetNode(2, tNode));
        // Placed 48 pixels right of the current node, the same offset as node 1 beside the centre.
        EXPECT_EQ(tNode.x, 200 + 48);
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_TEXT), "2 scans,1/1 scenes");

        // Declined: nothing; confirmed: node 2 goes, node 1 is current again.
        VeskMessageBox_SetNextAnswer(IDCANCEL);
        m_dlg.SendMessage(VESKMSG_DELETE_NODE);
        // The question text begins with a space.
        EXPECT_EQ(TakeBoxText(), " 请确认是否删除选中采集点?");
        EXPECT_EQ(Plan().GetItemCount(), 2);
        VeskMessageBox_SetNextAnswer(IDOK);
        m_dlg.SendMessage(VESKMSG_DELETE_NODE);
        EXPECT_EQ(Plan().GetItemCount(), 1);
        EXPECT_FALSE(Project().GetNode(2, tNode));
        EXPECT_EQ(Project().GetCurrentNodeId(), 1);
        // The only node of the scene: none is current afterwards.
        VeskMessageBox_SetNextAnswer(IDOK);
        m_dlg.SendMessage(VESKMSG_DELETE_NODE);
        EXPECT_EQ(Plan().GetItemCount(), 0);
        // Deleting the scene's last node leaves -1 as the current node id.
        EXPECT_EQ(Project().GetCurrentNodeId(), -1);
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_TEXT), "0 scans,1/1 scenes");
        // Without a current node a delete asks nothing.
        TakeBoxText();
        // With no current node the delete returns TRUE without asking.
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_DELETE_NODE), TRUE);
        EXPECT_EQ(TakeBoxText(), "");
    });
}

TEST_F(MainScreenCommands, FailedScanShowsTheAlertUntilALaterLayoutBuild)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_READY}});
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // A stop event on a ready node marks it scanned with the alert, as a failed scan.
        m_dlg.SendMessage(VESKMSG_NODE_EVENT, NODE_EVENT_STOPPED, 1);
        EXPECT_EQ(ItemColor(Plan(), 0), NODE_COLOR_SCANNED);
        EXPECT_TRUE(Plan().GetItemMask(0) & LAYOUT_MASK_ALERT);
        // A later layout-built event for the same node keeps the colour and drops the alert.
        m_dlg.SendMessage(VESKMSG_NODE_EVENT, NODE_EVENT_LAYOUT_BUILT, 1);
        EXPECT_EQ(ItemColor(Plan(), 0), NODE_COLOR_SCANNED);
        EXPECT_FALSE(Plan().GetItemMask(0) & LAYOUT_MASK_ALERT);
    });
}

TEST_F(MainScreenCommands, CloseLeavesEditModeStoresThePanAndSaves)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}});
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // The lock button switches the plan into edit mode, where items are movable.
        TapCtrl(IDC_MAIN_LOCK);
        EXPECT_TRUE(m_dlg.IsEditMode());
        // A down tap gives a y offset of one PLAN_PAN_STEP, which the close must store.
        TapCtrl(IDC_MAIN_DOWN);
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_CLOSE_PROJECT), TRUE);
        EXPECT_FALSE(m_dlg.IsEditMode());
        EXPECT_FALSE(Plan().m_bMovable);
        // Close leaves edit mode, makes the plan immovable and marks the project closed.
        EXPECT_TRUE(Project().IsClosed());
        // A closed project is opened afresh.
        std::weak_ptr<CProject> pClosed = m_dlg.GetSharedProject();
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // Freed once the worker has seen the switch.
        EXPECT_TRUE(WaitUntil([&] { return pClosed.expired(); }));
        EXPECT_FALSE(Project().IsClosed());
        int x = 0, y = 0;
        Plan().GetItemCoordinateOffset(x, y);
        // The stored pan is read back on reopening: x 0, y one PLAN_PAN_STEP.
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, PLAN_PAN_STEP));
    });
    // A second project object, opened from disk after the screen is gone, shows the close saved
    // the offset to the file.
    CProject reread(ProjectRoot());
    ASSERT_TRUE(reread.Open(strGuid));
    SceneInfo tScene;
    ASSERT_TRUE(reread.GetScene(0, tScene));
    EXPECT_EQ(tScene.scene_y_offset, PLAN_PAN_STEP);
}

// Back on the project manager, the closed project's cell shows what changed
// while it was open (here an upload), not what it showed at start.
TEST_F(MainScreenCommands, CloseRefreshesTheProjectsCell)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}});
    Run([&] {
        auto *pMngr = dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR));
        ASSERT_NE(pMngr, nullptr);
        auto *pView = pMngr->GetGrid()->GetWidget()->findChild<QListWidget *>();
        ASSERT_NE(pView, nullptr);
        // One project gives two rows, so row 1 is the project's cell.
        ASSERT_EQ(pView->count(), 2);
        // Renders the cell's icon at 240 x 180 and crops a 24 x 24 patch at (4, 4), the part
        // compared before and after the close.
        auto cell = [&] { return pView->item(1)->icon().pixmap(240, 180).toImage().copy(4, 4, 24, 24); };
        const QImage before = cell();
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // The upload status is changed and saved while open, so only a refreshed cell can differ
        // from before.
        Project().SetUploadStatus(2);
        ASSERT_TRUE(Project().Save(false));
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_CLOSE_PROJECT), TRUE);
        ASSERT_EQ(pView->count(), 2);
        EXPECT_NE(cell(), before) << "no upload badge on the closed project's cell";
    });
}

// The project open on the main screen, deleted in the project manager, is
// closed there first and never saved back, neither by opening another
// project nor by the quit.
TEST_F(MainScreenCommands, DeletingTheOpenProjectClosesItAndItStaysDeleted)
{
    const std::string strOther = MakeProject({"场景1"}, {}, "other");
    const std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}}, "deleted");
    const std::string strFolder = ProjectRoot() + "/" + strGuid;
    Run([&] {
        auto *pMngr = dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR));
        ASSERT_NE(pMngr, nullptr);
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // Changed without a save, so anything that writes the project back would recreate its
        // folder.
        Project().SetUploadStatus(2); // unsaved: the project is dirty
        ::TapCtrl(*pMngr, CProjectMngr::IDC_LOCK);
        // Scans the grid from row 1 for the cell whose user data is the deleted project's guid.
        int k = 1;
        while (k < pMngr->GetGrid()->GetItemCount() &&
               static_cast<const char *>(pMngr->GetGrid()->GetItemUserData(k)) != strGuid)
            ++k;
        ASSERT_LT(k, pMngr->GetGrid()->GetItemCount());
        TapGridCell(*pMngr, CProjectMngr::IDC_GRID, k);
        VeskMessageBox_SetNextAnswer(IDOK);
        ::TapCtrl(*pMngr, CProjectMngr::IDC_DELETE);
        // The delete removes the folder and closes the project open on the main screen.
        EXPECT_FALSE(std::filesystem::exists(strFolder));
        EXPECT_TRUE(Project().IsClosed());
        // Opening another project must not save the closed, dirty one back.
        ASSERT_EQ(Load(strOther, 0), TRUE);
    });
    // Checked after Run has finished, so the quit did not write the project back either.
    EXPECT_FALSE(std::filesystem::exists(strFolder)) << "the deleted project came back";
}

TEST_F(MainScreenCommands, ProjectPropertiesAreShownReadOnlyAndTheLogButtonShowsTheInformationPanel)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}}, "My house");
    int nMode = -1;
    std::string strName;
    CRect rc;
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // The handler runs inside the modal dialog, copies what it needs out, and cancels so
        // SendMessage returns.
        InNextDialog([&](CDialog &dlg) {
            if (auto *pProp = dynamic_cast<CProjectProp *>(&dlg)) {
                nMode = pProp->m_nMode;
                strName = pProp->m_strName;
                dlg.GetWindowRect(&rc);
            }
            dlg.EndDialog(IDCANCEL);
        });
        m_dlg.SendMessage(VESKMSG_PROJECT_PROP);
        // Hidden first, so the log button's tap is what makes it visible again.
        m_dlg.GetInfoPanel()->ShowWindow(SW_HIDE);
        TapCtrl(IDC_MAIN_LOG);
        EXPECT_TRUE(m_dlg.GetInfoPanel()->IsWindowVisible());
    });
    // Properties of an open project open in view mode with that project's name.
    EXPECT_EQ(nMode, CProjectProp::MODE_VIEW);
    EXPECT_EQ(strName, "My house");
    // 1920 x 1080: (320, 135), 480 x 420.
    EXPECT_EQ(rc, CRect(320, 135, 800, 555));
}

TEST_F(MainScreenCommands, SettingsAreReadOnlyUnlessTheSettingsFlagIsSet)
{
    std::vector<bool> vSettings, vSaveEnabled;
    CRect rc;
    Run([&] {
        // The first config lacks the flag, the second sets it; both open the settings dialog.
        for (const char *pszConfig : {"{}", "{\"enable_setting\":\"enabled\"}"}) {
            ASSERT_TRUE(WriteTextFile(StartDir() + "/config.js", pszConfig));
            // Reload makes the new config file count before the dialog reads it.
            GetConfig().Reload();
            InNextDialog([&](CDialog &dlg) {
                auto *pSettings = dynamic_cast<CSysSetting *>(&dlg);
                vSettings.push_back(pSettings != nullptr);
                dlg.GetWindowRect(&rc);
                CWnd *pSave = pSettings ? pSettings->GetChild(pSettings->CtrlId2Idx(CSysSetting::IDC_SAVE)) : nullptr;
                vSaveEnabled.push_back(pSave != nullptr && pSave->IsWindowEnabled());
                dlg.EndDialog(IDCANCEL);
            });
            m_dlg.SendMessage(VESKMSG_SYSTEM_SETTING);
        }
    });
    EXPECT_EQ(vSettings, (std::vector<bool>{true, true}));
    // Save is disabled without the flag and enabled with it.
    EXPECT_EQ(vSaveEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(rc, CRect(320, 135, 800, 725)); // 480 x max(1080 / 3, 590): room for the upload limit and language rows
}

// Saving another data directory in the settings shows that directory's
// projects at once; the project manager is out of reach while they are up.
TEST_F(MainScreenCommands, AnotherDataDirectoryFromTheSettingsIsListedAtOnce)
{
    MakeProject({"场景1"}, {}, "old");
    const std::string strOtherData = m_dir.Sub("other");
    // A second data directory holding one saved project, different from the one the manager lists
    // at start.
    CProject other(strOtherData + "/project");
    ASSERT_TRUE(other.CreateNew("new one", "tester", "a model", "", ""));
    ASSERT_TRUE(other.Save(false));
    // Settings are enabled so the settings dialog's save is usable.
    ASSERT_TRUE(WriteTextFile(StartDir() + "/config.js", "{\"enable_setting\":\"enabled\"}"));
    GetConfig().Reload();
    Run([&] {
        auto *pMngr = dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR));
        ASSERT_NE(pMngr, nullptr);
        ASSERT_EQ(CtrlText(*pMngr, CProjectMngr::IDC_COUNTER), "1 models, 1/1");
        BOOL bMngrEnabledInside = TRUE;
        InNextDialog([&](CDialog &dlg) {
            auto &settings = dynamic_cast<CSysSetting &>(dlg);
            // Read inside the dialog: the manager is disabled while the settings dialog is up.
            bMngrEnabledInside = pMngr->IsWindowEnabled();
            TypeByInputMethod(settings, CSysSetting::IDC_DATA_DIR, strOtherData);
            ::TapCtrl(settings, CSysSetting::IDC_SAVE);
        });
        m_dlg.SendMessage(VESKMSG_SYSTEM_SETTING);
        EXPECT_FALSE(bMngrEnabledInside);
        // Re-enabled once the dialog has returned.
        EXPECT_TRUE(pMngr->IsWindowEnabled());
        // The saved directory becomes the project root, with "/project" appended.
        ASSERT_EQ(GetConfig().GetProjectRoot(), strOtherData + "/project");
        EXPECT_EQ(CtrlText(*pMngr, CProjectMngr::IDC_COUNTER), "1 models, 1/1");
        ASSERT_EQ(pMngr->GetGrid()->GetItemCount(), 2);
        // Row 1 now holds the other directory's project, listed without a restart.
        EXPECT_EQ(static_cast<const char *>(pMngr->GetGrid()->GetItemUserData(1)), other.GetGuid());
    });
}

TEST_F(MainScreenCommands, NewProjectComesFromThePropertiesDialogWithNodeOne)
{
    CRect rc;
    Run([&] {
        InNextDialog([&](CDialog &dlg) {
            auto &prop = dynamic_cast<CVeskDialog &>(dlg);
            dlg.GetWindowRect(&rc);
            prop.GetChild(prop.CtrlId2Idx(7))->SetWindowText("新房子");
            prop.GetChild(prop.CtrlId2Idx(3))->SetWindowText("三层");
            CWnd *pOk = prop.GetChild(prop.CtrlId2Idx(105));
            // Clicking at (5, 5) inside the control accepts the dialog.
            ClickWindow(*pOk, CPoint(5, 5));
        });
        // The new project opens with node 1 current and one item on the plan.
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_NEW_PROJECT), TRUE);
        ASSERT_NE(m_dlg.GetProject(), nullptr);
        EXPECT_STREQ(Project().GetProjectInfo().name, "新房子");
        EXPECT_EQ(Plan().GetItemCount(), 1);
        EXPECT_EQ(Project().GetCurrentNodeId(), 1);
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_TEXT), "1 scans,1/1 scenes");
    });
    EXPECT_EQ(rc, CRect(320, 135, 800, 555));
}

// Long mixed Chinese and ASCII texts are cut on a character at their field's
// size, so the project file reads back as the same UTF-8 and not as GBK.
TEST_F(MainScreenCommands, LongMixedTextsAreCutOnACharacter)
{
    // Repeats a piece until the text reaches at least nBytes, so the typed text is longer than the
    // field's limit.
    auto Long = [](const std::string &strPiece, size_t nBytes) {
        std::string strText;
        while (strText.size() < nBytes)
            strText += strPiece;
        return strText;
    };
    // Each limit falls inside a character (63 = 6 x 10 + 3, 255 = 36 x 7 + 3, ...).
    const std::string strName = Long("A样板间", 90), strDesp = Long("b三层", 300), strCustomer = Long("x客户", 50);
    const std::string strScene = Long("1客厅与餐厅", 90), strSceneDesp = Long("c朝南", 300);
    Run([&] {
        InNextDialog([&](CDialog &dlg) {
            auto &prop = dynamic_cast<CVeskDialog &>(dlg);
            TypeByInputMethod(prop, 7, strName);
            TypeByInputMethod(prop, 3, strDesp);
            TypeByInputMethod(prop, 11, strCustomer);
            ClickWindow(*prop.GetChild(prop.CtrlId2Idx(105)), CPoint(5, 5));
        });
        ASSERT_EQ(m_dlg.SendMessage(VESKMSG_NEW_PROJECT), TRUE);
        InNextDialog([&](CDialog &dlg) {
            auto &prop = dynamic_cast<CVeskDialog &>(dlg);
            TypeByInputMethod(prop, 5, strScene);
            TypeByInputMethod(prop, 9, strSceneDesp);
            ClickWindow(*prop.GetChild(prop.CtrlId2Idx(105)), CPoint(5, 5));
        });
        // The scene added here is scene 1; its name and description are cut like the project's
        // fields.
        ASSERT_EQ(m_dlg.SendMessage(VESKMSG_ADD_SCENE), TRUE);
        ASSERT_TRUE(Project().Save(false));
        // Reading the file into a new project object checks what was written, not what the screen
        // holds.
        CProject reread(ProjectRoot());
        ASSERT_TRUE(reread.Open(Project().GetGuid()));
        const ProjectInfo tInfo = reread.GetProjectInfo();
        SceneInfo tScene;
        ASSERT_TRUE(reread.GetScene(1, tScene));
        const struct {
            const char *pszField;
            std::string strTyped, strStored;
            size_t nMax;
        } cases[] = {
            {"name", strName, tInfo.name, 63},
            {"desp", strDesp, tInfo.desp, 255},
            {"customer_project_id", strCustomer, tInfo.customer_project_id, 31},
            {"scene name", strScene, tScene.name, 63},
            {"scene desp", strSceneDesp, tScene.desp, 255},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.pszField);
            EXPECT_LE(c.strStored.size(), c.nMax);
            // More than nMax - 4 bytes kept means at most one 3-byte character was dropped: for
            // the name at least 60 of 63.
            EXPECT_GT(c.strStored.size(), c.nMax - 4) << "cut more than one character";
            // The stored text must be a prefix of what was typed.
            EXPECT_EQ(c.strTyped.compare(0, c.strStored.size(), c.strStored), 0) << c.strStored;
            // A UTF-8 round trip through QString leaves whole UTF-8 unchanged, so a cut inside a
            // character would fail here.
            EXPECT_TRUE(QString::fromUtf8(c.strStored.c_str()).toUtf8().toStdString() == c.strStored)
                << "not whole UTF-8: " << c.strStored;
        }
    });
}

// Pictures of the scan positions, each a different noise, or all the same.
std::vector<std::string> WritePreviewPictures(CProject &project, int32_t nNode, bool bSame)
{
    NodePreview tPreview = CollectNodePreview(project, nNode, "/nonexistent");
    // Fixed seed, so every run writes the same noise.
    std::mt19937 rng(7);
    QImage same;
    for (const std::string &strPath : tPreview.vShown) {
        QImage img(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                img.setPixel(x, y, (rng() % 2) ? 0xFFFFFF : 0);
        // With bSame the first noise picture is kept and written at every path.
        if (bSame && same.isNull())
            same = img;
        // The preview folders may not exist yet, so they are created before each save.
        std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
        (bSame ? same : img).save(QString::fromStdString(strPath), "JPG");
    }
    // The paths written, in the order the strip is expected to show them.
    return tPreview.vShown;
}

TEST_F(MainScreenCommands, PreviewStripShowsTheDoneNodesPicturesAndWarnsOfSimilarOnes)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}, {0, 300, 150, NODE_STATUS_DONE}},
                                      "model", "-cauto -d1 -f1 -H10986,50,200,40000 -V40710,20,50,55000 -mhc0,hc60x5");
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        std::vector<std::string> vPictures = WritePreviewPictures(Project(), 2, false);
        ASSERT_GE(vPictures.size(), 2u);
        m_dlg.PostMessage(VESKMSG_REFRESH_PREVIEW, 1, 2);
        // The refresh is posted and the strip fills later, so the test waits for the exact list of
        // paths.
        ASSERT_TRUE(WaitUntil([&] { return m_dlg.GetPreviewPictures() == vPictures; }));
        CVeskMultiImage *pStrip = m_dlg.GetPreviewStrip();
        EXPECT_EQ(pStrip->GetCols(), vPictures.size());
        // Distinct pictures raise no similarity warning.
        EXPECT_EQ(TakeBoxText(), "");
        // A new node empties the strip.
        m_dlg.SendMessage(VESKMSG_NEW_NODE);
        // After a new node the strip is emptied, again asynchronously.
        ASSERT_TRUE(WaitUntil([&] { return m_dlg.GetPreviewPictures().empty(); }));

        // The device did not turn: the same picture everywhere.
        WritePreviewPictures(Project(), 2, true);
        VeskMessageBox_SetNextAnswer(IDOK);
        // Node 2 is made current again, because the new node took that place.
        Project().SetCurrentNodeId(2);
        m_dlg.PostMessage(VESKMSG_REFRESH_PREVIEW, 1, 2);
        // Identical pictures at every position raise the similar-images warning.
        EXPECT_TRUE(WaitUntil([&] { return VeskMessageBox_LastText() == SIMILAR_IMAGES_WARNING; }));
    });
}

// --- floor plan ----------------------------------------------------------

using MainScreenPlan = MainScreenTest;

TEST_F(MainScreenPlan, TapShowsTheNodeInfoOutsideEditModeOnly)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE, 0, NODE_TYPE_DOOR, 95}});
    std::vector<std::string> vInfo, vInEditMode = {"untouched"};
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // Index 0 records the menu's entries and picks none of them.
        AnswerNextMenu(vInfo, 0);
        TapNode(1);
        // Tapping lock enters edit mode, where a tap must not open the info menu.
        TapCtrl(IDC_MAIN_LOCK);
        AnswerNextMenu(vInEditMode, 0);
        TapNode(1);
        // Gives a menu time to appear; none should.
        PumpEvents(20);
    });
    // The last value is 95 seconds shown as 01:35.
    EXPECT_EQ(vInfo, Entries({"状态: 已完成", "类型: 过门点", "房间号: 0", "最近点: 0", "扫描用时:01:35"}));
    EXPECT_EQ(vInEditMode, Entries({"untouched"}));
}

TEST_F(MainScreenPlan, DragMovesANodeInEditModeOnly)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}});
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // Outside edit mode a drag leaves the node where it was.
        DragNode(1, CPoint(400, 300));
        NodeInfo tNode;
        Project().GetNode(1, tNode);
        EXPECT_EQ(std::make_pair(tNode.x, tNode.y), std::make_pair(200, 150));
        TapCtrl(IDC_MAIN_RIGHT); // the offset is taken off the pointer's place
        TapCtrl(IDC_MAIN_LOCK);
        DragNode(1, CPoint(400, 300));
        Project().GetNode(1, tNode);
        // The stored x takes off the right pan of PLAN_PAN_STEP, while the disc is drawn where the
        // pointer let go.
        EXPECT_EQ(std::make_pair(tNode.x, tNode.y), std::make_pair(400 - PLAN_PAN_STEP, 300));
        EXPECT_EQ(DiscPoint(1), CPoint(400, 300));
    });
    // Read from disk: the moved position was saved.
    CProject reread(ProjectRoot());
    ASSERT_TRUE(reread.Open(strGuid));
    NodeInfo tNode;
    reread.GetNode(1, tNode);
    EXPECT_EQ(tNode.x, 400 - PLAN_PAN_STEP);
}

TEST_F(MainScreenPlan, LockButtonTogglesEditModeAndItsPicture)
{
    QImage locked, unlocked;
    Run([&] {
        locked = GrabWindow(*m_dlg.GetCtrl(IDC_MAIN_LOCK));
        TapCtrl(IDC_MAIN_LOCK);
        EXPECT_TRUE(m_dlg.IsEditMode());
        EXPECT_TRUE(Plan().m_bMovable);
        PumpEvents(300); // the tap's flash is over
        // Grabbed after the flash so the picture compared is the settled unlocked one.
        unlocked = GrabWindow(*m_dlg.GetCtrl(IDC_MAIN_LOCK));
        TapCtrl(IDC_MAIN_LOCK);
        EXPECT_FALSE(m_dlg.IsEditMode());
        PumpEvents(300);
        // Toggling back restores exactly the locked picture.
        EXPECT_EQ(GrabWindow(*m_dlg.GetCtrl(IDC_MAIN_LOCK)), locked);
    });
    EXPECT_NE(locked, unlocked);
}

// Entries by node state; hidden entries never shift what the others do.
TEST_F(MainScreenPlan, NodeActionMenuEntriesByNodeState)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}, {0, 300, 150, NODE_STATUS_READY}});
    std::vector<std::string> vDone, vReadyLast;
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        AnswerNextMenu(vDone, 0);
        // Right-clicking a done node that is not the last gives the six common entries.
        RightClickNode(1);
        AnswerNextMenu(vReadyLast, 0);
        RightClickNode(2);
    });
    const auto common =
        Entries({"设置最近点", "设置为普通点", "设置为过门点", "设置为楼梯点", "设置为独立全景点", "上传当前点"});
    EXPECT_EQ(vDone, common);
    auto withDelete = common;
    // Only the ready last node also gets the delete-unfinished entry, after the common six.
    withDelete.push_back("删除未完成点");
    EXPECT_EQ(vReadyLast, withDelete);
}

class MainScreenPlanExtended : public MainScreenTest
{
protected:
    // Constructed with true, which gives the node menu its extra entries.
    MainScreenPlanExtended() : MainScreenTest(true) {}
};

TEST_F(MainScreenPlanExtended, FinishedNodeHasEightEntriesAndEntryEightOpensTheNodeDialog)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}});
    std::vector<std::string> vEntries;
    bool bNodeDialog = false;
    CRect rc;
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // Menu answers are one-based: 7 picks the seventh entry, the node's extended info.
        AnswerNextMenu(vEntries, 7); // "设置扫描点扩展信息" at position 7
        RightClickNode(1);
        InNextDialog([&](CDialog &dlg) {
            bNodeDialog = dynamic_cast<CProjectNodeProp *>(&dlg) != nullptr;
            dlg.GetWindowRect(&rc);
            auto &prop = dynamic_cast<CVeskDialog &>(dlg);
            TypeByInputMethod(prop, 4, "12");
            TypeByInputMethod(prop, 7, "主卧");
            // Meanwhile a rescan of the node failed and its disc was dragged.
            Project().SetNodeStatus(1, NODE_STATUS_FAILED);
            Project().UpdateNode(1, [](NodeInfo &t) { t.x = 321; });
            ClickWindow(*prop.GetChild(prop.CtrlId2Idx(9)), CPoint(5, 5));
        });
        // The chosen entry is posted, so it is pumped before the dialog opens and the node is
        // read.
        PumpEvents(50); // the chosen entry arrives posted
        NodeInfo tNode;
        EXPECT_TRUE(Project().GetNode(1, tNode));
        EXPECT_EQ(tNode.room_no, 12);
        EXPECT_STREQ(tNode.desp, "主卧");
        // Status and x stay as set during the dialog, so the dialog merges its fields into the
        // current node.
        EXPECT_EQ(tNode.status, NODE_STATUS_FAILED) << "the dialog wrote back the node it copied";
        EXPECT_EQ(tNode.x, 321);
    });
    EXPECT_EQ(vEntries, Entries({"设置最近点", "设置为普通点", "设置为过门点", "设置为楼梯点", "设置为独立全景点",
                                 "上传当前点", "设置扫描点扩展信息", "标识为扫描完成"}));
    EXPECT_TRUE(bNodeDialog);
    EXPECT_EQ(rc, CRect(320, 135, 800, 455)); // 480 x max(1080 / 4, 320)
}

TEST_F(MainScreenPlanExtended, MarkCompleteClearsTheAlertAndDeleteUnfinishedAsksFirst)
{
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}, {0, 300, 150, NODE_STATUS_FAILED}});
    std::vector<std::string> vEntries;
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // A failed last node: all nine entries; the ninth marks it complete.
        AnswerNextMenu(vEntries, 9);
        RightClickNode(2);
        PumpEvents(50);
        EXPECT_EQ(vEntries.size(), 9u);
        EXPECT_EQ(Project().GetNodeStatus(2), NODE_STATUS_DONE);
        // Marked done: the alert is gone and the disc keeps the scanned colour.
        EXPECT_FALSE(Plan().GetItemMask(ItemOf(2)) & LAYOUT_MASK_ALERT);
        EXPECT_EQ(ItemColor(Plan(), ItemOf(2)), NODE_COLOR_SCANNED);

        Project().SetNodeStatus(2, NODE_STATUS_FAILED);
        VeskMessageBox_SetNextAnswer(IDOK);
        // Failed again, entry seven deletes the unfinished node after a confirmation answered OK.
        AnswerNextMenu(vEntries, 7);
        RightClickNode(2);
        PumpEvents(50);
        EXPECT_EQ(TakeBoxText(), " 请确认是否删除选中采集点?");
        EXPECT_EQ(Plan().GetItemCount(), 1);
    });
}

TEST_F(MainScreenPlan, NodeTypesAndTheDoorRefusal)
{
    // Nodes 2 and 3 both point at node 1.
    std::string strGuid = MakeProject(
        {"场景1"},
        {{0, 200, 150, NODE_STATUS_DONE, 0}, {0, 300, 150, NODE_STATUS_DONE, 1}, {0, 200, 300, NODE_STATUS_DONE, 1}});
    std::vector<std::string> vEntries;
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        VeskMessageBox_SetNextAnswer(IDOK);
        // Entry 3 asks for the door type on node 1, which nodes 2 and 3 both point at.
        AnswerNextMenu(vEntries, 3);
        RightClickNode(1);
        PumpEvents(50);
        EXPECT_EQ(TakeBoxText(), "\n被多点指为最近点的点不允许被设置为过门点,请先去除部分指向!");
        NodeInfo tNode;
        Project().GetNode(1, tNode);
        // The refusal leaves node 1 normal.
        EXPECT_EQ(tNode.type, NODE_TYPE_NORMAL);

        // Node 2 has nobody pointing at it: stairs, then door-passing.
        for (int nEntry : {4, 3}) {
            AnswerNextMenu(vEntries, nEntry);
            RightClickNode(2);
            PumpEvents(50);
            Project().GetNode(2, tNode);
            EXPECT_EQ(tNode.type, nEntry == 4 ? NODE_TYPE_STAIRS : NODE_TYPE_DOOR);
            _VeskLayoutItem item;
            Plan().GetItemInfo(ItemOf(2), item);
            // The plan item's type follows the node's type.
            EXPECT_EQ(item.nType, tNode.type);
        }
        // Neither change raised a box.
        EXPECT_EQ(TakeBoxText(), "");
    });
}

TEST_F(MainScreenPlan, NearestPointMenuAndTheDoorPassingRefusal)
{
    // Node 1 is a door-passing point that node 2 points at.
    std::string strGuid = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE, 0, NODE_TYPE_DOOR},
                                                  {0, 300, 150, NODE_STATUS_DONE, 1},
                                                  {0, 200, 350, NODE_STATUS_DONE, 2}});
    std::vector<std::string> vEntries, vCandidates;
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // Node 3: nearest is 1 (200 px), then 2.
        VeskMessageBox_SetNextAnswer(IDOK);
        // Entry 1 opens a second menu listing candidate nearest points.
        AnswerNextMenu(vEntries, 1);
        RightClickNode(3);
        AnswerNextMenu(vCandidates, 1);
        // Two pumps: the first delivers the chosen entry and opens the candidate menu, the second
        // its answer.
        PumpEvents(50); // "设置最近点" arrives, opens the second menu
        PumpEvents(50);
        // Sorted by distance from node 3 at (200, 350): node 1 is 200 px away, node 2 about 224
        // (from 100 and 200).
        EXPECT_EQ(vCandidates, Entries({" 01", " 02"}));
        // Node 1 is a door already pointed at by node 2, so choosing it is refused.
        EXPECT_EQ(TakeBoxText(), "\n 过门点不允许被多个点指为最近点!");
        NodeInfo tNode;
        Project().GetNode(3, tNode);
        // The refusal leaves node 3's nearest point at 2.
        EXPECT_EQ(tNode.pnode_id, 2);

        // Node 2 choosing node 1 again changes nothing; node 3 choosing 2 works.
        AnswerNextMenu(vEntries, 1);
        RightClickNode(2);
        AnswerNextMenu(vCandidates, 1);
        PumpEvents(100);
        // Re-choosing node 2's current nearest point raises no box and keeps it at 1.
        EXPECT_EQ(TakeBoxText(), "");
        Project().GetNode(2, tNode);
        EXPECT_EQ(tNode.pnode_id, 1);
    });
}

TEST_F(MainScreenPlan, StandaloneToggleRemovesTheArrowBothWays)
{
    std::string strGuid =
        MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE, 0}, {0, 300, 150, NODE_STATUS_DONE, 1}});
    std::vector<std::string> vEntries;
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        ASSERT_EQ(ItemLink(Plan(), 1), 0);
        // Entry 5 toggles the standalone flag on node 2.
        AnswerNextMenu(vEntries, 5);
        RightClickNode(2);
        PumpEvents(50);
        // Standalone removes node 2's arrow and gives it the standalone colour.
        EXPECT_EQ(ItemLink(Plan(), 1), -1);
        EXPECT_EQ(ItemColor(Plan(), 1), NODE_COLOR_STANDALONE);
        AnswerNextMenu(vEntries, 5);
        RightClickNode(2);
        PumpEvents(50);
        // While standalone, entry 5 reads as the cancel text.
        EXPECT_EQ(vEntries[4], "取消独立全景点");
        EXPECT_EQ(ItemLink(Plan(), 1), -1);
        EXPECT_EQ(ItemColor(Plan(), 1), NODE_COLOR_SCANNED);
        NodeInfo tNode;
        Project().GetNode(2, tNode);
        EXPECT_FALSE(tNode.standalone);
        // Cancelling does not restore the arrow: the nearest point stays -1.
        EXPECT_EQ(tNode.pnode_id, -1);
    });
}

TEST_F(MainScreenPlan, PanningRightTwiceMovesEveryDiscAndMark128Pixels)
{
    std::string strGuid =
        MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE, 0}, {0, 320, 260, NODE_STATUS_READY, 1}});
    QImage before, after;
    std::vector<CPoint> discsBefore, discsAfter;
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        MarkInfo tMark{0, 0, MARK_TYPE_WINDOW, 150, 400, 260, 420, 10};
        Project().AddMark(tMark);
        // Answers 1, shown to draw the marks on the plan; the same message with 0 closes it again
        // below.
        ASSERT_EQ(m_dlg.SendMessage(0x441, 1), 1); // the marks on the plan, as the pre-edit panel opens
        PumpEvents(20);
        before = GrabWindow(Plan());
        discsBefore = {DiscPoint(1), DiscPoint(2)};
        TapCtrl(IDC_MAIN_RIGHT);
        // Two right taps of PLAN_PAN_STEP each make the 128 pixels checked below.
        TapCtrl(IDC_MAIN_RIGHT);
        PumpEvents(20);
        after = GrabWindow(Plan());
        discsAfter = {DiscPoint(1), DiscPoint(2)};
        m_dlg.SendMessage(0x441, 0);
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_CLOSE_PROJECT), TRUE);
    });
    EXPECT_EQ(discsAfter[0], CPoint(discsBefore[0].x + 128, discsBefore[0].y));
    EXPECT_EQ(discsAfter[1], CPoint(discsBefore[1].x + 128, discsBefore[1].y));
    // What was drawn at x is drawn at x + 128 now: discs, labels, arrow, mark.
    ASSERT_FALSE(before.isNull());
    long nDrawn = 0, nMoved = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x + 128 < before.width(); ++x) {
            // Black pixels are background and are not counted.
            if ((before.pixel(x, y) & 0xFFFFFF) == 0)
                continue;
            ++nDrawn;
            // A drawn pixel counts as moved when the same colour sits 128 pixels right in the
            // later picture.
            nMoved += before.pixel(x, y) == after.pixel(x + 128, y);
        }
    EXPECT_GT(nDrawn, 1000);
    // At least 99% must match, allowing a few pixels that differ at edges.
    EXPECT_GT(nMoved, nDrawn * 99 / 100);
    CProject reread(ProjectRoot());
    ASSERT_TRUE(reread.Open(strGuid));
    SceneInfo tScene;
    reread.GetScene(0, tScene);
    // The close saved the x offset; y was not panned.
    EXPECT_EQ(tScene.scene_x_offset, 128);
    EXPECT_EQ(tScene.scene_y_offset, 0);
}

TEST_F(MainScreenPlan, SceneMenuOfThreeScenesSwitchesToTheChosenOne)
{
    std::string strGuid = MakeProject(
        {"客厅", "卧室", "厨房"},
        {{0, 200, 150, NODE_STATUS_DONE}, {1, 200, 150, NODE_STATUS_DONE}, {2, 250, 150, NODE_STATUS_DONE}});
    std::vector<std::string> vEntries, vScanning = {"untouched"};
    Run([&] {
        ASSERT_EQ(Load(strGuid, 1), TRUE);
        // Entry 4 of four is the third scene, scene id 2.
        AnswerNextMenu(vEntries, 4);
        m_dlg.SendMessage(VESKMSG_SCENE_MENU);
        PumpEvents(50);
        EXPECT_EQ(Project().GetCurrentSceneId(), 2);
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_TEXT), "1 scans,3/3 scenes");
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_NAME), "厨房");
        // The switched-to scene's plan has no pan, so node 3's disc is at its stored position.
        EXPECT_EQ(DiscPoint(3), CPoint(250, 150));
        // Not while scanning.
        Project().SetActivity(PROJECT_ACTIVITY_SCANNING);
        // While scanning no scene menu is shown, so this stays untouched.
        AnswerNextMenu(vScanning, 0);
        m_dlg.SendMessage(VESKMSG_SCENE_MENU);
        PumpEvents(20);
        Project().SetActivity(PROJECT_ACTIVITY_IDLE);
    });
    // The first entry adds a scene; " <" marks the current scene.
    EXPECT_EQ(vEntries, Entries({"新建场景", "客厅", "卧室 <", "厨房"}));
    EXPECT_EQ(vScanning, Entries({"untouched"}));
}

TEST_F(MainScreenPlan, AddAndEditSceneThroughTheSceneDialog)
{
    std::string strGuid = MakeProject({"客厅"}, {{0, 200, 150, NODE_STATUS_DONE}}, "别墅");
    std::vector<std::string> vEntries;
    std::string strProjectName, strSceneName;
    CRect rc;
    Run([&] {
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // The scene menu's first entry adds a scene.
        AnswerNextMenu(vEntries, 1);
        InNextDialog([&](CDialog &dlg) {
            auto &prop = dynamic_cast<CSceneProp &>(dlg);
            strProjectName = prop.m_strProjectName;
            strSceneName = prop.m_strSceneName;
            dlg.GetWindowRect(&rc);
            ClickWindow(*prop.GetChild(prop.CtrlId2Idx(105)), CPoint(5, 5));
        });
        m_dlg.SendMessage(VESKMSG_SCENE_MENU);
        PumpEvents(100);
        ASSERT_EQ(Project().GetSceneList().size(), 2u);
        SceneInfo tScene;
        Project().GetScene(1, tScene);
        // A new scene gets the default name "场景2" when the dialog is accepted as filled in.
        EXPECT_STREQ(tScene.name, "场景2");
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_TEXT), "1 scans,1/2 scenes");
        auto *pMngr = dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR));
        ASSERT_NE(pMngr, nullptr);
        // Adding a scene marks the project manager for a refresh.
        EXPECT_TRUE(pMngr->GetRefreshFlag()); // its cell of this project is out of date

        // A tap on the scene name edits the current scene: name, description
        // and floor typed as the tablet's input method does.
        InNextDialog([&](CDialog &dlg) {
            auto &prop = dynamic_cast<CSceneProp &>(dlg);
            TypeByInputMethod(prop, 5, "大客厅");
            TypeByInputMethod(prop, 9, "朝南");
            TypeByInputMethod(prop, 7, "3");
            ClickWindow(*prop.GetChild(prop.CtrlId2Idx(105)), CPoint(5, 5));
        });
        // A tap on the scene name opens the dialog for the current scene, scene 0.
        TapCtrl(IDC_MAIN_SCENE_NAME);
        PumpEvents(20);
        EXPECT_EQ(CtrlText(m_dlg, IDC_MAIN_SCENE_NAME), "大客厅");
        Project().GetScene(0, tScene);
        EXPECT_STREQ(tScene.name, "大客厅");
        EXPECT_STREQ(tScene.desp, "朝南");
        // Floor typed as 3 is stored as floor_id 2.
        EXPECT_EQ(tScene.floor_id, 2);
        // Closing the project refreshes the project manager's cell.
        EXPECT_EQ(m_dlg.SendMessage(VESKMSG_CLOSE_PROJECT), TRUE);
        // Close refreshes the manager's cell and clears its flag.
        EXPECT_FALSE(pMngr->GetRefreshFlag());
    });
    EXPECT_EQ(strProjectName, "别墅");
    EXPECT_EQ(strSceneName, "场景2");
    // 495 - 135 = 360, the larger of 1080 / 3 and 360.
    EXPECT_EQ(rc, CRect(320, 135, 800, 495)); // 480 x max(1080 / 3, 360)
}

} // namespace

// A box about a node (delete it, the scan session's word on it) leaves the
// node's disc in sight when the screen has room, and is centred when the
// node is nowhere near the centre.
TEST_F(MainScreenCommands, BoxAboutANodeLeavesItsDiscInSight)
{
    Run([&] {
        // Whole screen in screen coordinates, the area every box must stay inside.
        const CRect rcScreen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        CRect rcPlan;
        Plan().GetWindowRect(&rcPlan);
        // Node 1 under the screen's centre, node 2 in the plan's corner.
        const int nMidX = rcScreen.Width() / 2 - rcPlan.left, nMidY = rcScreen.Height() / 2 - rcPlan.top;
        std::string strGuid =
            MakeProject({"场景1"}, {{0, nMidX, nMidY, NODE_STATUS_DONE}, {0, 60, 60, NODE_STATUS_DONE}});
        ASSERT_EQ(Load(strGuid, 0), TRUE);
        // Records the rectangle of the next dialog that opens and cancels it, so every box is
        // declined.
        auto boxRect = [&](const std::function<void()> &fnAsk) {
            CRect rc;
            InNextDialog([&](CDialog &dlg) {
                dlg.GetWindowRect(&rc);
                dlg.EndDialog(IDCANCEL);
            });
            fnAsk();
            return rc;
        };
        auto deleteNode = [&] { m_dlg.SendMessage(VESKMSG_DELETE_NODE); };
        auto sessionBox = [&] {
            SessionBoxRequest tRequest{"数据下载超时", "提示", 1, IDCANCEL};
            m_dlg.SendMessage(VESKMSG_SESSION_BOX, reinterpret_cast<WPARAM>(&tRequest));
        };
        const struct {
            const char *pszName;
            int32_t nNode;
            std::function<void()> fnAsk;
        } cases[] = {
            {"delete the centre node", 1, deleteNode},
            {"session box on the centre node", 1, sessionBox},
            {"delete the corner node", 2, deleteNode},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.pszName);
            // Each box is about the current node, so the node under test is made current first.
            Project().SetCurrentNodeId(c.nNode);
            CRect rcDisc;
            // The disc's screen rectangle, which the box must not cover.
            ASSERT_TRUE(Plan().GetItemScreenRect(ItemOf(c.nNode), rcDisc));
            const CRect rcBox = boxRect(c.fnAsk);
            ASSERT_GT(rcBox.Width(), 0) << "no box";
            const CRect rcCentred((rcScreen.Width() - rcBox.Width()) / 2, (rcScreen.Height() - rcBox.Height()) / 2,
                                  (rcScreen.Width() + rcBox.Width()) / 2, (rcScreen.Height() + rcBox.Height()) / 2);
            // True when a box centred on the screen would cover the disc.
            const bool bCentreHides = rcCentred.left < rcDisc.right && rcDisc.left < rcCentred.right &&
                                      rcCentred.top < rcDisc.bottom && rcDisc.top < rcCentred.bottom;
            // The box must never cover the disc.
            EXPECT_FALSE(rcBox.left < rcDisc.right && rcDisc.left < rcBox.right && rcBox.top < rcDisc.bottom &&
                         rcDisc.top < rcBox.bottom);
            // Nor may it leave the screen.
            EXPECT_TRUE(rcBox.left >= 0 && rcBox.top >= 0 && rcBox.right <= rcScreen.right &&
                        rcBox.bottom <= rcScreen.bottom);
            if (c.nNode == 1)
                EXPECT_TRUE(bCentreHides); // else the case shows nothing
            else
                EXPECT_EQ(rcBox, rcCentred);
        }
        EXPECT_EQ(Plan().GetItemCount(), 2); // every box was declined
    });
}
