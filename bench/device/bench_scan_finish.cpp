// How much the console adds to the raw transfer at the end of a scan: the time
// from the device's final progress line to NODE_STATUS_DONE, divided by the
// time OpenSSH's "sftp -b" needs to fetch the same node's files from the same
// simulator. One node of the "Canon6D Mark II" template at 1280 × 1024, in two
// cases: runtime download on (most files are local when the scan ends), and
// the like-for-like case, runtime download off (the node is complete on the
// device and everything is fetched, verified and logged after the final line).
// Runs itself inside the private device network (scripts/netns-run).
#include "device/device_rpc.h"
#include "device/headless_scan_screen.h"
#include "device/session_messages.h"
#include "device_test_config.h"
#include "devsim_process.h"
#include "netns_env.h"
#include "project/project.h"
#include "project/sweep_plan.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

std::string CanonTemplate()
{
    for (const SweepParamTemplate &t : SweepParamTemplates()) {
        if (t.strLabel == "Canon6D Mark II")
            return t.strParam;
    }
    return "";
}

// Watches the device's status lines directly (fast, with offset 0) and notes
// when the final progress line appears there.
class FinalLineWatch
{
public:
    FinalLineWatch(std::string strGuid) : m_strGuid(std::move(strGuid)), m_thread([this] { Run(); }) {}
    ~FinalLineWatch()
    {
        m_bStop = true;
        m_thread.join();
    }
    bool Seen() const { return m_bSeen; }
    Clock::time_point When() const { return m_tWhen; }

private:
    void Run()
    {
        while (!m_bStop && !m_bSeen) {
            Json::Value tRequest(Json::objectValue), tReply;
            tRequest["command"] = "API_querystatus2";
            tRequest["ver"] = "1.1";
            tRequest["guid"] = m_strGuid;
            tRequest["no"] = 1;
            tRequest["offset"] = 0;
            if (PostJsonCommand("http://192.168.0.118:4999", tRequest, tReply, SystemServiceLimits())) {
                for (const Json::Value &tLine : tReply["info"]) {
                    if (tLine.asString().rfind("0#100#", 0) == 0) {
                        m_tWhen = Clock::now();
                        m_bSeen = true;
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::string m_strGuid;
    std::atomic<bool> m_bStop{false}, m_bSeen{false};
    Clock::time_point m_tWhen;
    std::thread m_thread;
};

double SftpSeconds(const DeviceTestConfig &config, const std::string &strGuid)
{
    const std::string strAskPass = config.Root() + "/askpass.sh";
    WriteTextFile(strAskPass, "#!/bin/sh\necho 7kvarn\n");
    chmod(strAskPass.c_str(), 0700);
    const std::string strBatch = config.Root() + "/sftp.batch";
    const std::string strTarget = config.Root() + "/sftp_copy";
    WriteTextFile(strBatch, "get -r /project/" + strGuid + "/input/location_01 " + strTarget + "\n");
    const std::string strCommand = "SSH_ASKPASS='" + strAskPass + "' SSH_ASKPASS_REQUIRE=force setsid -w sftp -q " +
                                   "-o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=no " +
                                   "-b '" + strBatch + "' vesk@192.168.0.118 < /dev/null > /dev/null 2>&1";
    auto tStart = Clock::now();
    int nStatus = system(strCommand.c_str());
    double dSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
    if (nStatus != 0)
        fprintf(stderr, "sftp -b failed (status %d)\n", nStatus);
    return dSeconds;
}

// The ratio of one case; a negative value when the case failed.
double RunCase(bool bRuntimeDownload, double dGoal)
{
    DeviceConfigValues tValues;
    tValues.bRuntimeDownload = bRuntimeDownload;
    DeviceTestConfig config(tValues);
    DevsimProcess device;
    if (!device.Start(config.Root() + "/device", {"--scan-seconds", "15"})) {
        fprintf(stderr, "vesk-devsim did not start\n");
        return -1;
    }
    CProject project(config.ProjectRoot());
    project.CreateNew("bench", "bench", "", CanonTemplate(), "");
    NodeInfo tNode;
    project.SetCurrentNodeId(project.AddNode(tNode, 400, 300));
    printf("positions %d, images %d\n", project.GetProjectInfo().position_count, project.GetProjectInfo().image_count);

    CHeadlessScanScreen screen;
    screen.Open(&project);
    FinalLineWatch watch(project.GetGuid());
    Clock::time_point tDone;
    screen.Host().PostToMain(VESKMSG_PROJECT_CTRL, 0, 0);
    bool bDone = screen.Host().Pump(
        [&] {
            int32_t nStatus = project.GetNodeStatus(1);
            if (nStatus == NODE_STATUS_DONE)
                tDone = Clock::now();
            return nStatus == NODE_STATUS_DONE || nStatus == NODE_STATUS_FAILED;
        },
        900000); // a busy machine renders the simulator's pictures slowly
    screen.Shutdown();
    if (!bDone || project.GetNodeStatus(1) != NODE_STATUS_DONE || !watch.Seen()) {
        fprintf(stderr, "the node did not end done:\n%s\n", screen.Info().GetText().c_str());
        return -1;
    }
    double dConsole = std::chrono::duration<double>(tDone - watch.When()).count();
    double dSftp = SftpSeconds(config, project.GetGuid());
    printf("runtime download %s\n", bRuntimeDownload ? "on" : "off (node complete on the device)");
    printf("final line to NODE_STATUS_DONE: %.3f s\n", dConsole);
    printf("sftp -b of the same files:      %.3f s\n", dSftp);
    printf("ratio: %.2f (goal at most %.1f)\n", dConsole / dSftp, dGoal);
    device.Stop();
    return dConsole / dSftp;
}

// strCase: "runtime", "complete" or empty for both.
int RunBench(const std::string &strCase)
{
    bool bOk = true;
    if (strCase != "complete")
        bOk = RunCase(true, 1.5) >= 0;
    if (strCase != "runtime")
        bOk = RunCase(false, 1.2) >= 0 && bOk;
    return bOk ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (!InDeviceNetwork()) {
        std::string strScript = NetnsRunScript();
        execl(strScript.c_str(), strScript.c_str(), argv[0], argc > 1 ? argv[1] : static_cast<char *>(nullptr),
              static_cast<char *>(nullptr));
        perror("netns-run");
        return 1;
    }
    return RunBench(argc > 1 ? argv[1] : "");
}
