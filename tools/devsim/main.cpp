// vesk-devsim: a stand-in for the networked scanner (see --help and docs/devsim.md).
#include "camera_model.h"
#include "device_sim.h"
#include "devsim_options.h"
#include "node_path.h"
#include "sim_log.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <unistd.h>

namespace
{

// Every thread inherits the blocked set; only main() takes the signals.
sigset_t BlockEndSignals()
{
    // Ignoring SIGPIPE makes a write to a closed connection fail with an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
    sigset_t tSet;
    sigemptyset(&tSet);
    sigaddset(&tSet, SIGTERM);
    sigaddset(&tSet, SIGINT);
    pthread_sigmask(SIG_BLOCK, &tSet, nullptr);
    return tSet;
}

int WriteCalibration(const std::string &strFolder)
{
    std::string strError;
    if (!WriteCalibrationFiles(strFolder, strError)) {
        fprintf(stderr, "vesk-devsim: %s\n", strError.c_str());
        return 1;
    }
    return 0;
}

// Renamed into place: whoever waits for the file never reads half a line.
bool WritePortsFile(const std::string &strPath, const std::string &strLine)
{
    const std::string strTemp = strPath + ".tmp";
    FILE *pFile = fopen(strTemp.c_str(), "w");
    if (pFile == nullptr)
        return false;
    bool bOk = fprintf(pFile, "%s\n", strLine.c_str()) > 0;
    // fclose is checked as well, because buffered output can fail only when it is flushed.
    bOk = fclose(pFile) == 0 && bOk;
    return bOk && rename(strTemp.c_str(), strPath.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    DevsimOptions tOptions;
    std::string strError;
    // A non-zero result means exit now: negative is a usage error and exits with status 2,
    // positive exits with status 0 and no message.
    int nParsed = ParseDevsimOptions(argc, argv, tOptions, strError);
    if (nParsed != 0) {
        if (nParsed < 0)
            fprintf(stderr, "vesk-devsim: %s (see --help)\n", strError.c_str());
        return nParsed < 0 ? 2 : 0;
    }
    if (!tOptions.strWriteCalibration.empty())
        return WriteCalibration(tOptions.strWriteCalibration);
    std::vector<NodePose> vPath = DefaultNodePath();
    if (!tOptions.strPath.empty() && !ParseNodePath(tOptions.strPath, vPath, strError)) {
        fprintf(stderr, "vesk-devsim: %s\n", strError.c_str());
        return 2;
    }
    // The signals are blocked before CDeviceSim starts its threads, so those threads inherit the
    // mask and the signals reach only the sigwait below.
    sigset_t tSignals = BlockEndSignals();
    pid_t nSelf = getpid();
    // The device's end callback sends SIGTERM to this process, which wakes the sigwait so shutdown
    // runs on the main thread.
    CDeviceSim tDevice(tOptions, vPath, [nSelf] { kill(nSelf, SIGTERM); });
    if (!tDevice.Start(strError)) {
        fprintf(stderr, "vesk-devsim: %s\n", strError.c_str());
        return 1;
    }
    const std::string strPorts = tDevice.PortsLine();
    printf("%s\n", strPorts.c_str());
    // Flushed so that a parent reading stdout through a pipe sees the ports line at once.
    fflush(stdout);
    if (!tOptions.strPortsFile.empty() && !WritePortsFile(tOptions.strPortsFile, strPorts)) {
        fprintf(stderr, "vesk-devsim: cannot write %s\n", tOptions.strPortsFile.c_str());
        // The device is already running, so it is shut down before the failing exit.
        tDevice.Shutdown();
        return 1;
    }
    SimLog("ready (pid %d)", static_cast<int>(nSelf));
    int nSignal = 0;
    sigwait(&tSignals, &nSignal);
    SimLog("signal %d: ending", nSignal);
    tDevice.Shutdown();
    return 0;
}
