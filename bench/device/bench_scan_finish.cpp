// How much the console adds to the raw transfer at the end of a scan: the time
// from the device's final progress line to NODE_STATUS_DONE with the node log
// written, divided by the time OpenSSH's "sftp -b" needs to fetch the same
// node's files from the same simulator. One node of the "Canon6D Mark II"
// template at 1280 × 1024, in these cases:
//   runtime           runtime download on (most files are local when the scan ends)
//   complete          runtime download off: the node is complete on the device and
//                     everything is fetched, verified and logged after the final line
//   complete-nodelay  the same, with the simulator's SFTP replies sent at once
//                     (vesk-devsim --sftp-nodelay; see docs/devsim.md)
//   record            complete-nodelay with and without the node's transfer
//                     record, alternately: the ratio of the two (goal <= 1.02)
// No argument runs the first three. Besides the ratio it prints where the time goes:
// the wait until the console's status poll reads the final line (one query
// every 3.6 s), the console's share after that, and "psftp -b" alone on the
// same files, so that the tool's share and the console's own are apart.
// References run alternately, three times each; the best counts.
// Runs itself inside the private device network (scripts/netns-run).
#include "device/device_rpc.h"
#include "device/headless_scan_screen.h"
#include "device/session_messages.h"
#include "device_test_config.h"
#include "devsim_process.h"
#include "netns_env.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/sweep_plan.h"
#include "project/transfer_record.h"

#include <algorithm>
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

// Seconds one client run took; negative when it failed (its output is shown).
double TimedRun(const std::string &strCommand, const std::string &strOutput, const char *pszWhat)
{
    auto tStart = Clock::now();
    int nStatus = system((strCommand + " > '" + strOutput + "' 2>&1").c_str());
    double dSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
    if (nStatus == 0)
        return dSeconds;
    fprintf(stderr, "%s failed (status %d):\n%s\n", pszWhat, nStatus, ReadTextFile(strOutput).c_str());
    return -1;
}

double SftpSeconds(const DeviceTestConfig &config, const std::string &strGuid, const std::string &strTarget)
{
    const std::string strAskPass = config.Root() + "/askpass.sh";
    WriteTextFile(strAskPass, "#!/bin/sh\necho 7kvarn\n");
    chmod(strAskPass.c_str(), 0700);
    const std::string strBatch = config.Root() + "/sftp.batch";
    WriteTextFile(strBatch, "get -r /project/" + strGuid + "/input/location_01 " + strTarget + "\n");
    const std::string strCommand = "SSH_ASKPASS='" + strAskPass + "' SSH_ASKPASS_REQUIRE=force setsid -w sftp -q " +
                                   "-o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=no " +
                                   "-b '" + strBatch + "' vesk@192.168.0.118 < /dev/null";
    return TimedRun(strCommand, config.Root() + "/sftp.out", "sftp -b");
}

// psftp with the console's arguments and the same "get -r" as sftp. A host key
// question (see MeetDevice) is answered from standard input at once.
double PsftpSeconds(const DeviceTestConfig &config, const std::string &strGuid, const std::string &strTarget)
{
    const std::string strBatch = config.Root() + "/psftp.batch";
    WriteTextFile(strBatch, "get -r /project/" + strGuid + "/input/location_01 " + strTarget + "\nexit\n");
    const std::string strCommand = "echo y | psftp -P 22 -pw 7kvarn -b '" + strBatch + "' vesk@192.168.0.118";
    return TimedRun(strCommand, config.Root() + "/psftp.out", "psftp -b");
}

// The console has met this device before: psftp's host key cache knows the
// simulator's key (made new for each run), so no run stops at the key
// question, which an operator answers once per device. psftp keeps the cache
// in the account's home from the password database, not in $HOME; a
// simulator another test starts meanwhile replaces the entry.
bool MeetDevice(const DeviceTestConfig &config)
{
    const std::string strBatch = config.Root() + "/meet.batch";
    WriteTextFile(strBatch, "exit\n");
    const std::string strCommand = "psftp -P 22 -pw 7kvarn -b '" + strBatch + "' vesk@192.168.0.118";
    const std::string strOutput = config.Root() + "/meet.out";
    return TimedRun("echo y | " + strCommand, strOutput, "psftp (host key)") >= 0 &&
           TimedRun(strCommand + " -batch < /dev/null", strOutput, "psftp -batch (host key kept)") >= 0;
}

struct References {
    double dSftp = -1, dPsftp = -1;
};

// Alternately, three times each (sftp, psftp, psftp, sftp, sftp, psftp), each
// into a folder of its own; the best of each.
References ReferenceSeconds(const DeviceTestConfig &config, const std::string &strGuid)
{
    References t;
    double dBestSftp = 1e9, dBestPsftp = 1e9;
    for (int i = 0; i < 6; ++i) {
        const bool bSftp = (i % 4 == 0 || i % 4 == 3);
        const std::string strTarget = config.Root() + "/copy_" + std::to_string(i);
        double d = bSftp ? SftpSeconds(config, strGuid, strTarget) : PsftpSeconds(config, strGuid, strTarget);
        if (d < 0)
            return t;
        (bSftp ? dBestSftp : dBestPsftp) = std::min(bSftp ? dBestSftp : dBestPsftp, d);
        printf("  %s run %d: %.3f s\n", bSftp ? "sftp -b " : "psftp -b", i / 2 + 1, d);
        system(("rm -rf '" + strTarget + "'").c_str());
    }
    t.dSftp = dBestSftp;
    t.dPsftp = dBestPsftp;
    return t;
}

struct ScanTimes {
    double dConsole = -1;   // final line to NODE_STATUS_DONE and the node log
    double dPoll = -1;      // until the status poll read the final line
    double dAfterRead = -1; // from then on: download, verification, log
    References tRef;
};

// One scan of one node in a project of its own; with bReferences the
// reference clients fetch the same files afterwards. false when it failed.
bool TimeScan(bool bRuntimeDownload, bool bNoDelay, bool bReferences, ScanTimes &t)
{
    DeviceConfigValues tValues;
    tValues.bRuntimeDownload = bRuntimeDownload;
    DeviceTestConfig config(tValues);
    // The project guid counter ("id.tmp") lives in the working folder.
    if (chdir(config.Root().c_str()) != 0)
        return false;
    DevsimProcess device;
    std::vector<std::string> vDeviceArgs = {"--scan-seconds", "15"};
    if (bNoDelay)
        vDeviceArgs.push_back("--sftp-nodelay");
    if (!device.Start(config.Root() + "/device", vDeviceArgs)) {
        fprintf(stderr, "vesk-devsim did not start\n");
        return false;
    }
    if (!MeetDevice(config)) {
        fprintf(stderr, "psftp did not keep the simulator's host key\n");
        return false;
    }
    CProject project(config.ProjectRoot());
    project.CreateNew("bench", "bench", "", CanonTemplate(), "");
    NodeInfo tNode;
    project.SetCurrentNodeId(project.AddNode(tNode, 400, 300));
    printf("positions %d, images %d\n", project.GetProjectInfo().position_count, project.GetProjectInfo().image_count);

    CHeadlessScanScreen screen;
    screen.Open(&project);
    FinalLineWatch watch(project.GetGuid());
    // Read: the console has taken the final line (the node waits for its
    // files). Done: NODE_STATUS_DONE and the node log holds the verdict.
    Clock::time_point tRead, tDone;
    const std::string strNodeLog = NodeLogFile(project.GetProjectRoot(), project.GetGuid(), 1);
    screen.Host().PostToMain(VESKMSG_PROJECT_CTRL, 0, 0);
    bool bDone = screen.Host().Pump(
        [&] {
            int32_t nStatus = project.GetNodeStatus(1);
            if (tRead == Clock::time_point() && (nStatus == NODE_STATUS_ON_DOWNLOADING || nStatus == NODE_STATUS_DONE))
                tRead = Clock::now();
            if (nStatus == NODE_STATUS_FAILED)
                return true;
            if (nStatus != NODE_STATUS_DONE ||
                ReadTextFile(strNodeLog).find("Final Verify Result:ok") == std::string::npos)
                return false;
            tDone = Clock::now();
            return true;
        },
        900000); // a busy machine renders the simulator's pictures slowly
    screen.Shutdown();
    if (!bDone || project.GetNodeStatus(1) != NODE_STATUS_DONE || !watch.Seen()) {
        fprintf(stderr, "the node did not end done:\n%s\n", screen.Info().GetText().c_str());
        return false;
    }
    t.dConsole = std::chrono::duration<double>(tDone - watch.When()).count();
    t.dPoll = std::chrono::duration<double>(tRead - watch.When()).count();
    t.dAfterRead = std::chrono::duration<double>(tDone - tRead).count();
    if (bReferences)
        t.tRef = ReferenceSeconds(config, project.GetGuid());
    device.Stop();
    return !bReferences || (t.tRef.dSftp > 0 && t.tRef.dPsftp > 0);
}

// The ratio of one case; a negative value when the case failed. dShare gets
// the console's share after it read the final line, over psftp -b alone.
double RunCase(bool bRuntimeDownload, bool bNoDelay, double dGoal, double &dShare)
{
    ScanTimes t;
    if (!TimeScan(bRuntimeDownload, bNoDelay, true, t))
        return -1;
    printf("runtime download %s%s\n", bRuntimeDownload ? "on" : "off (node complete on the device)",
           bNoDelay ? ", simulator with --sftp-nodelay" : "");
    printf("final line to NODE_STATUS_DONE and node log: %.3f s\n", t.dConsole);
    printf("  until the status poll reads the final line:  %.3f s (one query every 3.6 s)\n", t.dPoll);
    printf("  from then on (download, verification, log):  %.3f s\n", t.dAfterRead);
    printf("sftp -b of the same files (best of 3):       %.3f s\n", t.tRef.dSftp);
    printf("psftp -b of the same files (best of 3):      %.3f s\n", t.tRef.dPsftp);
    printf("ratio: %.2f (goal at most %.1f)\n", t.dConsole / t.tRef.dSftp, dGoal);
    printf("  psftp alone / sftp (the tool's share):                 %.2f\n", t.tRef.dPsftp / t.tRef.dSftp);
    printf("  after the poll read it / psftp alone (the console's):  %.2f\n", t.dAfterRead / t.tRef.dPsftp);
    dShare = t.dAfterRead / t.tRef.dPsftp;
    return t.dConsole / t.tRef.dSftp;
}

// What the node's transfer record costs: the download and verification after
// the final line (node complete on the device, simulator without delays, so
// that the console's own work weighs most), with the record written and
// without, alternately (on, off, off, on, on, off), best of three each.
int RunRecordCase()
{
    double dBest[2] = {1e9, 1e9}; // [0] without, [1] with the record
    for (int i = 0; i < 6; ++i) {
        const bool bRecord = i % 4 == 0 || i % 4 == 3;
        SetTransferRecording(bRecord);
        ScanTimes t;
        if (!TimeScan(false, true, false, t))
            return 1;
        printf("  %s run %d: %.3f s\n", bRecord ? "with record   " : "without record", i / 2 + 1, t.dAfterRead);
        dBest[bRecord ? 1 : 0] = std::min(dBest[bRecord ? 1 : 0], t.dAfterRead);
    }
    SetTransferRecording(true);
    printf("download and verification after the final line, best of 3: with the record %.3f s, without %.3f s\n",
           dBest[1], dBest[0]);
    printf("record ratio: %.3f (goal at most 1.02)\n", dBest[1] / dBest[0]);
    return 0;
}

// strCase: "runtime", "complete", "complete-nodelay", "record" or empty for
// all but "record".
int RunBench(const std::string &strCase)
{
    if (strCase == "record")
        return RunRecordCase();
    if (!strCase.empty() && strCase != "runtime" && strCase != "complete" && strCase != "complete-nodelay") {
        fprintf(stderr, "usage: bench_scan_finish [runtime|complete|complete-nodelay|record]\n");
        return 2;
    }
    bool bOk = true;
    // The last line: the largest share of the console among the cases run.
    double dWorst = -1;
    const char *pszWorst = "";
    auto run = [&](const char *pszName, bool bRuntime, bool bNoDelay, double dGoal) {
        if (!strCase.empty() && strCase != pszName)
            return;
        double dShare = -1;
        bOk = RunCase(bRuntime, bNoDelay, dGoal, dShare) >= 0 && bOk;
        if (dShare > dWorst) {
            dWorst = dShare;
            pszWorst = pszName;
        }
    };
    run("runtime", true, false, 1.5);
    run("complete", false, false, 1.2);
    run("complete-nodelay", false, true, 1.2);
    if (dWorst >= 0)
        printf("console's share after the final status line / psftp -b alone: %.2f (%s)\n", dWorst, pszWorst);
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
