/*
 * Sends the scan commands as JSON requests over the project's device link and reads the replies.
 * StartScan requires that no scan is in progress and picks the parameter string through
 * ChooseScanParam. Only after the device accepts does it reset the project's node data, downloads
 * and queue and record the scanning node. StopScan and QueryStatus both act on that recorded node.
 * QueryStatus advances the status offset so each poll gets only new lines.
 */
#include "device/scan_commands.h"

#include "app/debug_trace.h"
#include "app/text_encoding.h"
#include "device/device_link.h"
#include "device/device_reply.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "project/sweep_plan.h"

#include <cstdio>
#include <cstring>

namespace
{

Json::Value ScanRequest(const char *pszCommand, const char *pszVer, const std::string &strGuid)
{
    Json::Value tRequest(Json::objectValue);
    tRequest["command"] = pszCommand;
    tRequest["ver"] = pszVer;
    // QueryDeviceParam passes an empty guid, so its request carries none.
    if (!strGuid.empty())
        tRequest["guid"] = strGuid;
    return tRequest;
}

// The parameter string of the next start; the device's own one is fetched
// once and kept in the project when the project asks for "default".
bool ChooseScanParam(CProject &project, std::string &strParam)
{
    ProjectInfo tInfo = project.GetProjectInfo();
    // Any parameter other than the default marker is used as it is.
    if (strcmp(tInfo.sweep_param, SWEEP_PARAM_DEFAULT) != 0) {
        strParam = tInfo.sweep_param;
        return true;
    }
    // An empty stored device parameter means it has not been fetched yet. Once it is stored, later
    // starts reuse it without asking the device.
    if (tInfo.dev_param[0] == '\0') {
        std::string strDevParam;
        if (!QueryDeviceParam(project, strDevParam))
            return false;
        project.SetDevParam(std::string(Utf8Prefix(strDevParam, 4095)));
        project.ParseParams(project.GetProjectInfo().dev_param);
        DebugTrace("GET and Resolve dev param<%s>\n", project.GetProjectInfo().dev_param);
    }
    // Read again from the project, since tInfo is a copy taken before SetDevParam.
    strParam = project.GetProjectInfo().dev_param;
    return true;
}

} // namespace

bool QueryDeviceParam(CProject &project, std::string &strOut)
{
    Json::Value tReply;
    // On a transport fault or a reply that is not ok, strOut is left as it was.
    if (!DeviceLinkOf(project)->Call(ScanRequest("API_queryparam", "1.0", ""), tReply) || !IsOkReply(tReply))
        return false;
    strOut = ReplyString(tReply, "devparam");
    return true;
}

bool StartScan(CProject &project, int32_t nNode)
{
    std::shared_ptr<CDeviceLink> pLink = DeviceLinkOf(project);
    if (pLink->GetScanningNode() >= 0)
        return false;
    pLink->ClearAborted();
    std::string strParam;
    if (!ChooseScanParam(project, strParam))
        return false;
    Json::Value tRequest = ScanRequest("API_start", "1.0", project.GetGuid());
    tRequest["param"] = strParam;
    tRequest["no"] = nNode;
    Json::Value tReply;
    if (!pLink->Call(tRequest, tReply) || !IsOkReply(tReply))
        return false;
    // savepath is only kept for the record; the download paths are fixed.
    DebugTrace("savepath=%s\n", std::string(Utf8Prefix(ReplyString(tReply, "savepath"), 255)).c_str());
    project.SetDeviceIdentity(ReplyString(tReply, "devsn"), ReplyString(tReply, "devver"),
                              ReplyString(tReply, "devmac"));
    // Cleared only once the device has accepted, so a refused start leaves the previous node data
    // in place.
    project.ClearNodeData(nNode);
    project.ClearDownloadedFiles();
    project.GetDownloadQueue().Clear();
    {
        CProjectLockGuard lock(ProjectLock());
        // Offset, node and start time are set together under the project lock, so a reader holding
        // it sees all three from the same start.
        pLink->SetStatusOffset(0);
        pLink->SetScanningNode(nNode);
        pLink->SetStartTime(MonotonicMs());
    }
    return true;
}

bool StopScan(CProject &project, bool bSend)
{
    std::shared_ptr<CDeviceLink> pLink = DeviceLinkOf(project);
    int32_t nNode = pLink->GetScanningNode();
    if (nNode < 0)
        return false;
    if (bSend) {
        Json::Value tRequest = ScanRequest("API_stop", "1.0", project.GetGuid());
        tRequest["no"] = nNode;
        Json::Value tReply;
        // The reply is ignored: the bookkeeping is cleared even when the device does not answer.
        pLink->Call(tRequest, tReply);
    }
    CProjectLockGuard lock(ProjectLock());
    pLink->SetScanningNode(-1);
    pLink->SetStatusOffset(0);
    return true;
}

bool QueryStatus(CProject &project, std::vector<std::string> &vLines, std::string &strError)
{
    std::shared_ptr<CDeviceLink> pLink = DeviceLinkOf(project);
    int32_t nNode = pLink->GetScanningNode();
    if (nNode < 0) {
        strError = "stopped";
        return false;
    }
    Json::Value tRequest = ScanRequest("API_querystatus2", "1.1", project.GetGuid());
    tRequest["no"] = nNode;
    tRequest["offset"] = static_cast<Json::Int64>(pLink->GetStatusOffset());
    Json::Value tReply;
    if (!pLink->Call(tRequest, tReply)) {
        strError = "connect failed";
        return false;
    }
    StatusReply tStatus;
    std::string strWhy;
    if (!ReadStatusReply(tReply, tStatus, strWhy)) {
        // A device that answers nonsense is treated like one that does not answer.
        fprintf(stderr, "%s: malformed status reply: %s\n", pLink->GetUrl().c_str(), strWhy.c_str());
        strError = "connect failed";
        return false;
    }
    // The offset advances only when the reply carries one; otherwise the next poll asks again from
    // the same place.
    if (tStatus.bHasOffset)
        pLink->SetStatusOffset(tStatus.nOffset);
    strError = tStatus.strError;
    if (!tStatus.bOk)
        return false;
    for (std::string &strLine : tStatus.vLines)
        vLines.push_back(std::move(strLine));
    return true;
}
