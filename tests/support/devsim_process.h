// Starts vesk-devsim (the device stand-in) for a test and stops it again.
// Usage: DevsimProcess dev; ASSERT_TRUE(dev.Start(tmp.Path(), {"--scan-seconds", "2"}));
// Inside the private network (scripts/netns-run) it takes the device's address
// and ports; its log goes to ROOT/devsim.log.
#pragma once

#include "tcp_port.h"

#include <string>
#include <sys/types.h>
#include <vector>

struct DevsimPorts {
    std::string strAddr = "192.168.0.118";
    int nScan = 4999;
    int nSystem = 7979;
    int nSftp = 22;
};

class DevsimProcess
{
public:
    DevsimProcess() = default;
    ~DevsimProcess();
    DevsimProcess(const DevsimProcess &) = delete;
    DevsimProcess &operator=(const DevsimProcess &) = delete;

    // Runs VESK_RUNTIME_DIR/vesk-devsim with --root, the address and ports, and
    // vExtraArgs (e.g. {"--image-size", "64x48", "--fault", "start-refuse"}).
    // A port of 0 lets the simulator take a free one; Ports() then tells which.
    // Waits until the simulator reports all three ports listening; false when
    // it does not come up.
    bool Start(const std::string &strRoot, const std::vector<std::string> &vExtraArgs = {},
               const DevsimPorts &tPorts = DevsimPorts{}, int nTimeoutMs = 10000);
    // SIGTERM, then waits for the process. True when it ended by itself with
    // status 0 within the time (otherwise it is killed).
    bool Stop(int nTimeoutMs = 10000);
    // True while the process has not ended (reaps it when it has).
    bool Running();

    pid_t Pid() const { return m_nPid; }
    const DevsimPorts &Ports() const { return m_tPorts; }
    // The SFTP root on disk: ROOT/home.
    std::string Home() const { return m_strRoot + "/home"; }
    std::string LogPath() const { return m_strRoot + "/devsim.log"; }
    std::string Log() const;

private:
    pid_t m_nPid = -1;
    int m_nExitStatus = -1;
    std::string m_strRoot;
    DevsimPorts m_tPorts;
};

// The program's path: VESK_RUNTIME_DIR + "/vesk-devsim".
std::string DevsimProgram();
