/*
 * Runs one scan of a node on its own thread. Start launches Run, which records the ground-truth
 * pose, captures each planned position into the node folder, appends status lines and fires the
 * fault plan by progress percent, then writes the summary. Stop and Abort set flags under m_mutex
 * and notify m_cv, which wakes Pause and ends the scan early. Stop ends with a stopped status,
 * while Abort leaves no final line. The destructor aborts and joins.
 */
#include "scan_job.h"

#include "capture_plan.h"
#include "node_files.h"
#include "node_path.h"
#include "position_capture.h"
#include "sim_log.h"

#include <cstdio>

std::string NodeFolderName(int nNode)
{
    char sz[32];
    snprintf(sz, sizeof(sz), "location_%02d", nNode);
    return sz;
}

CScanJob::CScanJob(const ScanContext &tContext, std::string strGuid, int nNode, std::string strParam)
    : m_tContext(tContext), m_strGuid(std::move(strGuid)), m_nNode(nNode), m_strParam(std::move(strParam))
{
    // One flag per configured error, so each error is reported at most once per job.
    m_vErrorSent.assign(m_tContext.pOptions->tFaults.vErrors.size(), false);
}

CScanJob::~CScanJob()
{
    // Abort wakes any Pause, so the join does not wait for the rest of the scan.
    Abort();
    if (m_thread.joinable())
        m_thread.join();
}

void CScanJob::Start()
{
    // Set before the thread starts, so a Running check made right after Start sees the scan.
    m_bRunning = true;
    m_thread = std::thread([this] { Run(); });
}

void CScanJob::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = true;
    m_cv.notify_all();
}

void CScanJob::Abort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bAbort = true;
    m_cv.notify_all();
}

bool CScanJob::Pause(double dSeconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::duration<double>(dSeconds), [this] { return m_bStop || m_bAbort; });
    return !m_bStop && !m_bAbort;
}

bool CScanJob::HoldActive() const
{
    if (!m_bHoldStarted || m_bStop || m_bAbort)
        return false;
    double dSeconds = m_tContext.pOptions->tFaults.dHoldSeconds;
    // Called with m_mutex held. A hold of zero or fewer seconds lasts until stop or abort.
    return dSeconds <= 0 || std::chrono::steady_clock::now() < m_tHoldStart + std::chrono::duration<double>(dSeconds);
}

void CScanJob::WaitWhileHeld()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (HoldActive())
        m_cv.wait_for(lock, std::chrono::milliseconds(100));
}

void CScanJob::ApplyFaults(int nPercent)
{
    const FaultPlan &f = m_tContext.pOptions->tFaults;
    for (size_t i = 0; i < f.vErrors.size(); ++i) {
        if (!m_vErrorSent[i] && nPercent >= f.vErrors[i].nPercent) {
            m_vErrorSent[i] = true;
            m_tStatus.Append(2, f.vErrors[i].nErrorNo, "device error " + std::to_string(f.vErrors[i].nErrorNo));
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative percent disables the hold or the refusal, and each fires at most once per job.
    if (f.nHoldPercent >= 0 && nPercent >= f.nHoldPercent && !m_bHoldStarted) {
        m_bHoldStarted = true;
        m_tHoldStart = std::chrono::steady_clock::now();
        SimLog("fault: status queries of %s/%d are held from now", m_strGuid.c_str(), m_nNode);
    }
    if (f.nRefusePercent >= 0 && nPercent >= f.nRefusePercent && !m_bRefused) {
        m_bRefused = true;
        m_tContext.fnRefuseScanPort(f.dRefuseSeconds);
    }
}

void CScanJob::Finish(bool bSuccess, const std::string &strText)
{
    m_tStatus.Append(0, bSuccess ? 100 : -100, strText);
    m_bRunning = false;
}

void CScanJob::Run()
{
    const DevsimOptions &o = *m_tContext.pOptions;
    CapturePlan tPlan = MakeCapturePlan(m_strParam);
    NodePose tPose = PoseForNode(m_tContext.vPath, m_nNode);
    m_tContext.pGroundTruth->Record(m_strGuid, m_nNode, tPose);
    std::string strNode = NodeFolderName(m_nNode);
    CNodeFiles tFiles(m_tContext.strHome + "/project/" + m_strGuid + "/input/" + strNode, m_tContext.strStaging,
                      o.tFaults, *m_tContext.pLate);
    CaptureSettings tSettings{o.nColorWidth,       o.nColorHeight,        o.nDepthWidth, o.nDepthHeight, o.bColor3,
                              o.nMaxDynamicFrames, m_tContext.strStaging, o.tEffects,    m_nNode};
    size_t nCount = tPlan.vPositions.size();
    m_tStatus.Append(1, 0,
                     "scan started, node " + std::to_string(m_nNode) + ", " + std::to_string(nCount) + " positions");
    ApplyFaults(0);
    // The scan time is split into nCount + 1 pauses, one before each position and one before the
    // summary. For example, 10 s over 4 positions gives 2 s each.
    double dStep = nCount ? o.dScanSeconds / static_cast<double>(nCount + 1) : 0;
    for (size_t k = 0; k < nCount; ++k) {
        if (!Pause(dStep))
            break;
        const CapturePosition &p = tPlan.vPositions[k];
        std::string strWords, strError;
        if (!CapturePositionFiles(*m_tContext.pScene, tPose, tPlan.tSweep, p, tSettings, tFiles, strWords, strError)) {
            m_tStatus.Append(2, 30, strError);
            return Finish(false, "scan failed: " + strError);
        }
        m_tStatus.Append(4, 0, std::to_string(p.h) + "," + std::to_string(p.v) + "," + strWords);
        // Progress never reaches 100 here: 4 positions give 20, 40, 60 and 80, and only a
        // successful Finish reports 100.
        int nPercent = static_cast<int>((k + 1) * 100 / (nCount + 1));
        ApplyFaults(nPercent);
        if (o.tFaults.nAbortPercent >= 0 && nPercent >= o.tFaults.nAbortPercent)
            return Finish(false, "scan failed at " + std::to_string(nPercent) + "%");
        m_tStatus.Append(0, nPercent, "scanning " + std::to_string(k + 1) + "/" + std::to_string(nCount));
    }
    // After a break this returns at once, because the flag that broke the loop is still set.
    Pause(dStep); // the device settles before it writes the summary
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bAbort) {
            m_bRunning = false;
            return;
        }
        if (m_bStop) {
            m_tStatus.Append(1, 0, "scan stopped on request");
            return Finish(false, "scan stopped");
        }
    }
    tFiles.WriteSummary(strNode);
    Finish(true, o.tFaults.bNoFinished ? "scan complete" : "Scan Finished");
}
