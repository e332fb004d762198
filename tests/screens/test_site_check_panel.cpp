// The site check panel on the real main screen, driven by real taps: the
// scan control menu's entry opens it in the menu's place, it lists each
// scene's rules with the nodes they name, red nodes are outlined on the
// plan while it is open, a tap on a node's row selects that node on the
// plan (switching the scene when it lies on another floor), and the back
// bar takes the outlines off.
#include "app/operator_app_panels.h"
#include "layout/layout.h"
#include "lists/list.h"
#include "main_screen_fixture.h"
#include "project/project.h"
#include "screen_test_util.h"
#include "screens/project_ctrl_menu.h"
#include "screens/site_check_panel.h"
#include "window_test_util.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class SiteCheckPanelTest : public MainScreenTest
{
protected:
    CSiteCheckPanel &Panel() { return *m_dlg.GetSiteCheckPanel(); }
    CVeskDialog &CtrlMenu() { return *dynamic_cast<CVeskDialog *>(GetPanel(PANEL_PROJECT_CTRL_MENU)); }

    bool HasMask(int32_t nNode, DWORD dwMask) { return (Plan().GetItemMask(ItemOf(nNode)) & dwMask) != 0; }

    // A real tap on the list row, scrolled into view first as a finger would.
    void TapRow(int nRow)
    {
        ASSERT_GE(nRow, 0);
        auto *pList = Panel().GetCtrl(CSiteCheckPanel::IDC_LIST)->GetWidget()->findChild<QListWidget *>();
        ASSERT_NE(pList, nullptr);
        pList->scrollToItem(pList->item(nRow));
        PumpEvents(20);
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, pList->visualItemRect(pList->item(nRow)).center());
        PumpEvents(20);
    }

    std::string ListText()
    {
        auto *pList = dynamic_cast<CVeskList *>(Panel().GetCtrl(CSiteCheckPanel::IDC_LIST));
        std::string s;
        for (int i = 0; pList != nullptr && i < pList->GetCount(); ++i)
            s += pList->GetText(i) + "\n";
        return s;
    }
};

} // namespace

TEST_F(SiteCheckPanelTest, ListsRulesOutlinesRedNodesAndSelectsTappedOnes)
{
    // Floor 1: node 1 scanned (its files never verified), node 2 failed, node
    // 3 not scanned; floor 2: node 4 scanned, unverified.
    const std::string strGuid = MakeProject(
        {"一层", "二层"},
        {{0, 200, 200}, {0, 300, 200, NODE_STATUS_FAILED}, {0, 400, 250, NODE_STATUS_READY}, {1, 250, 300}});
    Run([&] {
        ASSERT_NE(Load(strGuid), 0);
        GetPanel(PANEL_PROJECT_MNGR)->ShowWindow(SW_HIDE);
        CtrlMenu().ShowWindow(SW_SHOW);
        PumpEvents(20);
        ::TapCtrl(CtrlMenu(), CProjectCtrlMenu::IDC_SITE_CHECK);
        ASSERT_TRUE(WaitUntil([&] { return Panel().IsWindowVisible(); }));
        EXPECT_FALSE(CtrlMenu().IsWindowVisible());

        EXPECT_EQ(Panel().GetCtrl(CSiteCheckPanel::IDC_VERDICT)->GetWindowText(), " ✗ 不能离场");
        const std::string strList = ListText();
        for (const char *psz :
             {"一层: 不能离场", "扫描完成: 未通过", "   节点 2: 扫描中断或失败", "   节点 3: 尚未扫描",
              "数据校验: 未通过", "   节点 1: 数据未校验 (not yet)", "二层: 不能离场"})
            EXPECT_NE(strList.find(psz), std::string::npos) << psz << "\n" << strList;

        // Red nodes of the shown floor are outlined, in red on the screen.
        for (int32_t nNode : {1, 2, 3})
            EXPECT_TRUE(HasMask(nNode, LAYOUT_MASK_OUTLINE)) << nNode;
        const QImage plan = GrabWindow(Plan());
        const CPoint p = DiscPoint(2);
        EXPECT_EQ(PixelColor(plan, p.x - 26, p.y), 0x0000FFu) << "no red ring left of node 2";

        TapRow(Panel().RowOfIssue(0, SiteRule::Scanned, 3));
        EXPECT_TRUE(HasMask(3, LAYOUT_MASK_FOCUS));
        EXPECT_FALSE(HasMask(2, LAYOUT_MASK_FOCUS));
        EXPECT_EQ(Plan().GetCurSel(), ItemOf(3));
        EXPECT_EQ(Project().GetCurrentNodeId(), 3);

        // Node 4 is on the other floor: the plan switches to it, outlines kept.
        TapRow(Panel().RowOfIssue(1, SiteRule::Verified, 4));
        ASSERT_TRUE(WaitUntil([&] { return Project().GetCurrentSceneId() == 1; }));
        ASSERT_GE(ItemOf(4), 0);
        EXPECT_TRUE(HasMask(4, LAYOUT_MASK_OUTLINE));
        EXPECT_TRUE(HasMask(4, LAYOUT_MASK_FOCUS));
        EXPECT_TRUE(Panel().IsWindowVisible());

        ::TapCtrl(Panel(), CSiteCheckPanel::IDC_BACK);
        ASSERT_TRUE(WaitUntil([&] { return CtrlMenu().IsWindowVisible(); }));
        EXPECT_FALSE(Panel().IsWindowVisible());
        EXPECT_FALSE(HasMask(4, LAYOUT_MASK_OUTLINE | LAYOUT_MASK_FOCUS));
    });
}
