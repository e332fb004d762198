// The main screen's project and node commands: open a project or switch its
// scene, create and close a project, add and delete a node, node events on
// the plan, the settings and project property dialogs, the information panel
// and the node preview strip.
#include "app/config.h"
#include "app/debug_trace.h"
#include "app/operator_app_panels.h"
#include "app/text_encoding.h"
#include "app/ui_text.h"
#include "controls/message_box_place.h"
#include "controls/vesk_image.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_multi_image.h"
#include "device/session_messages.h"
#include "layout/layout.h"
#include "processing/layout_view.h"
#include "project/project.h"
#include "screens/info_panel.h"
#include "screens/main_screen_layout.h"
#include "screens/main_screen_scan.h"
#include "screens/project_mngr.h"
#include "screens/project_prop.h"
#include "screens/sys_setting.h"
#include "screens/vesk_operator_dlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{

// Cut on a character: half a character would make the next read take the
// whole text for GBK.
std::string Truncated(const std::string &strText, size_t nMax)
{
    return std::string(Utf8Prefix(strText, nMax));
}

COLORREF NodeColor(const NodeInfo &tNode)
{
    // A ready node always gets the ready colour; any other status picks the standalone or scanned
    // colour from the standalone flag.
    if (tNode.status == NODE_STATUS_READY)
        return NODE_COLOR_READY;
    return tNode.standalone ? NODE_COLOR_STANDALONE : NODE_COLOR_SCANNED;
}

} // namespace

void CVeskOperatorDlg::PlaceDialog(CVeskDialog &dlg, int nHeightDiv, int nMinHeight)
{
    // Example on 1024x600 with div 3 and minimum 420: cy = max(200, 420) = 420, y = max(0, min(75,
    // 180)) = 75, x = 170, width = max(256, 480) = 480; with minimum 590 the top becomes min(75,
    // 10) = 10.
    const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    const int cy = std::max(H / nHeightDiv, nMinHeight);
    // A low screen (600 pixels) moves a tall dialog up rather than cut it.
    dlg.PreSetSize(W / 6, std::max(0, std::min(H / 8, H - cy)), std::max(W / 4, 480), cy);
}

std::vector<HWND> CVeskOperatorDlg::BoxWindows() const
{
    std::vector<HWND> windows;
    // Only panels whose window exists are listed; the list goes with every message box raised
    // here.
    for (int nSlot : {PANEL_PROJECT_CTRL_MENU, PANEL_OPERATOR_DLG})
        if (HWND h = GetPanelHwnd(nSlot))
            windows.push_back(h);
    return windows;
}

void CVeskOperatorDlg::NodeBoxPlace(int32_t nNodeId, CRect &rcPlan, CRect &rcDisc) const
{
    // Both rectangles start empty, so a missing or hidden plan or a node without an item leaves
    // both empty; the plan's rectangle is taken only once the disc's screen rectangle was found.
    rcPlan = rcDisc = CRect();
    CVeskLayout *pLayout = GetLayout();
    if (pLayout == nullptr || !pLayout->IsWindowVisible())
        return;
    const int nItem = ItemOfNode(nNodeId);
    if (nItem >= 0 && pLayout->GetItemScreenRect(nItem, rcDisc))
        pLayout->GetWindowRect(&rcPlan);
}

// The main screen's boxes speak of the selected node (delete it, what may be
// linked to it, ...): they keep off its disc when the screen has room.
void CVeskOperatorDlg::ShowNotice(const char *pszText, const char *pszCaption)
{
    std::vector<HWND> windows = BoxWindows();
    CRect rcPlan, rcDisc;
    NodeBoxPlace(m_pProject ? m_pProject->GetCurrentNodeId() : -1, rcPlan, rcDisc);
    // avoid lives until the function returns, so it covers this one box only.
    CVeskMessageBoxAvoid avoid(rcPlan, rcDisc);
    VeskMessageBox(pszText, pszCaption, 0, 0, &windows);
}

int CVeskOperatorDlg::AskOkCancel(const char *pszText, const char *pszCaption)
{
    std::vector<HWND> windows = BoxWindows();
    CRect rcPlan, rcDisc;
    NodeBoxPlace(m_pProject ? m_pProject->GetCurrentNodeId() : -1, rcPlan, rcDisc);
    CVeskMessageBoxAvoid avoid(rcPlan, rcDisc);
    // Same placement as ShowNotice but with 1 as the third argument; callers compare the result
    // with IDOK.
    return VeskMessageBox(pszText, pszCaption, 1, 0, &windows);
}

BOOL CVeskOperatorDlg::IsScanning() const
{
    // A closed project never counts as scanning, whatever its activity still says.
    return m_pProject != nullptr && !m_pProject->IsClosed() && m_pProject->GetActivity() == PROJECT_ACTIVITY_SCANNING;
}

// The scene's map gives the nodes their places on a plan of the widget's size.
void CVeskOperatorDlg::FitLayout(int32_t nSceneId)
{
    // Does nothing until both the project and the plan side exist.
    if (m_pProject != nullptr && m_pLayoutSide != nullptr)
        m_pProject->ApplyProjectionMap(m_pLayoutSide->Width(), m_pLayoutSide->Height(), nSceneId);
}

int CVeskOperatorDlg::AddNodeItem(const NodeInfo &tNode, COLORREF crColor)
{
    CVeskLayout *pLayout = GetLayout();
    if (pLayout == nullptr)
        return -1;
    _VeskLayoutItem item;
    item.nType = tNode.type;
    item.x = tNode.x;
    item.y = tNode.y;
    // %02d is a minimum width: node 7 shows as "07", node 123 as "123".
    snprintf(item.szText, sizeof(item.szText), "%02d", tNode.node_id);
    item.crColor = crColor;
    item.nLink = -1;
    // The alert is set for any status other than ready or done, or when the node's placement is
    // flagged.
    if ((tNode.status != NODE_STATUS_READY && tNode.status != NODE_STATUS_DONE) || tNode.layout_alert != 0)
        item.dwMask |= LAYOUT_MASK_ALERT;
    // The item's data is the node id in LayoutData form, which ItemOfNode searches for; without a
    // plan the result is -1.
    return pLayout->AddItem(item, LayoutData(tNode.node_id));
}

int CVeskOperatorDlg::ItemOfNode(int32_t nNodeId) const
{
    CVeskLayout *pLayout = GetLayout();
    // The first item carrying that node's data, or -1 when there is no plan.
    return pLayout != nullptr ? pLayout->GetFirstItemByData(LayoutData(nNodeId)) : -1;
}

void CVeskOperatorDlg::RepaintPlan()
{
    if (CVeskLayout *pLayout = GetLayout())
        pLayout->Invalidate();
}

// Node 1 of an empty scene 0 (or of a new project) at the plan's centre.
int32_t CVeskOperatorDlg::AddFirstNode()
{
    NodeInfo tNode;
    int32_t nNode = m_pProject->AddNode(tNode, m_pLayoutSide->Width() / 2, m_pLayoutSide->Height() / 2);
    // Ids below 1 add no item and are returned unchanged to the caller.
    if (nNode >= 1)
        AddNodeItem(tNode, NODE_COLOR_READY);
    return nNode;
}

// Items of the scene's nodes in id order, linked to their nearest points.
void CVeskOperatorDlg::RebuildPlan(int32_t nSceneId)
{
    CVeskLayout *pLayout = GetLayout();
    if (pLayout == nullptr)
        return;
    // Items and marks of the previous scene go before the new scene's nodes are added.
    pLayout->RemoveAllItem();
    pLayout->RemoveAllMark();
    std::vector<NodeInfo> vNodes;
    for (const NodeInfo &tNode : m_pProject->GetNodeList())
        if (tNode.scene_id == nSceneId)
            vNodes.push_back(tNode);
    // The last node of the list becomes the current node; it stays -1 for an empty scene other
    // than 0.
    int32_t nLast = -1;
    for (const NodeInfo &tNode : vNodes) {
        AddNodeItem(tNode, NodeColor(tNode));
        nLast = tNode.node_id;
    }
    // Links are set in a second pass because a parent listed after its child has no item until
    // every node is added; scene 0 alone gets a first node when empty.
    if (!vNodes.empty() || nSceneId != 0) {
        for (const NodeInfo &tNode : vNodes) {
            int nItem = ItemOfNode(tNode.node_id);
            int nTarget = tNode.pnode_id > 0 ? ItemOfNode(tNode.pnode_id) : -1;
            _VeskLayoutItem item;
            if (nTarget >= 0 && pLayout->GetItemInfo(nItem, item)) {
                item.nLink = nTarget;
                pLayout->SetItemInfo(nItem, item);
            }
        }
    } else {
        nLast = AddFirstNode();
    }
    // Set before the caller reads the current node to decide the preview.
    m_pProject->SetCurrentNodeId(nLast);
    SceneInfo tScene;
    if (m_pProject->GetScene(nSceneId, tScene))
        pLayout->SetItemCoordinateOffset(tScene.scene_x_offset, tScene.scene_y_offset);
    ApplySiteCheckOutlines();
    pLayout->Invalidate();
}

void CVeskOperatorDlg::UpdateSceneText()
{
    if (m_pProject == nullptr)
        return;
    const int32_t nScene = m_pProject->GetCurrentSceneId();
    char szText[64];
    // Scene ids count from 0 on screen as from 1: scene 1 of 3 with 4 nodes reads "4 scans,2/3
    // scenes".
    snprintf(szText, sizeof(szText), "%d scans,%d/%d scenes", m_pProject->CountNodesInScene(nScene), nScene + 1,
             static_cast<int>(m_pProject->GetSceneList().size()));
    if (CWnd *pWnd = GetCtrl(IDC_MAIN_SCENE_TEXT))
        pWnd->SetWindowText(szText);
    SceneInfo tScene;
    // The name box is updated only when the scene is found.
    if (CWnd *pWnd = GetCtrl(IDC_MAIN_SCENE_NAME); pWnd != nullptr && m_pProject->GetScene(nScene, tScene))
        pWnd->SetWindowText(tScene.name);
}

void CVeskOperatorDlg::SendProjectName()
{
    HWND hMenu = GetPanelHwnd(PANEL_PROJECT_CTRL_MENU);
    if (hMenu == nullptr || m_pProject == nullptr)
        return;
    const std::string strName = m_pProject->GetProjectInfo().name;
    ::SendMessage(hMenu, VESKMSG_PROJECT_NAME, 0, reinterpret_cast<LPARAM>(strName.c_str()));
}

void CVeskOperatorDlg::RefreshPreview(bool bShow)
{
    if (m_pScan)
        m_pScan->Screen().RefreshPreview(bShow);
}

void CVeskOperatorDlg::FillPreviewStrip(const std::vector<std::string> &vPictures)
{
    // The list is kept even when the strip is missing; the strip is one row with one column per
    // picture, and an empty list clears it.
    m_vPreview = vPictures;
    CVeskMultiImage *pStrip = GetPreviewStrip();
    if (pStrip == nullptr)
        return;
    if (vPictures.empty()) {
        pStrip->Clear();
    } else {
        pStrip->SetLayout(1, static_cast<UINT>(vPictures.size()));
        for (size_t i = 0; i < vPictures.size(); ++i)
            pStrip->SetItemImage(0, static_cast<UINT>(i), vPictures[i].c_str());
    }
    pStrip->Invalidate();
}

// wParam: the project's guid text; lParam: the scene id.
BOOL CVeskOperatorDlg::OnMsgLoadProject(const char *pszGuid, int32_t nSceneId)
{
    // A null guid counts as empty; the same open project on the same scene returns TRUE without
    // rebuilding, even during a scan.
    const std::string strGuid = pszGuid != nullptr ? pszGuid : "";
    if (m_pProject != nullptr && !m_pProject->IsClosed() && m_pProject->GetGuid() == strGuid &&
        m_pProject->GetCurrentSceneId() == nSceneId)
        return TRUE;
    if (IsScanning()) {
        ShowNotice(TrText("CVeskOperatorDlg", "加载其他项目前必须停止当前扫描项目").c_str(), "提示");
        return FALSE;
    }
    // A different or closed project is dropped before the new one opens, so an empty guid or a
    // failed open returns FALSE with no project left.
    if (m_pProject != nullptr && (m_pProject->GetGuid() != strGuid || m_pProject->IsClosed()))
        SetProject(nullptr);
    if (m_pProject == nullptr) {
        auto pProject = std::make_shared<CProject>(GetConfig().GetProjectRoot());
        if (strGuid.empty() || !pProject->Open(strGuid))
            return FALSE;
        SetProject(std::move(pProject));
    }
    // The scene is set and the projection map fitted before RebuildPlan places items and picks the
    // current node.
    m_pProject->SetCurrentSceneId(nSceneId);
    FitLayout(nSceneId);
    RebuildPlan(nSceneId);
    SendProjectName();
    SendMessage(VESKMSG_PROGRESS, PROGRESS_RESET, 0);
    UpdateSceneText();
    if (CVeskLayout *pLayout = GetLayout()) {
        std::string strBack = ShowLayoutImage(*m_pProject, *pLayout, 0, -1);
        if (!strBack.empty())
            pLayout->SetBackImage(strBack);
        pLayout->Invalidate();
    }
    const int32_t nCurrent = m_pProject->GetCurrentNodeId();
    // The preview is refreshed only for a current node whose scan is done.
    if (nCurrent >= 0)
        RefreshPreview(m_pProject->GetNodeStatus(nCurrent) == NODE_STATUS_DONE);
    return TRUE;
}

BOOL CVeskOperatorDlg::OnMsgNewProject()
{
    CProjectProp dlg(CProjectProp::MODE_CREATE);
    PlaceDialog(dlg, 3, 420);
    // The dialog runs before the scan check, so the scan check can still refuse the entries just
    // made.
    if (dlg.DoModal() != IDOK)
        return FALSE;
    if (IsScanning()) {
        ShowNotice(TrText("CVeskOperatorDlg", "请停止当前模型扫描之后新建").c_str(), "提示");
        return FALSE;
    }
    // The old project is dropped before creation, so a failed create leaves no project and an
    // emptied plan.
    SetProject(nullptr);
    auto pProject = std::make_shared<CProject>(GetConfig().GetProjectRoot());
    // Each field is cut to its byte cap on a character boundary: name 63, creator 31, description
    // 255, sweep parameters 4095, customer id 31.
    const bool bMade = pProject->CreateNew(Truncated(dlg.m_strName, 63), Truncated(dlg.m_strCreator, 31),
                                           Truncated(dlg.m_strDesp, 255), Truncated(dlg.m_strSweepParam, 4095),
                                           Truncated(dlg.m_strCustomerProjectId, 31));
    CVeskLayout *pLayout = GetLayout();
    if (pLayout != nullptr) {
        pLayout->RemoveAllItem();
        pLayout->RemoveAllMark();
        pLayout->SetItemCoordinateOffset(0, 0);
        pLayout->SetBackImage("");
    }
    if (!bMade) {
        DebugTrace("Error load project\n");
        RepaintPlan();
        return FALSE;
    }
    SetProject(std::move(pProject));
    // A new project starts with node 1 at the plan's centre as its current node.
    m_pProject->SetCurrentNodeId(AddFirstNode());
    RepaintPlan();
    SendProjectName();
    SendMessage(VESKMSG_PROGRESS, PROGRESS_RESET, 0);
    UpdateSceneText();
    if (pLayout != nullptr) {
        std::string strBack = ShowLayoutImage(*m_pProject, *pLayout, 0, -1);
        if (!strBack.empty())
            pLayout->SetBackImage(strBack);
    }
    RefreshPreview(false);
    return TRUE;
}

void CVeskOperatorDlg::LeaveEditMode()
{
    // Outside edit mode nothing changes; leaving it makes items fixed again and shows the lock
    // icon.
    if (!m_bEditMode)
        return;
    m_bEditMode = FALSE;
    if (CVeskLayout *pLayout = GetLayout())
        pLayout->m_bMovable = FALSE;
    if (auto *pLock = dynamic_cast<CVeskImage *>(GetCtrl(IDC_MAIN_LOCK)))
        pLock->SetImage("ico/lock.png");
}

void CVeskOperatorDlg::StoreSceneOffset()
{
    CVeskLayout *pLayout = GetLayout();
    SceneInfo tScene;
    const int32_t nScene = m_pProject->GetCurrentSceneId();
    if (pLayout == nullptr || !m_pProject->GetScene(nScene, tScene))
        return;
    int x = 0, y = 0;
    pLayout->GetItemCoordinateOffset(x, y);
    // The scene is written only when the plan's offset differs from the stored one.
    if (x == tScene.scene_x_offset && y == tScene.scene_y_offset)
        return;
    tScene.scene_x_offset = x;
    tScene.scene_y_offset = y;
    m_pProject->SetScene(nScene, tScene);
}

BOOL CVeskOperatorDlg::OnMsgCloseProject()
{
    if (m_pProject == nullptr)
        return TRUE;
    switch (m_pProject->GetActivity()) {
    case PROJECT_ACTIVITY_SCANNING:
        // A scan is stopped only after OK; an upload in progress always refuses the close.
        if (AskOkCancel(TrText("CVeskOperatorDlg", "请确认是否要终止扫描退出？").c_str(), "警告") != IDOK)
            return FALSE;
        m_pScan->Session().StopProject(false);
        break;
    case PROJECT_ACTIVITY_UPLOADING:
        ShowNotice(TrText("CVeskOperatorDlg", "请等待上传结束!").c_str(), "警告");
        return FALSE;
    default:
        break;
    }
    LeaveEditMode();
    m_vSiteCheckRed.clear(); // the next project's nodes are not this one's
    // Whatever happened while it was open (scenes, scans, an upload), the
    // project manager's cell of this project shows its live header and the
    // pictures now on disk.
    if (auto *pMngr = dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR))) {
        // Filled while the project is still open, from its live data, before Save and SetClosed.
        pMngr->FillPage(pMngr->GetCurPage(), m_pProject.get());
        pMngr->SetRefreshFlag(FALSE);
    }
    // The offset goes into the scene before Save so the panned plan is kept.
    StoreSceneOffset();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    m_pScan->Session().ScanStopConfirm(200);
    m_pProject->Save(false);
    // The project is marked closed rather than released; IsScanning and OnMsgLoadProject then
    // treat it as closed.
    m_pProject->SetClosed(true);
    DebugTrace("== after ScanStopConfirm() ==\n");
    return TRUE;
}

BOOL CVeskOperatorDlg::OnMsgNewNode()
{
    // New nodes are added only to an open, idle project.
    if (m_pProject == nullptr || m_pProject->IsClosed() || m_pProject->GetActivity() != PROJECT_ACTIVITY_IDLE)
        return FALSE;
    NodeInfo tCurrent;
    const bool bCurrent = m_pProject->GetNode(m_pProject->GetCurrentNodeId(), tCurrent);
    // The current node must be done; the notice chosen depends on its status, with the error text
    // for any status not tested.
    if (bCurrent && tCurrent.status != NODE_STATUS_DONE) {
        std::string strText = TrText("CVeskOperatorDlg", "当前采集点存在错误，请重扫描完成之后再新建!");
        if (tCurrent.status == NODE_STATUS_READY)
            strText = TrText("CVeskOperatorDlg", "当前采集点尚未扫描!");
        else if (tCurrent.status == NODE_STATUS_ON_DOWNLOADING)
            strText = TrText("CVeskOperatorDlg", "请等待数据下载完成!");
        else if (tCurrent.status == NODE_STATUS_ON_SCANNING)
            strText = TrText("CVeskOperatorDlg", "请等待扫描完成!");
        ShowNotice(strText.c_str(), "");
        return FALSE;
    }
    // The new node starts on the current node's position, or at the plan's centre when there is no
    // current node.
    const int x = bCurrent ? tCurrent.x : m_pLayoutSide->Width() / 2;
    const int y = bCurrent ? tCurrent.y : m_pLayoutSide->Height() / 2;
    NodeInfo tNode;
    const int32_t nNode = m_pProject->AddNode(tNode, x, y);
    if (nNode >= 1) {
        const int nItem = AddNodeItem(tNode, NODE_COLOR_READY);
        CVeskLayout *pLayout = GetLayout();
        if (bCurrent && pLayout != nullptr) {
            const int nCurrentItem = ItemOfNode(tCurrent.node_id);
            // The previous node turns to the scanned colour and the new item links to it.
            if (nCurrentItem >= 0)
                pLayout->SetItemColor(nCurrentItem, NODE_COLOR_SCANNED);
            _VeskLayoutItem item;
            if (nItem >= 0 && pLayout->GetItemInfo(nItem, item)) {
                item.nLink = nCurrentItem;
                pLayout->SetItemInfo(nItem, item);
            }
        }
        RepaintPlan();
        m_pProject->SetCurrentNodeId(nNode);
    }
    RefreshPreview(false);
    SendMessage(VESKMSG_PROGRESS, PROGRESS_RESET, 0);
    SendMessage(VESKMSG_NODE_EVENT, NODE_EVENT_ADDED, nNode);
    UpdateSceneText();
    return TRUE;
}

BOOL CVeskOperatorDlg::OnMsgDeleteNode()
{
    if (m_pProject == nullptr)
        return FALSE;
    switch (m_pProject->GetActivity()) {
    case PROJECT_ACTIVITY_SCANNING:
        ShowNotice(TrText("CVeskOperatorDlg", "请等待扫描结束!").c_str(), "警告");
        return FALSE;
    case PROJECT_ACTIVITY_UPLOADING:
        ShowNotice(TrText("CVeskOperatorDlg", "请等待上传结束!").c_str(), "警告");
        return FALSE;
    default:
        break;
    }
    const int32_t nNode = m_pProject->GetCurrentNodeId();
    // With no current node, or when the user cancels, the call still returns TRUE with nothing
    // removed.
    if (nNode < 0)
        return TRUE;
    if (AskOkCancel(TrText("CVeskOperatorDlg", " 请确认是否删除选中采集点?").c_str(), "警告") != IDOK)
        return TRUE;
    NodeInfo tPrev;
    // The previous node is looked up before removal, while the node still exists; it becomes
    // current, or -1 when there is none.
    const bool bPrev = m_pProject->FindPrevNodeInScene(nNode, tPrev);
    if (CVeskLayout *pLayout = GetLayout()) {
        const int nItem = ItemOfNode(nNode);
        if (nItem >= 0) {
            pLayout->RemoveItem(nItem);
            // Links behind the removed item point one lower now; links to it end.
            for (int i = 0; i < pLayout->GetItemCount(); ++i) {
                _VeskLayoutItem item;
                if (!pLayout->GetItemInfo(i, item) || item.nLink < 0)
                    continue;
                // Removing item 2 of 5: a link to 2 becomes -1, a link to 4 becomes 3, a link to 1
                // stays.
                item.nLink = item.nLink == nItem ? -1 : item.nLink > nItem ? item.nLink - 1 : item.nLink;
                pLayout->SetItemInfo(i, item);
            }
        }
    }
    m_pProject->RemoveNode(nNode);
    m_pProject->SetCurrentNodeId(bPrev ? tPrev.node_id : -1);
    RepaintPlan();
    UpdateSceneText();
    return TRUE;
}

// The plan's part of a node event; the event then goes on to the scan
// control menu.
void CVeskOperatorDlg::OnMsgNodeEvent(WPARAM wParam, LPARAM lParam)
{
    if (m_pProject == nullptr || m_pLayoutSide == nullptr)
        return;
    // The plan side handles every event first; only the events below change the item's colour and
    // alert.
    m_pLayoutSide->OnNodeEvent(wParam, lParam);
    const int nEvent = static_cast<int>(wParam);
    const int32_t nNode = static_cast<int32_t>(lParam);
    const int nItem = ItemOfNode(nNode);
    CVeskLayout *pLayout = GetLayout();
    if (pLayout == nullptr || nItem < 0)
        return;
    // Not started, failed download or stopped turn the node to the scanned colour and add the
    // alert.
    if (nEvent == NODE_EVENT_NOT_STARTED || nEvent == NODE_EVENT_DOWNLOAD_FAILED || nEvent == NODE_EVENT_STOPPED) {
        pLayout->SetItemColor(nItem, NODE_COLOR_SCANNED);
        pLayout->SetItemMask(nItem, pLayout->GetItemMask(nItem) | LAYOUT_MASK_ALERT);
        pLayout->Invalidate();
    } else if (nEvent == NODE_EVENT_LAYOUT_BUILT) {
        pLayout->SetItemColor(nItem, NODE_COLOR_SCANNED);
        NodeInfo tNode; // a placement in doubt keeps its alert
        // Layout built clears the alert unless the node's placement is still flagged, then
        // refreshes the scene counts.
        const DWORD dwAlert = m_pProject->GetNode(nNode, tNode) && tNode.layout_alert != 0 ? LAYOUT_MASK_ALERT : 0;
        pLayout->SetItemMask(nItem, (pLayout->GetItemMask(nItem) & ~LAYOUT_MASK_ALERT) | dwAlert);
        pLayout->Invalidate();
        UpdateSceneText();
    }
}

void CVeskOperatorDlg::OnMsgSystemSetting()
{
    CSysSetting dlg(GetConfig().IsSettingEnabled() ? FALSE : TRUE);
    PlaceDialog(dlg, 3, 590); // room for every row above the parameter field
    if (dlg.DoModal() != IDOK)
        return;
    // The old root is read before Reload so a changed data directory can be detected.
    const std::string strOldRoot = GetConfig().GetProjectRoot();
    GetConfig().Reload();
    // Another data directory holds other projects: the list is read again.
    auto *pMngr = dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR));
    if (pMngr != nullptr && GetConfig().GetProjectRoot() != strOldRoot)
        pMngr->ReloadAndShowFirstPage();
}

void CVeskOperatorDlg::OnMsgProjectProp()
{
    if (m_pProject == nullptr)
        return;
    const ProjectInfo tInfo = m_pProject->GetProjectInfo(); // a copy taken under the project lock
    CProjectProp dlg(CProjectProp::MODE_VIEW);
    dlg.m_strName = tInfo.name;
    dlg.m_strDesp = tInfo.desp;
    dlg.m_strCreator = tInfo.creator;
    dlg.m_strSweepParam = tInfo.sweep_param;
    dlg.m_strTitle = tInfo.name;
    dlg.m_strCustomerProjectId = tInfo.customer_project_id;
    PlaceDialog(dlg, 3, 420);
    // View mode: the fields are filled from the copy and nothing is read back after the dialog
    // closes.
    dlg.DoModal();
}

void CVeskOperatorDlg::OnMsgShowInfoPanel()
{
    m_pInfoPanel->ShowWindow(SW_SHOW);
}
