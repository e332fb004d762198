// The main screen's side of the layout projection: its messages 0x440 (build
// the projection), 0x441 (show or take back the marks) and 0x442 (add a mark),
// the layout part of its node events, and the layout build the worker thread
// runs for a verified node. The screen owns one and routes these to it.
#pragma once

#include "app/thread_queue.h"
#include "window/win_types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class CAsyncExec;
class CInfoPanelText;
class CProject;
class CVeskLayout;
class IScanSessionHost;

constexpr UINT VESKMSG_BUILD_PROJECTION_FILE = 0x440;
constexpr UINT VESKMSG_SHOW_PROJECT_MARK = 0x441;
constexpr UINT VESKMSG_PROJECT_ADD_MARK = 0x442;

class CMainScreenLayout
{
public:
    // fnProject gives the open project (or nullptr) on the screen's thread.
    CMainScreenLayout(std::function<CProject *()> fnProject, CThreadQueue &workerQueue, CInfoPanelText &info,
                      IScanSessionHost &host, CAsyncExec &exec);

    // The screen's layout widget (control 3); its client size is kept for the
    // worker thread. Call again after the widget is resized.
    void SetLayout(CVeskLayout *pLayout);
    // 0x440, 0x441 (result 1 when the marks were handled) and 0x442; false
    // for other messages.
    bool HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult);
    // The layout part of VESKMSG_NODE_EVENT; the screen then passes the event on.
    void OnNodeEvent(WPARAM wParam, LPARAM lParam);
    // Worker thread: the build for CScanSession::SetLayoutBuilder. Its
    // messages reach the screen only while the project is still the one
    // open there (fnIsOpen), so a build that outlives its project does not
    // touch the plan of the next one.
    void BuildLayout(CProject &project, int32_t nNodeId);
    void SetOpenCheck(std::function<bool(const CProject *)> fnIsOpen) { m_fnIsOpen = std::move(fnIsOpen); }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    std::function<CProject *()> m_fnProject;
    CThreadQueue &m_workerQueue;
    CInfoPanelText &m_info;
    IScanSessionHost &m_host;
    CAsyncExec &m_exec;
    CVeskLayout *m_pLayout = nullptr;
    std::function<bool(const CProject *)> m_fnIsOpen;
    std::atomic<int> m_nWidth{800}, m_nHeight{600};
};
