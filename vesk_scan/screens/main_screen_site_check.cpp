// The site check panel's marks on the main screen's plan: a red ring around
// each red node while the panel is open (kept across scene switches), and a
// node picked from its list selected and brought into view.
#include "layout/layout.h"
#include "processing/layout_view.h"
#include "project/project.h"
#include "screens/vesk_operator_dlg.h"

#include <algorithm>

void CVeskOperatorDlg::OnMsgSiteCheckOutline(const std::vector<int32_t> *pvRed)
{
    m_vSiteCheckRed = pvRed != nullptr ? *pvRed : std::vector<int32_t>();
    ApplySiteCheckOutlines();
    if (pvRed == nullptr) {
        // The panel is closed: the picked node's ring goes too.
        if (CVeskLayout *pLayout = GetLayout())
            for (int i = 0; i < pLayout->GetItemCount(); ++i)
                pLayout->SetItemMask(i, pLayout->GetItemMask(i) & ~LAYOUT_MASK_FOCUS);
    }
    RepaintPlan();
}

void CVeskOperatorDlg::ApplySiteCheckOutlines()
{
    CVeskLayout *pLayout = GetLayout();
    if (pLayout == nullptr)
        return;
    for (int i = 0; i < pLayout->GetItemCount(); ++i) {
        const auto nNode = static_cast<int32_t>(reinterpret_cast<intptr_t>(pLayout->GetItemData(i)));
        const bool bRed = std::find(m_vSiteCheckRed.begin(), m_vSiteCheckRed.end(), nNode) != m_vSiteCheckRed.end();
        const DWORD dwMask = pLayout->GetItemMask(i) & ~LAYOUT_MASK_OUTLINE;
        pLayout->SetItemMask(i, bRed ? dwMask | LAYOUT_MASK_OUTLINE : dwMask);
    }
}

BOOL CVeskOperatorDlg::OnMsgSiteCheckSelect(int32_t nNodeId)
{
    NodeInfo tNode;
    if (m_pProject == nullptr || !m_pProject->GetNode(nNodeId, tNode))
        return FALSE;
    if (tNode.scene_id != m_pProject->GetCurrentSceneId() && !OnMsgSwitchScene(tNode.scene_id))
        return FALSE;
    CVeskLayout *pLayout = GetLayout();
    const int nItem = ItemOfNode(nNodeId);
    if (pLayout == nullptr || nItem < 0)
        return FALSE;
    for (int i = 0; i < pLayout->GetItemCount(); ++i)
        pLayout->SetItemMask(i, pLayout->GetItemMask(i) & ~LAYOUT_MASK_FOCUS);
    pLayout->SetItemMask(nItem, pLayout->GetItemMask(nItem) | LAYOUT_MASK_FOCUS);
    pLayout->SetCurSel(nItem);
    m_pProject->SetCurrentNodeId(nNodeId);
    // Out of view: the plan is panned to put the node in the middle.
    _VeskLayoutItem item;
    CRect rc;
    pLayout->GetClientRect(&rc);
    int x = 0, y = 0;
    pLayout->GetItemCoordinateOffset(x, y);
    if (pLayout->GetItemInfo(nItem, item)) {
        const int cx = item.x + x, cy = item.y + y, nMargin = 40;
        if (cx < nMargin || cy < nMargin || cx > rc.Width() - nMargin || cy > rc.Height() - nMargin)
            pLayout->SetItemCoordinateOffset(rc.Width() / 2 - item.x, rc.Height() / 2 - item.y);
    }
    RepaintPlan();
    return TRUE;
}
