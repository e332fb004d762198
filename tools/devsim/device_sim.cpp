/*
 * Runs the simulated scanner: the constructor wires the options, scene, delayed writer and ground
 * truth into the scan context and builds the system, scan and SFTP services, and Start opens them
 * after preparing the folders. Version, upgrade, reboot and job state are shared under m_mutex,
 * while m_serviceMutex serialises opening and closing ports. Work that outlives a request runs on
 * Later threads, and Shutdown cuts their Sleep short before it closes the ports and joins them.
 */
#include "device_sim.h"

#include "sim_log.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

// The installed firmware version survives a restart of the simulator.
std::string FirmwareFile(const std::string &strRoot)
{
    return strRoot + "/firmware_version";
}

std::string StoredFirmware(const std::string &strRoot, const std::string &strDefault)
{
    std::ifstream in(FirmwareFile(strRoot));
    std::string strVersion;
    // A missing file or an empty first line falls back to strDefault, so the stored version is
    // never empty unless the default is.
    return std::getline(in, strVersion) && !strVersion.empty() ? strVersion : strDefault;
}

void StoreFirmware(const std::string &strRoot, const std::string &strVersion)
{
    // The new line goes to a temporary file that is renamed over the real one, so the file holds
    // either the old or the whole new version; a failed flush skips the rename.
    const std::string strTemp = FirmwareFile(strRoot) + ".tmp";
    {
        std::ofstream out(strTemp, std::ios::trunc);
        out << strVersion << "\n";
        if (!out.flush())
            return;
    }
    std::error_code ec;
    fs::rename(strTemp, FirmwareFile(strRoot), ec);
}

} // namespace

CDeviceSim::CDeviceSim(DevsimOptions tOptions, std::vector<NodePose> vPath, std::function<void()> fnPowerOff)
    : m_tOptions(std::move(tOptions)), m_fnPowerOff(std::move(fnPowerOff)), m_strHome(m_tOptions.strRoot + "/home"),
      m_strStaging(m_tOptions.strRoot + "/staging"), m_tGroundTruth(m_tOptions.strGroundTruth),
      m_strAppVer(StoredFirmware(m_tOptions.strRoot, m_tOptions.strAppVer))
{
    m_pLate = std::make_unique<CDelayedWriter>(m_strStaging);
    m_tScanContext.pOptions = &m_tOptions;
    m_tScanContext.strHome = m_strHome;
    m_tScanContext.strStaging = m_strStaging;
    m_tScanContext.pScene = &m_tScene;
    std::string strError; // the options were checked when parsed
    // Furnish must read vPath before the next line moves it into the scan context.
    m_tScene.Furnish(m_tOptions.tEffects, vPath, strError);
    m_tScanContext.vPath = std::move(vPath);
    m_tScanContext.pLate = m_pLate.get();
    m_tScanContext.pGroundTruth = &m_tGroundTruth;
    // RefuseScanPort hands the work to a thread that Shutdown joins, so whoever calls this
    // callback is not blocked.
    m_tScanContext.fnRefuseScanPort = [this](double dSeconds) { RefuseScanPort(dSeconds); };
    const std::string &a = m_tOptions.strAddr;
    int nSlow = m_tOptions.tFaults.nSlowMs;
    m_pSystem = std::make_unique<CJsonService>("system", a, m_tOptions.nSystemPort, nSlow,
                                               [this](const Json::Value &r) { return HandleSystem(r); });
    m_pScan = std::make_unique<CJsonService>("scan", a, m_tOptions.nScanPort, nSlow,
                                             [this](const Json::Value &r) { return HandleScan(r); });
    // m_bDropDone belongs to the simulator, not the server, so the SFTP drop fires once per run
    // even when the ports are closed and reopened.
    m_pSftp = std::make_unique<CSftpServer>(a, m_tOptions.nSftpPort, m_tOptions.strRoot + "/ssh_host_ed25519_key",
                                            m_strHome, m_tOptions.tFaults, m_bDropDone, m_tOptions.bSftpNoDelay);
}

CDeviceSim::~CDeviceSim()
{
    Shutdown();
}

bool CDeviceSim::Start(std::string &strError)
{
    std::error_code ec;
    fs::create_directories(m_strHome + "/project", ec);
    fs::create_directories(m_strHome + "/upgrade", ec);
    // What a previous run left half-made is of no use.
    fs::remove_all(m_strStaging, ec);
    fs::create_directories(m_strStaging, ec);
    if (ec) {
        strError = "cannot prepare " + m_tOptions.strRoot + ": " + ec.message();
        return false;
    }
    return StartServices(strError);
}

std::string CDeviceSim::PortsLine() const
{
    return "ports scan=" + std::to_string(m_pScan->Port()) + " system=" + std::to_string(m_pSystem->Port()) +
           " sftp=" + std::to_string(m_pSftp->Port());
}

bool CDeviceSim::StartServices(std::string &strError)
{
    std::lock_guard<std::mutex> lock(m_serviceMutex);
    // Short-circuits: when one service fails, those after it stay closed and strError holds that
    // first reason.
    return m_pSystem->Start(strError) && m_pScan->Start(strError) && m_pSftp->Start(strError);
}

void CDeviceSim::StopServices()
{
    std::shared_ptr<CScanJob> pJob;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pJob = m_pJob;
    }
    if (pJob)
        pJob->Abort(); // also releases held status queries
    std::lock_guard<std::mutex> lock(m_serviceMutex);
    m_pSystem->Stop();
    m_pScan->Stop();
    m_pSftp->Stop();
}

void CDeviceSim::Shutdown()
{
    {
        // Makes Shutdown run once; the destructor's call after an explicit Shutdown returns here.
        std::lock_guard<std::mutex> lock(m_lifeMutex);
        if (m_bShuttingDown)
            return;
        m_bShuttingDown = true;
    }
    m_lifeCv.notify_all();
    StopServices();
    std::vector<std::thread> vThreads;
    {
        std::lock_guard<std::mutex> lock(m_lifeMutex);
        // The threads are joined only after the lock is released, because each one takes
        // m_lifeMutex inside Sleep; Later adds none once the flag is set, so this list is
        // complete.
        vThreads.swap(m_vBackground);
    }
    for (std::thread &t : vThreads)
        t.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pJob.reset();
    SimLog("stopped");
}

void CDeviceSim::Later(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(m_lifeMutex);
    if (!m_bShuttingDown)
        m_vBackground.emplace_back(std::move(fn));
}

bool CDeviceSim::Sleep(double dSeconds)
{
    std::unique_lock<std::mutex> lock(m_lifeMutex);
    // wait_for with a predicate returns the predicate's value, so Sleep(20) yields true after 20
    // seconds, or false as soon as Shutdown sets the flag.
    return !m_lifeCv.wait_for(lock, std::chrono::duration<double>(dSeconds), [this] { return m_bShuttingDown; });
}

void CDeviceSim::Reboot()
{
    // The reply to "reboot" leaves before the services go.
    if (!Sleep(0.3))
        return;
    SimLog("rebooting: services away for %.1f s", m_tOptions.dRebootSeconds);
    StopServices();
    // Pending late writes and the current job are discarded so nothing from before the reboot
    // surfaces after it.
    m_pLate->DropPending();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pJob.reset();
    }
    if (!Sleep(m_tOptions.dRebootSeconds))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An accepted upgrade takes effect only after the downtime and is persisted, so it wins
        // over --app-ver on the next start.
        if (m_bUpgradePending) {
            m_strAppVer = m_tOptions.strUpgradeVersion;
            m_bUpgradePending = false;
            StoreFirmware(m_tOptions.strRoot, m_strAppVer);
            SimLog("firmware %s installed", m_strAppVer.c_str());
        }
        m_bRebooting = false;
    }
    std::string strError;
    if (!StartServices(strError))
        SimLog("after reboot: %s", strError.c_str());
    else
        SimLog("reboot finished");
}

void CDeviceSim::RefuseScanPort(double dSeconds)
{
    // A dSeconds of 0 leaves the port closed until Reboot reopens it; otherwise the port reopens
    // after the delay, unless shutdown cut the sleep or a reboot is under way.
    Later([this, dSeconds] {
        SimLog("fault: scan port refuses connections%s", dSeconds > 0 ? " for a while" : "");
        {
            std::lock_guard<std::mutex> lock(m_serviceMutex);
            m_pScan->Stop();
        }
        if (dSeconds <= 0 || !Sleep(dSeconds))
            return;
        // Locks are taken as m_serviceMutex then m_mutex; no code here takes them in the other
        // order.
        std::lock_guard<std::mutex> lock(m_serviceMutex);
        std::lock_guard<std::mutex> state(m_mutex);
        std::string strError;
        if (!m_bRebooting && !m_pScan->Start(strError))
            SimLog("%s", strError.c_str());
    });
}
