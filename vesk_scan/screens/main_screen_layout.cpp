#include "screens/main_screen_layout.h"

#include "app/debug_trace.h"
#include "device/session_messages.h"
#include "layout/layout.h"
#include "processing/layout_view.h"
#include "processing/node_projection.h"
#include "project/project.h"

CMainScreenLayout::CMainScreenLayout(std::function<CProject *()> fnProject, CThreadQueue &workerQueue,
                                     CInfoPanelText &info, IScanSessionHost &host, CAsyncExec &exec)
    : m_fnProject(std::move(fnProject)), m_workerQueue(workerQueue), m_info(info), m_host(host), m_exec(exec)
{
}

void CMainScreenLayout::SetLayout(CVeskLayout *pLayout)
{
    m_pLayout = pLayout;
    if (pLayout == nullptr)
        return;
    CRect rc;
    pLayout->GetClientRect(&rc);
    if (rc.Width() > 0 && rc.Height() > 0)
        m_nWidth = rc.Width(), m_nHeight = rc.Height();
}

bool CMainScreenLayout::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM, LRESULT &nResult)
{
    nResult = 0;
    switch (nMsg) {
    case VESKMSG_BUILD_PROJECTION_FILE:
        DebugTrace("OnMsgBuildProjectionFile\n");
        m_workerQueue.PostThreadMessage(MSG_BUILD_LAYOUT_FILE);
        return true;
    case VESKMSG_SHOW_PROJECT_MARK:
        if (m_pLayout != nullptr && ShowProjectMarks(m_fnProject(), *m_pLayout, wParam != 0)) {
            m_pLayout->EnableDisplayMark(wParam != 0);
            m_pLayout->Invalidate();
            nResult = 1;
        }
        return true;
    case VESKMSG_PROJECT_ADD_MARK:
        if (m_pLayout != nullptr && AddProjectMark(m_fnProject(), *m_pLayout, static_cast<int>(wParam)) > 0)
            m_pLayout->Invalidate();
        return true;
    default:
        return false;
    }
}

void CMainScreenLayout::OnNodeEvent(WPARAM wParam, LPARAM lParam)
{
    CProject *pProject = m_fnProject();
    if (pProject == nullptr || m_pLayout == nullptr)
        return;
    std::string strBack = ApplyNodeEventToLayout(*pProject, *m_pLayout, static_cast<int>(wParam),
                                                 static_cast<int32_t>(lParam), m_nWidth, m_nHeight);
    if (!strBack.empty())
        m_pLayout->SetBackImage(strBack);
    m_pLayout->Invalidate();
}

void CMainScreenLayout::BuildLayout(int32_t nNodeId)
{
    CProject *pProject = m_fnProject();
    if (pProject == nullptr)
        return;
    ProjectionSetup s{*pProject, m_info, m_host, m_exec,
                      [this] { return std::pair<int, int>{m_nWidth.load(), m_nHeight.load()}; }, ""};
    BuildNodeProjection(s, pProject->GetGuid(), nNodeId);
}
