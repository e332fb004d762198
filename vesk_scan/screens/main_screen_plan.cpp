// Editing the floor plan on the main screen: the lock and pan buttons, the
// node info box, dragging in edit mode, the node action menu with the
// nearest point menu, and the scene menu with adding, editing and switching
// scenes.
#include "app/config.h"
#include "app/debug_trace.h"
#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/vesk_image.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_pop_menu.h"
#include "device/session_messages.h"
#include "layout/layout.h"
#include "processing/layout_view.h"
#include "project/fixed_text.h"
#include "project/project.h"
#include "project/transfer_progress.h"
#include "project/transfer_record.h"
#include "screens/project_mngr.h"
#include "screens/project_node_prop.h"
#include "screens/scene_prop.h"
#include "screens/vesk_operator_dlg.h"

#include <QCursor>
#include <algorithm>
#include <cstdio>

namespace
{

// Point size given to every pop-up menu this file opens.
constexpr int kMenuFont = 20;
// The most nearest nodes asked of the project and offered in the nearest point menu.
constexpr int kMaxCandidates = 5;

// The nearest point menu's record: the held node and its candidates.
struct CandidateRecord {
    int32_t nNode = -1;
    int32_t anCandidates[kMaxCandidates] = {};
    int nCount = 0;
};
// Shared by the two steps of choosing a nearest point. Action 1 fills it when it opens the menu,
// and the entry that comes back later indexes it, so it must not be refilled in between.
CandidateRecord g_candidates;

// Cut on a character, as every fixed-size text is.
_VeskMenuItem MenuEntry(const std::string &strText)
{
    _VeskMenuItem entry;
    CopyFixedText(entry.szMenuText, strText);
    return entry;
}

// Layout items carry their node id in the data pointer's value itself, not as an address. This
// turns it back, so an item stored with pointer value 12 gives node 12.
int32_t NodeOfData(void *pData)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(pData));
}

} // namespace

// The rotate buttons only repaint. The four arrows pan the plan by a fixed step, with up and left
// negative.
void CVeskOperatorDlg::OnStnClicked(int id)
{
    switch (id) {
    case IDC_MAIN_SCENE_NAME:
        SendMessage(VESKMSG_EDIT_SCENE);
        break;
    case IDC_MAIN_LOCK:
        ToggleEditMode();
        break;
    case IDC_MAIN_ROTATE_RIGHT:
    case IDC_MAIN_ROTATE_LEFT:
        RepaintPlan();
        break;
    case IDC_MAIN_UP:
        PanPlan(0, -PLAN_PAN_STEP);
        break;
    case IDC_MAIN_DOWN:
        PanPlan(0, PLAN_PAN_STEP);
        break;
    case IDC_MAIN_LEFT:
        PanPlan(-PLAN_PAN_STEP, 0);
        break;
    case IDC_MAIN_RIGHT:
        PanPlan(PLAN_PAN_STEP, 0);
        break;
    case IDC_MAIN_LOG:
        SendMessage(VESKMSG_SHOW_INFO_PANEL);
        break;
    default:
        break;
    }
}

void CVeskOperatorDlg::OnListClicked(int, int)
{
    ShowNotice(TrText("CVeskOperatorDlg", "待实现").c_str(), "");
}

// Flips edit mode and keeps in step the two things that follow it: whether plan items can be
// dragged and which lock icon shows.
void CVeskOperatorDlg::ToggleEditMode()
{
    m_bEditMode = !m_bEditMode;
    if (CVeskLayout *pLayout = GetLayout())
        pLayout->m_bMovable = m_bEditMode;
    if (auto *pLock = dynamic_cast<CVeskImage *>(GetCtrl(IDC_MAIN_LOCK)))
        pLock->SetImage(m_bEditMode ? "ico/unlock.png" : "ico/lock.png");
}

// Pans by shifting the layout's item offset, then repaints. For example, offset (10, 20) with a
// right press becomes (10 + PLAN_PAN_STEP, 20).
void CVeskOperatorDlg::PanPlan(int dx, int dy)
{
    CVeskLayout *pLayout = GetLayout();
    if (pLayout == nullptr)
        return;
    int x = 0, y = 0;
    pLayout->GetItemCoordinateOffset(x, y);
    pLayout->SetItemCoordinateOffset(x + dx, y + dy);
    pLayout->Invalidate();
}

void CVeskOperatorDlg::OnLayoutClicked(int, int item)
{
    CVeskLayout *pLayout = GetLayout();
    // A tap shows the info box only outside edit mode. In edit mode, item clicks go to dragging
    // instead.
    if (m_bEditMode || m_pProject == nullptr || pLayout == nullptr || item < 0)
        return;
    ShowNodeInfo(NodeOfData(pLayout->GetItemData(item)));
}

// Builds an info box with one line per field. Each line is formatted into a 64-byte buffer, so
// longer translated text is cut there.
void CVeskOperatorDlg::ShowNodeInfo(int32_t nNodeId)
{
    NodeInfo tNode;
    if (!m_pProject->GetNode(nNodeId, tNode))
        return;
    char szLine[64];
    CVeskMenuItemArray items;
    snprintf(szLine, sizeof(szLine), TrText("CVeskOperatorDlg", "状态: %s").c_str(),
             TrText("NodeInfo", NodeStatusText(tNode.status)).c_str());
    items.push_back(MenuEntry(szLine));
    snprintf(szLine, sizeof(szLine), TrText("CVeskOperatorDlg", "类型: %s").c_str(),
             TrText("NodeInfo", NodeTypeText(tNode.type)).c_str());
    items.push_back(MenuEntry(szLine));
    snprintf(szLine, sizeof(szLine), TrText("CVeskOperatorDlg", "房间号: %d").c_str(), tNode.room_no);
    items.push_back(MenuEntry(szLine));
    snprintf(szLine, sizeof(szLine), TrText("CVeskOperatorDlg", "最近点: %d").c_str(), tNode.pnode_id);
    items.push_back(MenuEntry(szLine));
    // A negative time cost shows as zero. The rest splits into minutes and seconds, so 125 gives
    // 02:05 and 6000 gives 100:00.
    const int32_t nCost = std::max<int32_t>(tNode.timecost, 0);
    char szTime[16];
    snprintf(szTime, sizeof(szTime), "%02d:%02d", nCost / 60, nCost % 60);
    snprintf(szLine, sizeof(szLine), TrText("CVeskOperatorDlg", "扫描用时:%s").c_str(), szTime);
    items.push_back(MenuEntry(szLine));
    // A negative share means there is no match value, and the line is left out. Otherwise 0.87
    // prints as 87, with a warning suffix when the node carries a layout alert.
    if (tNode.match_share >= 0) {
        snprintf(szLine, sizeof(szLine), TrText("CVeskOperatorDlg", "匹配度: %.0f%%%s").c_str(),
                 tNode.match_share * 100.0,
                 tNode.layout_alert != 0 ? TrText("CVeskOperatorDlg", " (请检查)").c_str() : "");
        items.push_back(MenuEntry(szLine));
    }
    // How far the node's data got, from the project's transfer record.
    const std::string strStage = NodeJourneyStage(ReadTransferRecord(m_pProject->GetProjectFolder()), nNodeId);
    // The transfer line appears only when the record names a stage for this node.
    if (!strStage.empty())
        items.push_back(MenuEntry(TrText("CVeskOperatorDlg", "传输: ") + TrText("TransferStage", strStage.c_str())));
    // The node id travels as the box's data value.
    VeskUI_PopInfoBox(this, MENU_NODE_INFO, items, static_cast<DWORD>(nNodeId), 0xFFFFFF, -1);
}

// The new place is where the pointer is now, in the plan's own coordinates.
void CVeskOperatorDlg::OnLayoutClickMoved(int, int item)
{
    CVeskLayout *pLayout = GetLayout();
    if (!m_bEditMode || item < 0 || pLayout == nullptr || m_pProject == nullptr)
        return;
    // QCursor gives screen coordinates. Subtracting the layout window's top-left and the pan
    // offset gives plan coordinates. For example, pointer (500, 300), window at (100, 50) and
    // offset (20, 10) give (380, 240).
    const QPoint pointer = QCursor::pos();
    CRect rc;
    pLayout->GetWindowRect(&rc);
    int nOffsetX = 0, nOffsetY = 0;
    pLayout->GetItemCoordinateOffset(nOffsetX, nOffsetY);
    _VeskLayoutItem tItem;
    if (!pLayout->GetItemInfo(item, tItem))
        return;
    tItem.x = pointer.x() - rc.left - nOffsetX;
    tItem.y = pointer.y() - rc.top - nOffsetY;
    pLayout->SetItemInfo(item, tItem);
    const int32_t nNode = NodeOfData(tItem.pData);
    // The project is saved only when it found and updated the node. The plan item keeps its new
    // place either way.
    if (m_pProject->UpdateNode(nNode, [&tItem](NodeInfo &tNode) {
            tNode.x = tItem.x;
            tNode.y = tItem.y;
        }))
        m_pProject->Save(false);
    pLayout->Invalidate();
}

void CVeskOperatorDlg::OnLayoutRClicked(int id, int item)
{
    // A right click opens the same action menu as a long press.
    OnLayoutHoldPressed(id, item);
}

void CVeskOperatorDlg::OnLayoutHoldPressed(int, int item)
{
    CVeskLayout *pLayout = GetLayout();
    if (m_pProject == nullptr || pLayout == nullptr || item < 0)
        return;
    ShowNodeActionMenu(NodeOfData(pLayout->GetItemData(item)));
}

// Each entry keeps its action number in nParam1, so hidden entries before it
// do not shift what it does.
void CVeskOperatorDlg::ShowNodeActionMenu(int32_t nNodeId)
{
    NodeInfo tNode;
    if (!m_pProject->GetNode(nNodeId, tNode))
        return;
    const bool bExtended = GetConfig().IsExtendFeature();
    CVeskMenuItemArray items;
    auto add = [&](int nAction, const std::string &strText) {
        _VeskMenuItem entry = MenuEntry(strText.c_str());
        entry.nParam1 = nAction;
        items.push_back(entry);
    };
    add(1, TrText("CVeskOperatorDlg", "设置最近点"));
    add(2, TrText("CVeskOperatorDlg", "设置为普通点"));
    add(3, TrText("CVeskOperatorDlg", "设置为过门点"));
    add(4, TrText("CVeskOperatorDlg", "设置为楼梯点"));
    add(5, tNode.standalone ? TrText("CVeskOperatorDlg", "取消独立全景点")
                            : TrText("CVeskOperatorDlg", "设置为独立全景点"));
    add(6, TrText("CVeskOperatorDlg", "上传当前点"));
    // Delete is offered only for a node that is not done and is the last one of its scene.
    if (tNode.status != NODE_STATUS_DONE && m_pProject->IsLastNodeInScene(nNodeId))
        add(7, TrText("CVeskOperatorDlg", "删除未完成点"));
    if (bExtended) {
        add(8, TrText("CVeskOperatorDlg", "设置扫描点扩展信息"));
        add(9, TrText("CVeskOperatorDlg", "标识为扫描完成"));
    }
    // Kept in the order shown, so menu entry n runs m_vMenuActions[n - 1]. For example, with the
    // delete entry hidden and extended features on, entry 7 runs action 8.
    m_vMenuActions.clear();
    for (const _VeskMenuItem &entry : items)
        m_vMenuActions.push_back(entry.nParam1);
    // The node id goes as the menu's data and comes back as the data argument of
    // OnMenuItemClicked.
    VeskUI_PopMenu(this, MENU_NODE_ACTION, items, static_cast<DWORD>(nNodeId), 0xFFFFFF, -1, nullptr, kMenuFont, 0);
}

void CVeskOperatorDlg::OnMenuItemClicked(int item, long data)
{
    // The item packs the menu id in its high 16 bits and the 1-based entry in its low 16 bits, so
    // entry 3 of menu M arrives as (M << 16) | 3.
    const int nMenu = (item >> 16) & 0xFFFF;
    const int nEntry = item & 0xFFFF;
    switch (nMenu) {
    case MENU_NODE_ACTION:
        // Entry 0 and entries past the recorded actions are dropped.
        if (nEntry >= 1 && nEntry <= static_cast<int>(m_vMenuActions.size()))
            OnNodeAction(m_vMenuActions[nEntry - 1], static_cast<int32_t>(data));
        break;
    case MENU_NEAREST_POINT:
        OnNearestPointChosen(nEntry);
        break;
    case MENU_SCENE:
        OnSceneMenuChosen(nEntry);
        break;
    default:
        break;
    }
}

void CVeskOperatorDlg::OnNodeAction(int nAction, int32_t nNodeId)
{
    if (m_pProject == nullptr)
        return;
    NodeInfo tNode;
    // An id that no longer names a node does nothing.
    if (!m_pProject->GetNode(nNodeId, tNode))
        return;
    switch (nAction) {
    case 1: {
        // Reset before refilling so no candidate from an earlier menu survives. A count of zero or
        // less opens no menu.
        g_candidates = CandidateRecord();
        g_candidates.nNode = nNodeId;
        g_candidates.nCount = m_pProject->FindNearestNodes(nNodeId, g_candidates.anCandidates, kMaxCandidates);
        if (g_candidates.nCount <= 0)
            return;
        CVeskMenuItemArray items;
        for (int i = 0; i < g_candidates.nCount; ++i) {
            char szText[16];
            // Each entry is the candidate's node id padded to two digits, so 7 shows as " 07".
            snprintf(szText, sizeof(szText), " %02d", g_candidates.anCandidates[i]);
            items.push_back(MenuEntry(szText));
        }
        VeskUI_PopMenu(this, MENU_NEAREST_POINT, items, static_cast<DWORD>(nNodeId), 0xFFFFFF, -1, nullptr, kMenuFont,
                       0);
        break;
    }
    case 2:
    case 3:
    case 4:
        // Actions 2, 3 and 4 give node types 0, 1 and 2.
        SetNodeType(nNodeId, nAction - 2);
        break;
    case 5:
        ToggleStandalone(nNodeId);
        break;
    case 6:
        // Upload of one node: the scan control menu runs it.
        if (HWND hMenu = GetPanelHwnd(PANEL_PROJECT_CTRL_MENU))
            ::PostMessage(hMenu, VESKMSG_UPLOAD_REQUEST, 1, nNodeId);
        break;
    case 7:
        SendMessage(VESKMSG_DELETE_NODE);
        break;
    case 8:
        EditNodeExtension(nNodeId);
        break;
    case 9:
        MarkNodeDone(nNodeId);
        break;
    default:
        break;
    }
}

// Nothing happens when the type is unchanged. A door type is refused with a warning when the
// project says the node can't be one. Otherwise the project is updated and saved first, then the
// plan item's type is set to match.
void CVeskOperatorDlg::SetNodeType(int32_t nNodeId, int32_t nType)
{
    NodeInfo tNode;
    if (!m_pProject->GetNode(nNodeId, tNode) || tNode.type == nType)
        return;
    if (nType == NODE_TYPE_DOOR && !m_pProject->CanBeDoorNode(nNodeId)) {
        ShowNotice(TrText("CVeskOperatorDlg", "\n被多点指为最近点的点不允许被设置为过门点,请先去除部分指向!").c_str(),
                   "警告");
        return;
    }
    m_pProject->UpdateNode(nNodeId, [nType](NodeInfo &tNow) { tNow.type = nType; });
    m_pProject->Save(false);
    EditPlanItem(nNodeId, [nType](_VeskLayoutItem &item) { item.nType = nType; });
}

// The node's own arrow goes in both directions of the toggle.
void CVeskOperatorDlg::ToggleStandalone(int32_t nNodeId)
{
    NodeInfo tNode;
    // The lambda copies the updated node out, so the plan colour is chosen from the state just
    // written. Standalone wins, then ready, and anything else counts as scanned.
    if (!m_pProject->UpdateNode(nNodeId, [&tNode](NodeInfo &tNow) {
            tNow.standalone = !tNow.standalone;
            tNow.pnode_id = -1;
            tNode = tNow;
        }))
        return;
    m_pProject->Save(false);
    EditPlanItem(nNodeId, [&tNode](_VeskLayoutItem &item) {
        item.nType = tNode.type;
        // Clearing the node's nearest point also removes its link on the plan.
        item.nLink = -1;
        item.crColor = tNode.standalone                    ? NODE_COLOR_STANDALONE
                       : tNode.status == NODE_STATUS_READY ? NODE_COLOR_READY
                                                           : NODE_COLOR_SCANNED;
    });
}

void CVeskOperatorDlg::EditNodeExtension(int32_t nNodeId)
{
    NodeInfo tNode;
    if (!m_pProject->GetNode(nNodeId, tNode))
        return;
    // The dialog edits its own copy of the node, read back after OK.
    CProjectNodeProp dlg(tNode);
    const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    // The position is a sixth and an eighth of the screen, and the size is a quarter with floors
    // of 480 by 320. On a 1920 by 1080 screen the arguments are 320, 135, 480 and 320.
    dlg.PreSetSize(W / 6, H / 8, std::max(W / 4, 480), std::max(H / 4, 320));
    if (dlg.DoModal() != IDOK)
        return;
    // The scan or the download may have moved the node on meanwhile: only
    // what the dialog edits is written.
    const NodeInfo &tEdited = dlg.m_tNodeInfo;
    if (m_pProject->UpdateNode(nNodeId, [&tEdited](NodeInfo &tNow) {
            tNow.room_no = tEdited.room_no;
            CopyFixedText(tNow.desp, tEdited.desp);
        }))
        m_pProject->Save(false);
}

void CVeskOperatorDlg::MarkNodeDone(int32_t nNodeId)
{
    // The status is set and saved even when the node has no plan item. The plan part then clears
    // only the alert bit and sets the scanned colour.
    m_pProject->SetNodeStatus(nNodeId, NODE_STATUS_DONE);
    m_pProject->Save(false);
    CVeskLayout *pLayout = GetLayout();
    const int nItem = ItemOfNode(nNodeId);
    if (pLayout == nullptr || nItem < 0)
        return;
    pLayout->SetItemMask(nItem, pLayout->GetItemMask(nItem) & ~LAYOUT_MASK_ALERT);
    pLayout->SetItemColor(nItem, NODE_COLOR_SCANNED);
    pLayout->Invalidate();
}

void CVeskOperatorDlg::OnNearestPointChosen(int nEntry)
{
    // Entries are 1-based indexes into the candidates stored when the menu opened.
    if (m_pProject == nullptr || nEntry < 1 || nEntry > g_candidates.nCount)
        return;
    const int32_t nNodeId = g_candidates.nNode;
    const int32_t nChosen = g_candidates.anCandidates[nEntry - 1];
    NodeInfo tNode;
    // Choosing the node's present nearest point changes nothing.
    if (!m_pProject->GetNode(nNodeId, tNode) || tNode.pnode_id == nChosen)
        return;
    if (!m_pProject->CanPointAt(nChosen, nNodeId)) {
        ShowNotice(TrText("CVeskOperatorDlg", "\n 过门点不允许被多个点指为最近点!").c_str(), "警告");
        return;
    }
    m_pProject->UpdateNode(nNodeId, [nChosen](NodeInfo &tNow) { tNow.pnode_id = nChosen; });
    m_pProject->Save(false);
    // The link holds the chosen node's plan item index, not its node id.
    const int nLink = ItemOfNode(nChosen);
    EditPlanItem(nNodeId, [nLink](_VeskLayoutItem &item) { item.nLink = nLink; });
}

// Reads the node's plan item, lets fnEdit change the copy, and writes it back with a repaint.
// Nothing changes when there is no layout or the item can't be read.
void CVeskOperatorDlg::EditPlanItem(int32_t nNodeId, const std::function<void(_VeskLayoutItem &)> &fnEdit)
{
    CVeskLayout *pLayout = GetLayout();
    _VeskLayoutItem item;
    const int nItem = ItemOfNode(nNodeId);
    if (pLayout == nullptr || !pLayout->GetItemInfo(nItem, item))
        return;
    fnEdit(item);
    pLayout->SetItemInfo(nItem, item);
    pLayout->Invalidate();
}

void CVeskOperatorDlg::ShowSceneMenu()
{
    // The scene menu opens only for a project that is open, not closed and idle.
    if (m_pProject == nullptr || m_pProject->IsClosed() || m_pProject->GetActivity() != PROJECT_ACTIVITY_IDLE)
        return;
    const int32_t nCurrent = m_pProject->GetCurrentSceneId();
    CVeskMenuItemArray items;
    // Entry 1 creates a scene. Entries from 2 on are the scenes in list order, with the current
    // one marked by a trailing " <".
    items.push_back(MenuEntry(TrText("CVeskOperatorDlg", "新建场景")));
    const std::vector<SceneInfo> vScenes = m_pProject->GetSceneList();
    for (int32_t nScene = 0; nScene < static_cast<int32_t>(vScenes.size()); ++nScene) {
        SceneInfo tScene;
        m_pProject->GetScene(nScene, tScene);
        items.push_back(MenuEntry(nScene == nCurrent ? std::string(tScene.name) + " <" : std::string(tScene.name)));
    }
    VeskUI_PopMenu(this, MENU_SCENE, items, 0xFFFFFF, 0, -1, nullptr, kMenuFont, 0);
}

void CVeskOperatorDlg::OnSceneMenuChosen(int nEntry)
{
    // Entry 2 switches to scene 0, entry 3 to scene 1, and so on.
    if (nEntry == 1)
        SendMessage(VESKMSG_ADD_SCENE);
    else if (nEntry >= 2)
        SendMessage(VESKMSG_SWITCH_SCENE, static_cast<WPARAM>(nEntry - 2));
}

BOOL CVeskOperatorDlg::OnMsgAddScene()
{
    DebugTrace("OnMsgProjectAddScene\n\n");
    if (m_pProject == nullptr)
        return FALSE;
    const ProjectInfo tInfo = m_pProject->GetProjectInfo();
    char szName[64];
    // The default name numbers the new scene one past the present count, so with two scenes it
    // gets 3. The description starts as the same text.
    snprintf(szName, sizeof(szName), "场景%d", static_cast<int>(m_pProject->GetSceneList().size()) + 1);
    CSceneProp dlg(CSceneProp::MODE_CREATE);
    PlaceDialog(dlg, 3, 360);
    dlg.m_strProjectName = tInfo.name;
    dlg.m_strSceneName = szName;
    dlg.m_strDesp = szName;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    SceneInfo tScene;
    // The name and description are cut to 63 and 255 characters.
    CopyFixedText(tScene.name, dlg.m_strSceneName, 63);
    CopyFixedText(tScene.desp, dlg.m_strDesp, 255);
    tScene.floor_id = dlg.m_nFloor;
    m_pProject->AddScene(tScene);
    m_pProject->Save(false);
    // The project manager panel, when it exists, is flagged to refresh.
    if (auto *pMngr = dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR)))
        pMngr->SetRefreshFlag(TRUE);
    UpdateSceneText();
    return TRUE;
}

BOOL CVeskOperatorDlg::OnMsgEditScene()
{
    if (m_pProject == nullptr)
        return FALSE;
    const int32_t nScene = m_pProject->GetCurrentSceneId();
    SceneInfo tScene;
    if (!m_pProject->GetScene(nScene, tScene))
        return FALSE;
    CSceneProp dlg(CSceneProp::MODE_EDIT);
    PlaceDialog(dlg, 3, 360);
    dlg.m_strProjectName = m_pProject->GetProjectInfo().name;
    dlg.m_strSceneName = tScene.name;
    dlg.m_strDesp = tScene.desp;
    dlg.m_strTitle = tScene.name;
    dlg.m_nFloor = tScene.floor_id;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    CopyFixedText(tScene.name, dlg.m_strSceneName, 63);
    CopyFixedText(tScene.desp, dlg.m_strDesp, 255);
    tScene.floor_id = dlg.m_nFloor;
    m_pProject->SetScene(nScene, tScene);
    m_pProject->Save(false);
    // Only the scene label is updated here; the plan is not reloaded.
    if (CWnd *pWnd = GetCtrl(IDC_MAIN_SCENE_NAME))
        pWnd->SetWindowText(tScene.name);
    return TRUE;
}

BOOL CVeskOperatorDlg::OnMsgSwitchScene(int32_t nSceneId)
{
    SceneInfo tScene;
    if (m_pProject == nullptr || !m_pProject->GetScene(nSceneId, tScene))
        return FALSE;
    // Switching reloads the project at the chosen scene. The guid's text goes by pointer, so it is
    // held in a local that lives across the send.
    const std::string strGuid = m_pProject->GetGuid();
    return static_cast<BOOL>(
        SendMessage(VESKMSG_LOAD_PROJECT, reinterpret_cast<WPARAM>(strGuid.c_str()), static_cast<LPARAM>(nSceneId)));
}
