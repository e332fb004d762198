// The scan session of the main screen: starting and stopping a node's scan,
// the scan thread that polls the device's status lines, and the worker thread
// that downloads, verifies and hands the node on to the layout build. The main
// screen hosts it over its window; veskctl and the tests over a headless host.
#pragma once

#include "app/async_exec.h"
#include "app/thread_queue.h"
#include "device/scan_session_host.h"
#include "project/download_queue.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CInfoPanelText;
class CProject;

// wParam of MSG_BUILD_LAYOUT_FILE: lParam names the node (a verified scan);
// otherwise the build is for the current node (the operator's request).
constexpr WPARAM LAYOUT_BUILD_OF_NODE = 1;
// Worker queue: the requests after this one belong to the next open project.
constexpr UINT VESKMSG_PROJECT_SWITCHED = 0x40A;

class CScanSession
{
public:
    CScanSession(IScanSessionHost &host, CInfoPanelText &info);
    // With the thread queues of a host that runs the threads itself.
    CScanSession(IScanSessionHost &host, CInfoPanelText &info, CThreadQueue &scanQueue, CThreadQueue &workerQueue);
    // Ends the threads it started (StopThreads).
    ~CScanSession();
    CScanSession(const CScanSession &) = delete;
    CScanSession &operator=(const CScanSession &) = delete;

    // The main screen's open project, or null; set under the project lock.
    // Each job of the threads holds its own reference for as long as it
    // runs, so a project replaced meanwhile lives until its last job ends.
    void SetProject(std::shared_ptr<CProject> pProject);
    std::shared_ptr<CProject> GetProject() const;

    // Hooks of other parts: the device check before a start (passes when
    // unset) and the layout build of a verified node (sends node event 8 or 12).
    void SetDeviceCheck(std::function<bool()> fnCheck) { m_fnDeviceCheck = std::move(fnCheck); }
    void SetLayoutBuilder(std::function<void(CProject &, int32_t)> fnBuild) { m_fnLayoutBuilder = std::move(fnBuild); }

    // The two loops; hosts that make their own threads call these on them.
    void RunScanThread();
    void RunWorkerThread();
    // Or: the session makes the threads itself.
    void StartThreads();
    // Quitting flag and 0x401 to both threads, waiting up to nWaitMs each; a
    // thread that does not end in time is freed (device link aborted, psftp
    // ended) and then waited for. Waits handle the threads' sends to the
    // waiting thread's windows, so a thread blocked in one still ends.
    void StopThreads(int nWaitMs = 3000);
    // The host's own quitting flag, seen by both loops as well.
    void SetQuitFlag(const std::atomic<bool> *pQuitFlag) { m_pQuitFlag = pQuitFlag; }
    CThreadQueue &ScanQueue() { return m_scanQueue; }
    CThreadQueue &WorkerQueue() { return m_workerQueue; }

    // User-interface thread.
    void OnMsgProjectCtrl();
    void StartProject();
    void StopProject(bool bArmTimer);
    void ScanStopConfirm(int nWaitMs);
    void OnTimer(UINT_PTR nId);

    uint32_t GetErrorMask() const { return m_nErrorMask; }
    int GetDownloadRetryCount() const { return m_nDownloadRetry; }
    bool IsStopRequested() const { return m_bStop; }
    bool IsQuitting() const { return m_bQuitting || (m_pQuitFlag != nullptr && *m_pQuitFlag); }
    // true while the scan thread works on a start (device calls, polling).
    bool IsScanThreadBusy() const { return m_bScanBusy; }
    // The node of the running or last scan (-1 before the first): every step
    // of a scan acts on it, whichever node the operator selects meanwhile.
    int32_t GetScanNode() const { return m_nScanNode; }

private:
    // The node of the scan, or the current node when none was started.
    int32_t ScanNodeOf(const CProject &project) const;
    // Scan thread.
    void OnAsyncStartScan();
    bool PollScan(CProject &project, int32_t nNode, int &nFailures);
    int QueryProjectProgress();
    void HandleNotification(CProject &project, const std::string &strText);
    void HandleProgress(CProject &project, int nCode, const std::string &strText);
    void FailScanningNode(CProject &project, int32_t nNode, uint32_t nElapsed);
    void WriteFinishedNodeLog(CProject &project, int32_t nNode, bool bSuccess, uint32_t nElapsed);
    bool IsOpen(const CProject &project) const;
    void SendToMainIfOpen(const CProject &project, UINT nMsg, WPARAM wParam, LPARAM lParam);
    // Worker thread.
    void HandleWorkerMessage(const ThreadMsg &msg);
    void RunWorkerJob(const ThreadMsg &msg, const std::shared_ptr<CProject> &pProject);
    // A request a job makes for itself: queued while its project is open,
    // else run right after it for the same project.
    void PostFollowUp(const CProject &project, UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    void OnDownloadMetadata(CProject &project);
    void OnVerifyData(CProject &project);
    void RequestRedownload(CProject &project, int32_t nNode, const std::vector<DownloadRequest> &vRequests,
                           const std::vector<std::string> &vNames, const std::string &strText);
    void FinishVerification(CProject &project, int32_t nNode, bool bDone);
    void OnBuildLayout(CProject &project, const ThreadMsg &msg);
    bool WorkerStopped() const { return IsQuitting() || m_bStop; }
    static bool WaitFor(std::future<void> &done, int nWaitMs);

    IScanSessionHost &m_host;
    CInfoPanelText &m_info;
    std::shared_ptr<CProject> m_pProject; // under the project lock
    CThreadQueue m_ownScanQueue, m_ownWorkerQueue;
    CThreadQueue &m_scanQueue;
    CThreadQueue &m_workerQueue;
    CAsyncExec m_exec; // the worker's psftp runs
    std::function<bool()> m_fnDeviceCheck;
    std::function<void(CProject &, int32_t)> m_fnLayoutBuilder;

    std::atomic<bool> m_bQuitting{false};
    const std::atomic<bool> *m_pQuitFlag = nullptr;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bRuntimeDownload{true};
    std::atomic<uint32_t> m_nErrorMask{0};
    std::atomic<int> m_nDownloadRetry{0};
    std::atomic<int32_t> m_nScanNode{-1};                  // the node of the running or last scan
    std::atomic<const CProject *> m_pScanProject{nullptr}; // the project of that scan
    // The worker's view of which project its requests belong to.
    std::mutex m_switchMutex;
    std::deque<std::shared_ptr<CProject>> m_switches; // one per marker queued
    std::shared_ptr<CProject> m_pJobProject;          // under m_switchMutex
    std::vector<ThreadMsg> m_vFollowUps;              // worker thread only
    std::atomic<bool> m_bScanBusy{false};

    std::thread m_scanThread, m_workerThread;
    std::future<void> m_scanDone, m_workerDone;
};
