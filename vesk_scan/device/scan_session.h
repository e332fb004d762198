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
#include <functional>
#include <future>
#include <string>
#include <thread>

class CInfoPanelText;
class CProject;

class CScanSession {
public:
    CScanSession(IScanSessionHost &host, CInfoPanelText &info);
    // With the thread queues of a host that runs the threads itself.
    CScanSession(IScanSessionHost &host, CInfoPanelText &info, CThreadQueue &scanQueue, CThreadQueue &workerQueue);
    // Ends the threads it started (StopThreads).
    ~CScanSession();
    CScanSession(const CScanSession &) = delete;
    CScanSession &operator=(const CScanSession &) = delete;

    // The main screen's open project, or nullptr; set under the project lock.
    void SetProject(CProject *pProject);
    CProject *GetProject() const;

    // Hooks of other parts: the device check before a start (passes when
    // unset), the layout build of a verified node (sends node event 8 or
    // 12), and the packing stage of an upload (0x404).
    void SetDeviceCheck(std::function<bool()> fnCheck) { m_fnDeviceCheck = std::move(fnCheck); }
    void SetLayoutBuilder(std::function<void(int32_t)> fnBuild) { m_fnLayoutBuilder = std::move(fnBuild); }
    void SetUploadPackHandler(std::function<void(WPARAM, LPARAM)> fn) { m_fnUploadPack = std::move(fn); }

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

private:
    // Scan thread.
    void OnAsyncStartScan();
    bool PollScan(CProject &project, int32_t nNode, int &nFailures);
    int QueryProjectProgress();
    void HandleNotification(CProject &project, const std::string &strText);
    void HandleProgress(CProject &project, int nCode, const std::string &strText);
    void FailScanningNode(CProject &project, int32_t nNode, uint32_t nElapsed);
    void WriteFinishedNodeLog(CProject &project, int32_t nNode, bool bSuccess, uint32_t nElapsed);
    // Worker thread.
    void HandleWorkerMessage(const ThreadMsg &msg);
    void OnDownloadMetadata();
    void OnVerifyData();
    void RequestRedownload(CProject &project, int32_t nNode, const std::vector<DownloadRequest> &vRequests,
                           const std::vector<std::string> &vNames, const std::string &strText);
    void FinishVerification(CProject &project, int32_t nNode, bool bDone);
    void OnBuildLayout();
    bool WorkerStopped() const { return IsQuitting() || m_bStop; }
    static bool WaitFor(std::future<void> &done, int nWaitMs);

    IScanSessionHost &m_host;
    CInfoPanelText &m_info;
    CProject *m_pProject = nullptr; // under the project lock
    CThreadQueue m_ownScanQueue, m_ownWorkerQueue;
    CThreadQueue &m_scanQueue;
    CThreadQueue &m_workerQueue;
    CAsyncExec m_exec; // the worker's psftp runs
    std::function<bool()> m_fnDeviceCheck;
    std::function<void(int32_t)> m_fnLayoutBuilder;
    std::function<void(WPARAM, LPARAM)> m_fnUploadPack;

    std::atomic<bool> m_bQuitting{false};
    const std::atomic<bool> *m_pQuitFlag = nullptr;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bRuntimeDownload{true};
    std::atomic<uint32_t> m_nErrorMask{0};
    std::atomic<int> m_nDownloadRetry{0};
    std::atomic<int32_t> m_nScanNode{-1}; // the node of the running or last scan
    std::atomic<bool> m_bScanBusy{false};

    std::thread m_scanThread, m_workerThread;
    std::future<void> m_scanDone, m_workerDone;
};
