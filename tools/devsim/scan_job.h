// One scan of one node: a thread that captures the positions at the configured
// pace, writes their files, and tells about it in status lines; the fault plan
// decides where it goes wrong.
#pragma once

#include "camera_model.h"
#include "delayed_writer.h"
#include "devsim_options.h"
#include "ground_truth.h"
#include "status_log.h"
#include "virtual_scene.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ScanContext {
    const DevsimOptions *pOptions = nullptr;
    std::string strHome;    // real folder of the SFTP root
    std::string strStaging; // staging folder on the same file system
    const CVirtualScene *pScene = nullptr;
    std::vector<NodePose> vPath;
    CDelayedWriter *pLate = nullptr;
    CGroundTruth *pGroundTruth = nullptr;
    std::function<void(double dSeconds)> fnRefuseScanPort; // the status-refuse fault
};

class CScanJob
{
public:
    CScanJob(const ScanContext &tContext, std::string strGuid, int nNode, std::string strParam);
    ~CScanJob();
    CScanJob(const CScanJob &) = delete;
    CScanJob &operator=(const CScanJob &) = delete;

    void Start();
    // "API_stop": the scan ends with a final failure line.
    void Stop();
    // Reboot or shutdown: the scan just ends.
    void Abort();
    // True until the final progress line.
    bool Running() const { return m_bRunning; }
    bool Is(const std::string &strGuid, int nNode) const { return strGuid == m_strGuid && nNode == m_nNode; }
    const CStatusLog &Status() const { return m_tStatus; }
    // Blocks while the status-hold fault holds the queries of this scan.
    void WaitWhileHeld();

private:
    void Run();
    bool Pause(double dSeconds); // false when stopped or aborted meanwhile
    void ApplyFaults(int nPercent);
    void Finish(bool bSuccess, const std::string &strText);
    bool HoldActive() const;

    ScanContext m_tContext;
    std::string m_strGuid;
    int m_nNode;
    std::string m_strParam;
    CStatusLog m_tStatus;
    std::atomic<bool> m_bRunning{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bStop = false, m_bAbort = false;
    std::vector<bool> m_vErrorSent;
    bool m_bHoldStarted = false, m_bRefused = false;
    std::chrono::steady_clock::time_point m_tHoldStart;
    std::thread m_thread;
};

// "location_NN" of a node.
std::string NodeFolderName(int nNode);
