// The scan commands of an open project, sent on its device link by the scan
// thread: device parameters, start, stop and status lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CProject;

// "API_queryparam": the device's own scan parameter string into strOut.
bool QueryDeviceParam(CProject &project, std::string &strOut);

// "API_start" for the node. false, changing nothing, when a node is already
// being scanned, the device parameters cannot be had, or the device refuses.
bool StartScan(CProject &project, int32_t nNode);

// Ends the scan bookkeeping; with bSend the device gets "API_stop" first.
// false when no node is being scanned.
bool StopScan(CProject &project, bool bSend);

// Status lines since the last offset, appended to vLines. false with
// strError "stopped" when idle, "connect failed" on a transport fault or a
// malformed reply (no object, or members of the wrong type or range: see
// ReadStatusReply), else the device's error text when not "ok".
bool QueryStatus(CProject &project, std::vector<std::string> &vLines, std::string &strError);
