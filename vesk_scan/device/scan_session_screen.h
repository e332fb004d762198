// What the main screen does with the scan session's messages, in one place
// for the window and for veskctl: the scan button, the device error box, the
// node events and progress passed on to the scan control menu, the node
// preview (filled and checked for similar pictures on the background task
// queue) and timers 100, 101 and 102. Message boxes and the preview strip
// are the host's (IScanSessionHost).
#pragma once

#include "app/thread_queue.h"
#include "device/info_panel_text.h"
#include "device/scan_session.h"
#include "device/scan_session_host.h"

#include <functional>
#include <memory>
#include <mutex>

class CProject;
class TaskQueue;

class CScanSessionScreen
{
public:
    // Without queues the session makes its own threads (StartThreads).
    CScanSessionScreen(IScanSessionHost &host, CThreadQueue *pScanQueue = nullptr,
                       CThreadQueue *pWorkerQueue = nullptr);
    // Runs the preview jobs still queued.
    ~CScanSessionScreen();

    CScanSession &Session() { return *m_pSession; }
    CInfoPanelText &InfoText() { return m_info; }

    // The main screen's messages of the session: 0x438, 0x409, 0x42F and
    // 0x43F (passed on to the scan control menu), 0x449; false for others.
    bool HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult);
    // Timers 100, 101 and 102; false for other timers.
    bool OnTimer(UINT_PTR nId);

    // The node preview of the open project's current node: with bShow a job
    // fills the strip with its pictures and checks nCheckNode's pictures
    // (the current node when < 1) for a similar pair; without, a job empties
    // the strip. Jobs run in order on the task queue's thread.
    void RefreshPreview(bool bShow, int32_t nCheckNode = -1);
    // Waits until the preview jobs queued so far have run.
    void DrainPreviewJobs();

    // Called as the screen sees them (the thread of the host's handling).
    std::function<void(int nEvent, int32_t nNode)> fnOnNodeEvent;
    std::function<void(WPARAM wParam, LPARAM lParam)> fnOnProgress;
    // From the task thread: the index of the first similar pair, -1 for none.
    std::function<void(int32_t nNode, int nPair)> fnOnSimilarityChecked;

private:
    void RunPreviewJob(const std::shared_ptr<CProject> &pProject, int32_t nShown, int32_t nCheck);

    IScanSessionHost &m_host;
    CInfoPanelText m_info;
    std::unique_ptr<CScanSession> m_pSession;
    std::mutex m_taskMutex;
    std::unique_ptr<TaskQueue> m_pTasks; // the preview jobs, off the screen's thread
};
