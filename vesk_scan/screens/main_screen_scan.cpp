#include "screens/main_screen_scan.h"

#include "app/config.h"
#include "app/operator_app_panels.h"
#include "controls/vesk_message_box.h"
#include "device/session_messages.h"
#include "device/similarity_check.h"
#include "device/status_line.h"
#include "project/project.h"
#include "window/win_api.h"

#include <vector>

namespace {

// The scan control menu and the main screen are disabled while a box is up.
std::vector<HWND> ScanWindows()
{
    std::vector<HWND> windows;
    for (int nSlot : {PANEL_PROJECT_CTRL_MENU, PANEL_OPERATOR_DLG})
        if (HWND h = GetPanelHwnd(nSlot))
            windows.push_back(h);
    return windows;
}

} // namespace

CMainScreenScan::CMainScreenScan(HWND hMain, CThreadQueue &scanQueue, CThreadQueue &workerQueue,
                                 const std::atomic<bool> *pQuitFlag)
    : m_host(hMain, [] { return GetPanelHwnd(PANEL_PROJECT_CTRL_MENU); }),
      m_session(m_host, m_infoText, scanQueue, workerQueue)
{
    m_session.SetQuitFlag(pQuitFlag);
}

void CMainScreenScan::ShowDeviceError(uint32_t nMask)
{
    const char *pszText = DeviceErrorBoxText(nMask);
    if (pszText == nullptr)
        return;
    std::vector<HWND> windows = ScanWindows();
    VeskMessageBox(pszText, "错误", 0, 0, &windows);
}

void CMainScreenScan::StartSimilarityCheck()
{
    CProject *pProject = m_session.GetProject();
    if (pProject == nullptr || pProject->GetCurrentNodeId() < 0)
        return;
    const int32_t nNode = pProject->GetCurrentNodeId();
    m_taskQueue.Add([this, pProject, nNode] {
        NodePreview tPreview = CollectNodePreview(*pProject, nNode, GetConfig().GetPreviewDir());
        if (FindSimilarPair(tPreview.vCompared) > 0)
            m_host.MessageBoxFromAnyThread(SIMILAR_IMAGES_WARNING, "警告", 0);
    });
}

bool CMainScreenScan::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult)
{
    nResult = 0;
    switch (nMsg) {
    case VESKMSG_PROJECT_CTRL:
        m_session.OnMsgProjectCtrl();
        return true;
    case VESKMSG_DEVICE_ERROR:
        ShowDeviceError(static_cast<uint32_t>(wParam));
        return true;
    case VESKMSG_SESSION_BOX: {
        std::vector<HWND> windows = ScanWindows();
        nResult = ShowSessionBox(wParam, &windows);
        return true;
    }
    case VESKMSG_PROGRESS:
    case VESKMSG_NODE_EVENT:
        // Forwarded unchanged to the scan control menu.
        nResult = m_host.SendToScanMenu(nMsg, wParam, lParam);
        return true;
    case VESKMSG_REFRESH_PREVIEW:
        if (wParam != 0)
            StartSimilarityCheck();
        return true;
    default:
        return false;
    }
}

bool CMainScreenScan::OnTimer(UINT_PTR nId)
{
    if (nId != TMEVT_NET_STATE && nId != TMEVT_SCANNING && nId != TMEVT_SCANNINGSTOP_VERIFY)
        return false;
    m_session.OnTimer(nId);
    return true;
}
