// Command line of vesk-devsim.
#pragma once

#include "depth_effects.h"
#include "fault_plan.h"

#include <string>
#include <vector>

struct DevsimOptions {
    std::string strRoot;      // the simulator's folder (SFTP home, host key)
    std::string strPortsFile; // where the ports taken are written once all listen
    std::string strAddr = "192.168.0.118";
    int nScanPort = 4999;
    int nSystemPort = 7979;
    int nSftpPort = 22;
    double dScanSeconds = 20; // duration of one scan
    int nColorWidth = 1280, nColorHeight = 1024;
    int nDepthWidth = 320, nDepthHeight = 240;
    double dRebootSeconds = 20; // services are away this long after "reboot"
    std::string strDevParam;    // the device's own scan parameter string
    std::string strCaptureVersion = "VeskCapture 1.4.2";
    std::string strDevClass = "vesk_pro";
    std::string strDevSn = "VS2024000118";
    std::string strAppVer = "1.4.2";
    std::string strAppMd5 = "9c1b7e0d5a3f2e64";
    std::string strDevMac = "00:1c:42:5e:01:18";
    std::string strUpgradeVersion = "1.5.0"; // firmware version after an accepted upgrade and a reboot
    std::string strPath;                     // node positions in the scene, "x,y[,yaw];..."
    std::string strGroundTruth;              // file that receives the node poses
    int nMaxDynamicFrames = 32;              // frames stored per dynamic depth archive
    bool bColor3 = false;                    // also write "color3" PNG images
    bool bSftpNoDelay = false;               // SFTP replies leave at once (TCP_NODELAY)
    std::string strWriteCalibration;         // write the calibration files here and exit
    FaultPlan tFaults;
    DepthEffects tEffects; // sensor noise, furniture, mirror
};

// The device's own parameters when --dev-param is not given: a three-level
// sensor with four horizontal stops, three exposures, no second camera.
const char *DefaultDevParam();

// Parses argv. Returns 0 to run, 1 after printing --help, -1 on a bad command
// line (strError says why).
int ParseDevsimOptions(int argc, char **argv, DevsimOptions &tOptions, std::string &strError);

std::string DevsimHelpText();

// Every option the parser takes ("--root", ...).
std::vector<std::string> DevsimOptionNames();
