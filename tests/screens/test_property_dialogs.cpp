// The project, scene and node property dialogs: what they show in each
// mode, what OK accepts and refuses, what the caller reads back, the panel
// each keeps disabled while it is open, and text typed through an input
// method as an on-screen keyboard delivers it.
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "controls/vesk_edit.h"
#include "project/sweep_plan.h"
#include "screen_test_util.h"
#include "screens/dialog_kit.h"
#include "screens/project_node_prop.h"
#include "screens/project_prop.h"
#include "screens/scene_prop.h"
#include "window_test_util.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace
{

// Two stand-in panels in slots 0 and 1, as the main screen's table holds them.
class PropDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AllocPanelTable();
        for (CWnd *p : {&m_menu, &m_ctrlMenu})
            p->CreateWnd(nullptr, CRect(0, 0, 100, 100), 0, WS_POPUP);
        SetPanel(PANEL_MAIN_MENU, &m_menu);
        SetPanel(PANEL_PROJECT_CTRL_MENU, &m_ctrlMenu);
        // Drains every queued message box answer, since a leftover one would answer the first box
        // a dialog in this test opens.
        while (VeskMessageBox_TakeNextAnswer())
            ;
        // Tests read an empty recorded text as "no box was shown", so a box from an earlier test
        // must not leave its text behind.
        VeskMessageBox_RecordText("");
    }
    // Allocates the table again, as SetUp does before it registers the two windows, so no later
    // test starts from this fixture's slots.
    void TearDown() override { AllocPanelTable(); }

    // Reads the read-only flag of whichever Qt edit the field is, single-line or multi-line. Any
    // other widget, or none at all, counts as writable (false).
    bool EditReadOnly(const CVeskDialog &dlg, int id)
    {
        QWidget *f = EditField(dlg, id);
        if (auto *l = qobject_cast<QLineEdit *>(f))
            return l->isReadOnly();
        if (auto *m = qobject_cast<QPlainTextEdit *>(f))
            return m->isReadOnly();
        return false;
    }

    // The configuration every test runs against. Its one "default" policy holds "-M1 -mh0", the
    // parameters a new project starts with.
    ConsoleFolder m_folder{"{\"policy\":[{\"name\":\"default\",\"value\":\"-M1 -mh0\"}]}"};
    CWnd m_menu;
    CWnd m_ctrlMenu;
};

// Drops only leading spaces, so a title drawn with leading spaces compares equal to its plain
// text. For example, "  新建模型" gives "新建模型".
std::string Trimmed(std::string s)
{
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

// OK accepts a project only when both its name and its description are filled in; an empty
// parameter field is no reason to refuse. Controls as used here: 7 is the name, 3 the description,
// 5 the parameters, 11 the customer id, 105 is OK and 106 is Cancel.
TEST_F(PropDialogs, ProjectOkNeedsNameAndDescriptionButNeitherParameterNorCustomerId)
{
    // bAccepted tells whether OK closes the dialog with IDOK or a refusal box appears instead.
    struct Case {
        const char *name, *desp, *param;
        bool bAccepted;
    } cases[] = {
        {"楼一", "一楼大厅", "", true},
        {"楼一", "", "-M1", false},
        {"", "一楼大厅", "-M1", false},
        {"楼一", "一楼大厅", "-M1 -mh0,h90", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.desp);
        // Cleared for each case, because bOpenAfterRefusal is judged from whether a box recorded
        // its text.
        VeskMessageBox_RecordText("");
        CProjectProp dlg(CProjectProp::MODE_CREATE);
        bool bOpenAfterRefusal = false;
        INT_PTR nResult = RunModal(dlg, 320, 135, 480, 420, [&] {
            TypeByInputMethod(dlg, 7, c.name);
            TypeByInputMethod(dlg, 3, c.desp);
            TypeByInputMethod(dlg, 5, c.param);
            TypeByInputMethod(dlg, 11, "C-17");
            // A refused case queues IDOK for the "必须填写所有信息" box, so the box closes by itself
            // instead of waiting in its own modal loop.
            if (!c.bAccepted)
                VeskMessageBox_SetNextAnswer(IDOK);
            TapCtrl(dlg, 105);
            // Lets the refusal box show and record its text before that text is checked.
            PumpEvents(10);
            // Still open after a refusal: the next tap is the one that counts.
            bOpenAfterRefusal = !VeskMessageBox_LastText().empty();
            if (bOpenAfterRefusal)
                TapCtrl(dlg, 106);
        });
        if (c.bAccepted) {
            EXPECT_EQ(nResult, IDOK);
            EXPECT_EQ(dlg.m_strName, c.name);
            EXPECT_EQ(dlg.m_strDesp, c.desp);
            EXPECT_EQ(dlg.m_strSweepParam, c.param);
            // The creator is never typed; the dialog fills it in as "system".
            EXPECT_EQ(dlg.m_strCreator, "system");
            EXPECT_EQ(dlg.m_strCustomerProjectId, "C-17");
            EXPECT_EQ(VeskMessageBox_LastText(), "");
        } else {
            EXPECT_TRUE(bOpenAfterRefusal);
            // IDCANCEL comes from the second tap, on 106, which shows the dialog was still open
            // after the refusal.
            EXPECT_EQ(nResult, IDCANCEL);
            EXPECT_EQ(VeskMessageBox_LastText(), "必须填写所有信息");
            EXPECT_EQ(dlg.m_strCustomerProjectId, ""); // taken only on success
        }
    }
}

// In both the plain and the extended configuration, create mode starts the parameter field at the
// configured default and offers templates. Only the extended configuration adds "test3x24".
TEST_F(PropDialogs, ProjectCreateStartsWithTheConfiguredParametersAndOffersTemplates)
{
    for (bool bExtended : {false, true}) {
        SCOPED_TRACE(bExtended ? "extended features" : "plain");
        // The second argument turns the extended features on; the policy text is the same one the
        // fixture uses.
        ConsoleFolder folder("{\"policy\":[{\"name\":\"default\",\"value\":\"-M1 -mh0\"}]}", bExtended);
        CProjectProp dlg(CProjectProp::MODE_CREATE);
        std::string strTitle, strParamAtStart, strLink;
        std::vector<std::string> vEntries;
        bool bTemplateShown = false;
        RunModal(dlg, 320, 135, 480, 420, [&] {
            strTitle = Trimmed(CtrlText(dlg, 1));
            strLink = CtrlText(dlg, 8);
            bTemplateShown = CtrlById(dlg, 8)->IsWindowVisible();
            strParamAtStart = CtrlText(dlg, 5);
            // Queued before the tap on 8, because the template menu runs its own modal loop and
            // the queued callback runs inside it.
            RunSoon([&] {
                auto *pMenu = dynamic_cast<CVeskDialog *>(CDialog::GetActiveModal());
                ASSERT_NE(pMenu, &dlg);
                // Reads entries from id 1 upward and stops at the first id with no control.
                for (int i = 1; CtrlById(*pMenu, i); ++i)
                    vEntries.push_back(CtrlText(*pMenu, i));
                // Entry 2 is the second row, so field 5 must then hold
                // SweepParamTemplates()[1].strParam, which the check below compares.
                TapCtrl(*pMenu, 2); // "Canon6D Mark II"
            });
            TapCtrl(dlg, 8);
            // Lets the menu close and its choice reach field 5 before Cancel is tapped.
            PumpEvents(20);
            TapCtrl(dlg, 106);
        });
        EXPECT_EQ(strTitle, "新建模型");
        EXPECT_EQ(strLink, "模板 >>");
        EXPECT_TRUE(bTemplateShown);
        EXPECT_EQ(strParamAtStart, "-M1 -mh0");
        std::vector<std::string> vExpected = {"default:设备内参", "Canon6D Mark II", "Sony Alpha 6000"};
        if (bExtended)
            vExpected.push_back("test3x24");
        EXPECT_EQ(vEntries, vExpected);
        // Cancel does not undo the text the template wrote: tapping id 2 put in the parameters of
        // template index 1.
        EXPECT_EQ(CtrlText(dlg, 5), SweepParamTemplates()[1].strParam);
    }
}

TEST_F(PropDialogs, ProjectViewShowsTheTextsReadOnlyWithoutTemplates)
{
    CProjectProp dlg(CProjectProp::MODE_VIEW);
    // The title reads "模型属性/" followed by m_strTitle, so "北区" gives "模型属性/北区".
    dlg.m_strTitle = "北区";
    dlg.m_strName = "北区一号";
    dlg.m_strDesp = "仓库";
    dlg.m_strSweepParam = "default";
    // Each flag starts at the opposite of its expected value, so a callback that never runs fails
    // every check.
    bool bTemplateShown = true, bNameRo = false, bDespRo = false, bParamRo = false, bCustomerRo = true;
    std::string strTitle, strName;
    RunModal(dlg, 320, 135, 480, 420, [&] {
        strTitle = Trimmed(CtrlText(dlg, 1));
        strName = CtrlText(dlg, 7);
        bTemplateShown = CtrlById(dlg, 8)->IsWindowVisible();
        bNameRo = EditReadOnly(dlg, 7);
        bDespRo = EditReadOnly(dlg, 3);
        bParamRo = EditReadOnly(dlg, 5);
        bCustomerRo = EditReadOnly(dlg, 11);
        TapCtrl(dlg, 105);
    });
    EXPECT_EQ(strTitle, "模型属性/北区");
    EXPECT_EQ(strName, "北区一号");
    EXPECT_FALSE(bTemplateShown);
    EXPECT_TRUE(bNameRo && bDespRo && bParamRo);
    // The customer id alone stays editable in view mode.
    EXPECT_FALSE(bCustomerRo);
}

// The floor is shown one higher than it is stored. A stored 4 shows as "5"; typing "3" stores 2; a
// non-number such as "二楼" is still accepted and stores -1. An empty floor or an empty description
// is refused.
TEST_F(PropDialogs, SceneFloorIsShownFromOneAndStoredFromZero)
{
    struct Case {
        int nMode;
        const char *floor, *desp;
        INT_PTR nResult;
        int nFloor;
    } cases[] = {
        {CSceneProp::MODE_CREATE, "1", "大厅", IDOK, 0},
        {CSceneProp::MODE_CREATE, "3", "大厅", IDOK, 2},
        {CSceneProp::MODE_CREATE, "二楼", "大厅", IDOK, -1},
        {CSceneProp::MODE_CREATE, "", "大厅", IDCANCEL, 4},
        {CSceneProp::MODE_CREATE, "2", "", IDCANCEL, 4},
        {CSceneProp::MODE_VIEW, "7", "大厅", IDOK, 6}, // the floor stays editable in view mode
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.floor) + "/" + c.desp);
        VeskMessageBox_RecordText("");
        CSceneProp dlg(c.nMode);
        dlg.m_strProjectName = "北区";
        dlg.m_strSceneName = "场景2";
        dlg.m_strDesp = "场景2";
        // Stored as 4, so field 7 must show "5".
        dlg.m_nFloor = 4;
        std::string strShownFloor;
        bool bFloorRo = true, bSceneRo = false;
        INT_PTR nResult = RunModal(dlg, 320, 135, 480, 360, [&] {
            strShownFloor = CtrlText(dlg, 7);
            bFloorRo = EditReadOnly(dlg, 7);
            bSceneRo = EditReadOnly(dlg, 5);
            TypeByInputMethod(dlg, 7, c.floor);
            // Only create mode types into the description field 9. View mode relies on the preset
            // m_strDesp.
            if (c.nMode == CSceneProp::MODE_CREATE)
                TypeByInputMethod(dlg, 9, c.desp);
            if (c.nResult != IDOK)
                VeskMessageBox_SetNextAnswer(IDOK);
            TapCtrl(dlg, 105);
            PumpEvents(10);
            // A recorded box text means OK was refused, and Cancel then closes the dialog.
            if (!VeskMessageBox_LastText().empty())
                TapCtrl(dlg, 106);
        });
        EXPECT_EQ(strShownFloor, "5");
        EXPECT_FALSE(bFloorRo);
        // The scene name field 5 is read-only only in view mode.
        EXPECT_EQ(bSceneRo, c.nMode == CSceneProp::MODE_VIEW);
        EXPECT_EQ(nResult, c.nResult);
        if (c.nResult == IDOK) {
            EXPECT_EQ(dlg.m_nFloor, c.nFloor);
            EXPECT_EQ(dlg.m_strSceneName, "场景2");
        } else {
            EXPECT_EQ(VeskMessageBox_LastText(), "必须填写所有信息");
        }
    }
}

// On OK, the room number (field 4) and the description (field 7) are written back into
// m_tNodeInfo, and node_id is kept. "abc" or an empty room gives 0, and a description of 300 'x'
// is cut to 255.
TEST_F(PropDialogs, NodeRoomNumberAndDescriptionComeBackInTheRecord)
{
    struct Case {
        const char *room;
        std::string desp;
        int nRoom;
        // A byte count, compared through substr on the description as a std::string.
        size_t nDespLen;
    } cases[] = {
        {"12", "东侧会议室", 12, std::string("东侧会议室").size()},
        {"", "", 0, 0},
        {"abc", std::string(300, 'x'), 0, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        NodeInfo tNode;
        tNode.node_id = 7;
        tNode.room_no = 3;
        CProjectNodeProp dlg(tNode);
        std::string strShownRoom, strTitle;
        INT_PTR nResult = RunModal(dlg, 320, 135, 480, 320, [&] {
            // Controls as used here: 4 is the room, 7 the description, 9 is OK and 10 is Cancel.
            strShownRoom = CtrlText(dlg, 4);
            strTitle = Trimmed(CtrlText(dlg, 2));
            TypeByInputMethod(dlg, 4, c.room);
            TypeByInputMethod(dlg, 7, c.desp);
            TapCtrl(dlg, 9);
        });
        // The field starts from room_no 3.
        EXPECT_EQ(strShownRoom, "3");
        EXPECT_EQ(strTitle, "采集点属性");
        EXPECT_EQ(nResult, IDOK);
        EXPECT_EQ(dlg.m_tNodeInfo.node_id, 7);
        EXPECT_EQ(dlg.m_tNodeInfo.room_no, c.nRoom);
        // desp is read as a C string. 300 'x' come back as the first 255; shorter texts come back
        // whole.
        EXPECT_EQ(std::string(dlg.m_tNodeInfo.desp), c.desp.substr(0, c.nDespLen));
    }
}

// Cancel leaves room_no at 3 even though "99" was typed.
TEST_F(PropDialogs, CancelReadsNothing)
{
    NodeInfo tNode;
    tNode.room_no = 3;
    CProjectNodeProp dlg(tNode);
    INT_PTR nResult = RunModal(dlg, 320, 135, 480, 320, [&] {
        TypeByInputMethod(dlg, 4, "99");
        TapCtrl(dlg, 10);
    });
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(dlg.m_tNodeInfo.room_no, 3);
}

// While open, the project dialog disables the main menu, the scene dialog disables the control
// menu, and the node dialog disables the main menu. Each restores the panel it disabled once it
// closes.
TEST_F(PropDialogs, EachDialogDisablesItsPanelWhileOpen)
{
    struct Seen {
        BOOL bMenu, bCtrlMenu;
    };
    // Builds each callback, which records both panels' states and then taps Cancel. dlg and seen
    // are captured by reference and outlive RunModal.
    auto during = [&](CVeskDialog &dlg, int nCancelId, Seen &seen) {
        return [&dlg, nCancelId, &seen, this] {
            // Read before the cancel tap, while the dialog is still open.
            seen = {m_menu.IsWindowEnabled(), m_ctrlMenu.IsWindowEnabled()};
            TapCtrl(dlg, nCancelId);
        };
    };
    Seen project{}, scene{}, node{};
    CProjectProp dlgProject(CProjectProp::MODE_CREATE);
    RunModal(dlgProject, 0, 0, 480, 420, during(dlgProject, 106, project));
    CSceneProp dlgScene(CSceneProp::MODE_CREATE);
    RunModal(dlgScene, 0, 0, 480, 360, during(dlgScene, 106, scene));
    // Braces stop the declaration from parsing as a function declaration, which NodeInfo() in
    // parentheses would cause.
    CProjectNodeProp dlgNode{NodeInfo{}};
    RunModal(dlgNode, 0, 0, 480, 320, during(dlgNode, 10, node));
    EXPECT_FALSE(project.bMenu);
    EXPECT_TRUE(project.bCtrlMenu);
    EXPECT_TRUE(scene.bMenu);
    EXPECT_FALSE(scene.bCtrlMenu);
    EXPECT_FALSE(node.bMenu);
    // Checked after all three dialogs have closed.
    EXPECT_TRUE(m_menu.IsWindowEnabled());
    EXPECT_TRUE(m_ctrlMenu.IsWindowEnabled());

    // A panel that was disabled before stays disabled after.
    m_menu.EnableWindow(FALSE);
    // The node dialog disables the main menu. Because the menu was already disabled before the
    // dialog opened, closing the dialog must leave it disabled.
    CProjectNodeProp dlgAgain{NodeInfo{}};
    RunModal(dlgAgain, 0, 0, 480, 320, [&] { TapCtrl(dlgAgain, 10); });
    EXPECT_FALSE(m_menu.IsWindowEnabled());
}

// A text committed through an input method lands in the focused field, with input methods enabled
// on it and the caret after the text. A multi-line field keeps a typed newline.
TEST_F(PropDialogs, AnInputMethodCommitsIntoTheFocusedFieldWithTheCaretShown)
{
    CProjectProp dlg(CProjectProp::MODE_CREATE);
    bool bFocused = false, bImEnabled = false, bCaret = false, bMultiFocused = false;
    RunModal(dlg, 320, 135, 480, 420, [&] {
        TypeByInputMethod(dlg, 7, "北区");
        QWidget *pField = EditField(dlg, 7);
        bFocused = pField->hasFocus();
        // Both the widget attribute and the widget's own query must report input methods as
        // enabled.
        bImEnabled =
            pField->testAttribute(Qt::WA_InputMethodEnabled) && pField->inputMethodQuery(Qt::ImEnabled).toBool();
        auto *pLine = qobject_cast<QLineEdit *>(pField);
        // The caret must sit at the end of the committed text: "北区" has length 2, so the cursor
        // position must be 2.
        bCaret = pLine && pLine->cursorPosition() == pLine->text().size() && !pLine->isReadOnly();
        // Field 5 is the multi-line parameter field, so the newline stays in its text.
        TypeByInputMethod(dlg, 5, "-M1\n-mh0");
        bMultiFocused = EditField(dlg, 5)->hasFocus();
        TapCtrl(dlg, 106);
    });
    EXPECT_TRUE(bFocused);
    EXPECT_TRUE(bImEnabled);
    EXPECT_TRUE(bCaret);
    EXPECT_TRUE(bMultiFocused);
    // The texts are still readable after the dialog has closed.
    EXPECT_EQ(CtrlText(dlg, 7), "北区");
    EXPECT_EQ(CtrlText(dlg, 5), "-M1\n-mh0");
}

} // namespace
