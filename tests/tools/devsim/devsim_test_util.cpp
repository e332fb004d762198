/*
 * Runs real command-line SFTP clients against the simulator and drives its scan port with JSON
 * commands. Each client run writes its batch file under the given home and builds one shell
 * command line. It goes through RunShell, which merges standard error into the captured output.
 * FollowScan keeps the offset returned by each status reply, so each poll asks only for newer
 * lines.
 */
#include "devsim_test_util.h"

#include "project/sweep_plan.h"
#include "shell_command.h"
#include "temp_dir.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <thread>

ClientRun RunShell(const std::string &strCommand)
{
    ShellCommandResult tResult = RunShellCommand(strCommand + " 2>&1");
    ClientRun tRun;
    tRun.strOutput = std::move(tResult.strOutput);
    tRun.nExit = tResult.nExit;
    return tRun;
}

ClientRun RunPsftp(const DevsimProcess &tDev, const std::string &strBatch, const std::string &strHome)
{
    std::string strBatchFile = strHome + "/GETFILE";
    WriteTextFile(strBatchFile, strBatch);
    std::ostringstream cmd;
    // stdbuf -oL line-buffers psftp's standard output, so it interleaves in order with its errors
    // in the capture.
    cmd << "echo y | HOME=" << strHome << " stdbuf -oL psftp -P " << tDev.Ports().nSftp << " -pw 7kvarn -b "
        << strBatchFile << " vesk@" << tDev.Ports().strAddr;
    return RunShell(cmd.str());
}

ClientRun RunOpenSshSftp(const DevsimProcess &tDev, const std::string &strBatch, const std::string &strHome)
{
    std::string strAskPass = strHome + "/askpass.sh";
    WriteTextFile(strAskPass, "#!/bin/sh\necho 7kvarn\n");
    chmod(strAskPass.c_str(), 0755);
    std::string strBatchFile = strHome + "/sftp-batch";
    WriteTextFile(strBatchFile, strBatch);
    // sftp reads its commands from standard input when it is not a terminal.
    std::ostringstream cmd;
    // SSH_ASKPASS_REQUIRE=force makes the client take the password from the script without a
    // terminal. Host key checks and key logins are off and only one prompt is allowed, so the
    // password alone decides the login.
    cmd << "HOME=" << strHome << " SSH_ASKPASS=" << strAskPass << " SSH_ASKPASS_REQUIRE=force DISPLAY=none"
        << " sftp -P " << tDev.Ports().nSftp
        << " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o PubkeyAuthentication=no"
        << " -o PreferredAuthentications=password -o NumberOfPasswordPrompts=1 vesk@" << tDev.Ports().strAddr << " < "
        << strBatchFile;
    return RunShell(cmd.str());
}

std::string CanonParam()
{
    for (const SweepParamTemplate &t : SweepParamTemplates())
        if (t.strLabel == "Canon6D Mark II")
            return t.strParam;
    // An empty string when no template has that label.
    return "";
}

bool StartDeviceScan(const DevsimProcess &tDev, const std::string &strGuid, int nNode, const std::string &strParam,
                     Json::Value &tReply)
{
    Json::Value tRequest = DeviceCommand("API_start");
    tRequest["ver"] = "1.0";
    tRequest["guid"] = strGuid;
    tRequest["param"] = strParam;
    tRequest["no"] = nNode;
    std::string strError;
    return PostDeviceCommand(tDev.Ports().strAddr, tDev.Ports().nScan, tRequest, tReply, strError);
}

std::vector<std::string> FollowScan(const DevsimProcess &tDev, const std::string &strGuid, int nNode, int nTimeoutMs)
{
    std::vector<std::string> vLines;
    Json::Int64 nOffset = 0;
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (std::chrono::steady_clock::now() < tEnd) {
        Json::Value tRequest = DeviceCommand("API_querystatus2"), tReply;
        tRequest["ver"] = "1.1";
        tRequest["guid"] = strGuid;
        tRequest["no"] = nNode;
        tRequest["offset"] = nOffset;
        std::string strError;
        // A failed post or a non-ok reply keeps the old offset, and the poll retries after the
        // sleep.
        if (PostDeviceCommand(tDev.Ports().strAddr, tDev.Ports().nScan, tRequest, tReply, strError) &&
            tReply["result"].asString() == "ok") {
            nOffset = tReply["offset"].asInt64();
            for (const Json::Value &v : tReply["info"]) {
                vLines.push_back(v.asString());
                // rfind at position 0 is a prefix test. A line starting 0#100# or 0#-100# ends the
                // scan, and any later lines in the same reply are not kept.
                if (vLines.back().rfind("0#100#", 0) == 0 || vLines.back().rfind("0#-100#", 0) == 0)
                    return vLines;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return vLines;
}

std::vector<std::string> SplitText(const std::string &strText, char cSep)
{
    std::vector<std::string> vParts;
    std::string strPart;
    std::stringstream ss(strText);
    while (std::getline(ss, strPart, cSep))
        vParts.push_back(strPart);
    // getline drops a final empty field, so a trailing separator adds it back. For example, "a,b,"
    // gives a, b and an empty string, while an empty text gives no fields.
    if (!strText.empty() && strText.back() == cSep)
        vParts.push_back("");
    return vParts;
}
