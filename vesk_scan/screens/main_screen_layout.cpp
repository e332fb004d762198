/*
 * Keeps the plan widget and its last known size, handles three plan messages and builds one node's
 * projection. The projection-file request is only posted to the worker queue; showing and adding
 * marks act on the widget at once. The project is fetched through m_fnProject on every call rather
 * than stored. A build sees the screen through a wrapper host that drops messages to the screen
 * once the project is no longer open there, and reads the widget size when the build asks for it.
 */
#include "screens/main_screen_layout.h"

#include "app/debug_trace.h"
#include "device/scan_session_host.h"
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
    // The pointer is stored even when null; a widget whose client area is still zero wide or high
    // keeps the previous size.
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
    // Returns true for the three messages it owns; nResult becomes 1 only when the marks were
    // shown.
    nResult = 0;
    switch (nMsg) {
    case VESKMSG_BUILD_PROJECTION_FILE:
        DebugTrace("OnMsgBuildProjectionFile\n");
        m_workerQueue.PostThreadMessage(MSG_BUILD_LAYOUT_FILE);
        return true;
    case VESKMSG_SHOW_PROJECT_MARK:
        // The display flag is changed only when ShowProjectMarks succeeds, so a failed request
        // leaves the widget as it was.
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

namespace
{

// The screen's host for one project's build: messages to the screen are
// dropped once the project is no longer open there.
class CProjectBoundHost : public IScanSessionHost
{
public:
    CProjectBoundHost(IScanSessionHost &host, std::function<bool()> fnOpen) : m_host(host), m_fnOpen(std::move(fnOpen))
    {
    }
    LRESULT SendToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override
    {
        return m_fnOpen() ? m_host.SendToMain(nMsg, wParam, lParam) : 0;
    }
    BOOL PostToMain(UINT nMsg, WPARAM wParam, LPARAM lParam) override
    {
        return m_fnOpen() ? m_host.PostToMain(nMsg, wParam, lParam) : FALSE;
    }
    LRESULT SendToScanMenu(UINT nMsg, WPARAM wParam, LPARAM lParam) override
    {
        return m_fnOpen() ? m_host.SendToScanMenu(nMsg, wParam, lParam) : 0;
    }
    void SetMainTimer(UINT_PTR nId, UINT nElapseMs) override { m_host.SetMainTimer(nId, nElapseMs); }
    void KillMainTimer(UINT_PTR nId) override { m_host.KillMainTimer(nId); }
    int MessageBoxFromAnyThread(const std::string &strText, const char *pszCaption, UINT nType) override
    {
        return m_host.MessageBoxFromAnyThread(strText, pszCaption, nType);
    }

private:
    IScanSessionHost &m_host;
    std::function<bool()> m_fnOpen;
};

} // namespace

void CMainScreenLayout::BuildLayout(CProject &project, int32_t nNodeId)
{
    // With no m_fnIsOpen set, the project counts as open; the check runs on each message, so a
    // long build goes quiet once the project closes, while its timers and message boxes still pass
    // through.
    CProjectBoundHost host(m_host, [this, pProject = &project] { return !m_fnIsOpen || m_fnIsOpen(pProject); });
    ProjectionSetup s{
        project, m_info, host, m_exec, [this] { return std::pair<int, int>{m_nWidth.load(), m_nHeight.load()}; }, ""};
    BuildNodeProjection(s, project.GetGuid(), nNodeId);
}
