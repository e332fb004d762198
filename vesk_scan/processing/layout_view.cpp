/*
 * Keeps the layout widget's node and mark items in step with the project. Node items are moved to
 * their stored positions, coloured and alert-marked on node events. Marks are copied onto the
 * widget and written back when it closes. The node loops walk the current scene under the project
 * lock, while ShowProjectMarks copies the marks out under the lock and touches the widget only
 * after releasing it. ApplyNodeEventToLayout calls ApplyProjectionMap, then ShowLayoutImage, then
 * MarkDoubtfulPlacements, in that order.
 */
#include "processing/layout_view.h"

#include "app/config.h"
#include "app/debug_trace.h"
#include "device/session_messages.h"
#include "project/fixed_text.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "project/project_paths.h"

#include <cmath>
#include <cstring>

std::string ShowLayoutImage(CProject &project, CVeskLayoutModel &layout, int nMode, int32_t nNodeId)
{
    if (nMode != 0)
        return "";
    if (nNodeId == -1)
        nNodeId = project.GetCurrentNodeId();
    NodeInfo tNode;
    project.GetNode(nNodeId, tNode);
    std::string strScene;
    // Scene 3 gives "scene_03". Without layout display, strScene stays empty and the path is
    // "<folder>/output//out_thumb.png".
    if (GetConfig().IsLayoutDisplay()) {
        char szScene[32];
        snprintf(szScene, sizeof(szScene), "scene_%02d", tNode.scene_id);
        strScene = szScene;
    }
    const std::string strPath = project.GetProjectFolder() + "/output/" + strScene + "/out_thumb.png";
    CProjectLockGuard lock(ProjectLock());
    CProject::NodeIterator it;
    // Every node of the current scene is moved, not only nNodeId. Nodes without an item are
    // skipped.
    for (const NodeInfo *p = project.FirstNodeOfScene(it, project.GetCurrentSceneId()); p != nullptr;
         p = project.NextNodeOfScene(it, project.GetCurrentSceneId())) {
        int nIndex = layout.GetFirstItemByData(LayoutData(p->node_id));
        _VeskLayoutItem item;
        if (nIndex < 0 || !layout.GetItemInfo(nIndex, item))
            continue;
        item.x = p->x;
        item.y = p->y;
        layout.SetItemInfo(nIndex, item);
    }
    return strPath;
}

void MarkDoubtfulPlacements(CProject &project, CVeskLayoutModel &layout, int32_t nBuiltNode)
{
    CProjectLockGuard lock(ProjectLock());
    CProject::NodeIterator it;
    const int32_t nScene = project.GetCurrentSceneId();
    for (const NodeInfo *p = project.FirstNodeOfScene(it, nScene); p != nullptr;
         p = project.NextNodeOfScene(it, nScene)) {
        int nIndex = layout.GetFirstItemByData(LayoutData(p->node_id));
        // A failed scan keeps its own alert.
        if (nIndex < 0 || (p->node_id != nBuiltNode && p->status != NODE_STATUS_DONE))
            continue;
        // The alert bit is cleared first so that a stale alert disappears when layout_alert is 0.
        DWORD dwMask = layout.GetItemMask(nIndex) & ~LAYOUT_MASK_ALERT;
        layout.SetItemMask(nIndex, p->layout_alert != 0 ? dwMask | LAYOUT_MASK_ALERT : dwMask);
    }
}

std::string ApplyNodeEventToLayout(CProject &project, CVeskLayoutModel &layout, int nEvent, int32_t nNodeId, int nWidth,
                                   int nHeight)
{
    // The map must be applied before ShowLayoutImage copies the nodes' x and y into the items.
    if (nEvent == NODE_EVENT_LAYOUT_BUILT) {
        project.ApplyProjectionMap(nWidth, nHeight, project.GetCurrentSceneId());
        std::string strPath = ShowLayoutImage(project, layout, 0, nNodeId);
        int nIndex = layout.GetFirstItemByData(LayoutData(nNodeId));
        if (nIndex >= 0) {
            layout.SetItemColor(nIndex, LAYOUT_NODE_BUILT_COLOR);
            layout.SetItemMask(nIndex, layout.GetItemMask(nIndex) & ~LAYOUT_MASK_ALERT);
        }
        MarkDoubtfulPlacements(project, layout, nNodeId);
        return strPath;
    }
    // Any other event leaves the items unchanged.
    if (nEvent == NODE_EVENT_DOWNLOAD_FAILED || nEvent == NODE_EVENT_NOT_STARTED || nEvent == NODE_EVENT_STOPPED) {
        int nIndex = layout.GetFirstItemByData(LayoutData(nNodeId));
        if (nIndex >= 0)
            layout.SetItemMask(nIndex, layout.GetItemMask(nIndex) | LAYOUT_MASK_ALERT);
    }
    return "";
}

_VeskLayoutItem MakeLayoutMark(const MarkInfo &tMark, const char *pszLabel)
{
    _VeskLayoutItem item;
    item.nType = tMark.type;
    // The float radius is truncated into an int field, so 40.7 is shown as 40.
    item.nReserved1 = static_cast<int>(tMark.r);
    item.x = tMark.x;
    item.y = tMark.y;
    item.x2 = tMark.x2;
    item.y2 = tMark.y2;
    item.crColor = LAYOUT_MARK_COLOR;
    CopyFixedText(item.szText, pszLabel);
    item.pData = LayoutData(tMark.mark_id);
    return item;
}

namespace
{

void StoreChangedMarks(CProject &project, CVeskLayoutModel &layout)
{
    for (int i = 0; i < layout.GetMarkCount(); ++i) {
        _VeskLayoutItem item;
        MarkInfo tMark;
        // The item data holds the mark id as a pointer-sized integer, set through LayoutData.
        int32_t nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(layout.GetMarkData(i)));
        if (!layout.GetMaskInfo(i, item) || !project.GetMark(nId, tMark))
            continue;
        // Only changed marks are stored. Because r is compared after truncation, a stored 40.7
        // against an item 40 counts as changed and is written back as 40.
        if (item.x != tMark.x || item.y != tMark.y || item.x2 != tMark.x2 || item.y2 != tMark.y2 ||
            item.nReserved1 != static_cast<int>(tMark.r)) {
            tMark.x = item.x, tMark.y = item.y, tMark.x2 = item.x2, tMark.y2 = item.y2;
            tMark.r = static_cast<float>(item.nReserved1);
            project.SetMark(nId, tMark);
        }
    }
}

} // namespace

bool ShowProjectMarks(CProject *pProject, CVeskLayoutModel &layout, bool bShow)
{
    // A missing or busy project leaves the widget untouched.
    if (pProject == nullptr || pProject->GetActivity() != PROJECT_ACTIVITY_IDLE)
        return false;
    if (!bShow) {
        StoreChangedMarks(*pProject, layout);
        layout.RemoveAllMark();
        return true;
    }
    // Existing marks are cleared first so that showing twice does not duplicate them.
    layout.RemoveAllMark();
    std::vector<MarkInfo> vMarks;
    {
        CProjectLockGuard lock(ProjectLock());
        CProject::MarkIterator it;
        const int32_t nScene = pProject->GetCurrentSceneId();
        for (const MarkInfo *p = pProject->FirstMarkOfScene(it, nScene); p != nullptr;
             p = pProject->NextMarkOfScene(it, nScene))
            vMarks.push_back(*p);
    }
    for (const MarkInfo &tMark : vMarks) {
        _VeskLayoutItem item = MakeLayoutMark(tMark, "m");
        layout.AddMark(item, item.pData);
    }
    return true;
}

int32_t AddProjectMark(CProject *pProject, CVeskLayoutModel &layout, int nType)
{
    DebugTrace("OnMsgProjectAddMark\n");
    if (pProject == nullptr)
        return -1;
    MarkInfo tMark;
    tMark.scene_id = pProject->GetCurrentSceneId();
    tMark.type = nType;
    // The starting mark runs from (40, 40) to (120, 40) with radius 40.
    tMark.x = 40, tMark.y = 40, tMark.x2 = 120, tMark.y2 = 40;
    tMark.r = 40.0f;
    int32_t nId = pProject->AddMark(tMark);
    // The id is set after AddMark so that the item's data carries the stored id.
    tMark.mark_id = nId;
    _VeskLayoutItem item = MakeLayoutMark(tMark, "w3");
    layout.AddMark(item, item.pData);
    return nId;
}
