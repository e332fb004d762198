// The simulated scanner: its three services, its firmware, its scans, and the
// power cycle (reboot, shutdown) that takes the services away and back.
#pragma once

#include "delayed_writer.h"
#include "devsim_options.h"
#include "ground_truth.h"
#include "json_service.h"
#include "scan_job.h"
#include "sftp_server.h"
#include "virtual_scene.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDeviceSim
{
public:
    // fnPowerOff is called (from another thread) when "API_system" "shutdown" asks to end.
    CDeviceSim(DevsimOptions tOptions, std::vector<NodePose> vPath, std::function<void()> fnPowerOff);
    ~CDeviceSim();
    CDeviceSim(const CDeviceSim &) = delete;
    CDeviceSim &operator=(const CDeviceSim &) = delete;

    // Prepares the folders and opens every port; false with a reason.
    bool Start(std::string &strError);
    // "ports scan=N system=N sftp=N": the ports listened on.
    std::string PortsLine() const;
    // Ends scans, closes every port and joins every thread.
    void Shutdown();

private:
    Json::Value HandleSystem(const Json::Value &tRequest);
    Json::Value HandleScan(const Json::Value &tRequest);
    Json::Value SystemPower(const std::string &strParam);
    Json::Value Upgrade(const std::string &strParam);
    Json::Value StartScan(const Json::Value &tRequest);
    Json::Value StopScan(const Json::Value &tRequest);
    Json::Value QueryStatus(const Json::Value &tRequest);
    std::shared_ptr<CScanJob> JobFor(const Json::Value &tRequest);

    bool StartServices(std::string &strError);
    void StopServices();
    void Reboot();
    void RefuseScanPort(double dSeconds);
    // Runs fn on a background thread that Shutdown joins.
    void Later(std::function<void()> fn);
    // Sleeps unless shutting down; false when the simulator is ending.
    bool Sleep(double dSeconds);

    DevsimOptions m_tOptions;
    std::function<void()> m_fnPowerOff;
    std::string m_strHome, m_strStaging;
    CVirtualScene m_tScene;
    std::unique_ptr<CDelayedWriter> m_pLate;
    CGroundTruth m_tGroundTruth;
    ScanContext m_tScanContext;
    std::atomic<bool> m_bDropDone{false};
    std::unique_ptr<CJsonService> m_pSystem, m_pScan;
    std::unique_ptr<CSftpServer> m_pSftp;

    std::mutex m_mutex; // state below
    std::string m_strAppVer;
    bool m_bUpgradePending = false;
    bool m_bRebooting = false;
    std::shared_ptr<CScanJob> m_pJob;

    std::mutex m_serviceMutex; // starting and stopping ports
    std::mutex m_lifeMutex;
    std::condition_variable m_lifeCv;
    bool m_bShuttingDown = false;
    std::vector<std::thread> m_vBackground;
};
