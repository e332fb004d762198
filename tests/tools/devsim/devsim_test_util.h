// Helpers of the device simulator's end-to-end tests: the real SFTP clients
// and a status poller that follows a scan as the console does.
#pragma once

#include "devsim_client.h"
#include "devsim_process.h"

#include <string>
#include <vector>

struct ClientRun {
    int nExit = -1;
    std::string strOutput; // standard output and error together
};

// psftp in batch mode, as the console runs it ("-P port -pw password -b batch
// vesk@addr"); "y" on standard input answers the first-connection host key
// prompt. strHome keeps psftp's host key cache out of the real home.
ClientRun RunPsftp(const DevsimProcess &tDev, const std::string &strBatch, const std::string &strHome);
// OpenSSH sftp reading the commands on standard input; the password comes from
// an askpass script made in strHome.
ClientRun RunOpenSshSftp(const DevsimProcess &tDev, const std::string &strBatch, const std::string &strHome);
// Any command line through /bin/sh, output captured.
ClientRun RunShell(const std::string &strCommand);

// The Canon6D Mark II template of the project properties dialog.
std::string CanonParam();

// "API_start" on the scan port; the reply in tReply.
bool StartDeviceScan(const DevsimProcess &tDev, const std::string &strGuid, int nNode, const std::string &strParam,
                     Json::Value &tReply);
// Polls "API_querystatus2" from offset 0 until a final progress line (code 100
// or -100) or the time runs out; the lines in order.
std::vector<std::string> FollowScan(const DevsimProcess &tDev, const std::string &strGuid, int nNode,
                                    int nTimeoutMs = 30000);
// Splits at a separator; empty fields kept.
std::vector<std::string> SplitText(const std::string &strText, char cSep);
