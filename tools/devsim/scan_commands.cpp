// The scan command service (the scan port): parameters, start, stop, status.
#include "device_sim.h"
#include "sim_log.h"

namespace
{

// A guid names a folder on the device, so it must be one plain name.
bool SafeGuid(const std::string &strGuid)
{
    // The guid becomes a component of the save path, so only letters, digits, '-', '_' and '.' up
    // to 64 characters pass, and '.' and '..' are refused.
    if (strGuid.empty() || strGuid.size() > 64 || strGuid == "." || strGuid == "..")
        return false;
    for (char c : strGuid)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

bool ReadNode(const Json::Value &tRequest, int &nNode)
{
    const Json::Value &v = tRequest["no"];
    // Node numbers run from 0 to 9999. Anything else is refused, including a number sent as a
    // string.
    if (!v.isInt() || v.asInt() < 0 || v.asInt() > 9999)
        return false;
    nNode = v.asInt();
    return true;
}

} // namespace

Json::Value CDeviceSim::HandleScan(const Json::Value &tRequest)
{
    std::string strCommand = tRequest["command"].asString();
    // Commands are dispatched by name, and any other name gets an error reply that names it.
    if (strCommand == "API_queryparam") {
        Json::Value tReply(Json::objectValue);
        tReply["result"] = "ok";
        tReply["devparam"] = m_tOptions.strDevParam;
        return tReply;
    }
    if (strCommand == "API_start")
        return StartScan(tRequest);
    if (strCommand == "API_stop")
        return StopScan(tRequest);
    if (strCommand == "API_querystatus2")
        return QueryStatus(tRequest);
    return CJsonService::ErrorReply("unknown command " + strCommand);
}

Json::Value CDeviceSim::StartScan(const Json::Value &tRequest)
{
    int nNode = 0;
    std::string strGuid = tRequest["guid"].isString() ? tRequest["guid"].asString() : "";
    // Validation comes before the refuse-start fault, so a malformed request gets the bad-request
    // error even while starts are refused.
    if (!SafeGuid(strGuid) || !ReadNode(tRequest, nNode))
        return CJsonService::ErrorReply("bad guid or no");
    std::string strParam = tRequest["param"].isString() ? tRequest["param"].asString() : "";
    // An empty or missing param falls back to the device's own parameter string.
    if (strParam.empty())
        strParam = m_tOptions.strDevParam;
    if (m_tOptions.tFaults.bRefuseStart) {
        SimLog("fault: start refused");
        return CJsonService::ErrorReply("device not ready");
    }
    // The lock makes the busy check and the job replacement one step, so two starts cannot both
    // create a job.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pJob && m_pJob->Running())
        return CJsonService::ErrorReply("busy: a scan is running");
    m_pJob.reset(); // joins the previous scan's thread, which has ended
    m_pJob = std::make_shared<CScanJob>(m_tScanContext, strGuid, nNode, strParam);
    m_pJob->Start();
    Json::Value tReply(Json::objectValue);
    tReply["result"] = "ok";
    // The reported save path matches the folder that the job writes under the device home.
    tReply["savepath"] = "/project/" + strGuid + "/input/" + NodeFolderName(nNode);
    tReply["devsn"] = m_tOptions.strDevSn;
    tReply["devver"] = m_strAppVer;
    tReply["devmac"] = m_tOptions.strDevMac;
    return tReply;
}

std::shared_ptr<CScanJob> CDeviceSim::JobFor(const Json::Value &tRequest)
{
    int nNode = 0;
    std::string strGuid = tRequest["guid"].isString() ? tRequest["guid"].asString() : "";
    if (!ReadNode(tRequest, nNode))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy of the shared pointer is returned, so the job stays alive for this request even if a
    // new scan replaces m_pJob after the lock is released.
    return (m_pJob && m_pJob->Is(strGuid, nNode)) ? m_pJob : nullptr;
}

Json::Value CDeviceSim::StopScan(const Json::Value &tRequest)
{
    std::shared_ptr<CScanJob> pJob = JobFor(tRequest);
    if (!pJob)
        return CJsonService::ErrorReply("no scan of that node");
    pJob->Stop();
    Json::Value tReply(Json::objectValue);
    tReply["result"] = "ok";
    return tReply;
}

Json::Value CDeviceSim::QueryStatus(const Json::Value &tRequest)
{
    std::shared_ptr<CScanJob> pJob = JobFor(tRequest);
    if (!pJob)
        return CJsonService::ErrorReply("no scan of that node");
    // Under the hold fault this blocks until the hold ends or the scan is stopped or aborted, so
    // the client sees a status query that does not return.
    pJob->WaitWhileHeld();
    const Json::Value &tOffset = tRequest["offset"];
    // A missing or non-integer offset reads from 0. The reply's offset is the one to send next.
    int64_t nOffset = tOffset.isIntegral() ? tOffset.asInt64() : 0;
    int64_t nNewOffset = 0;
    Json::Value tReply(Json::objectValue);
    tReply["result"] = "ok";
    tReply["error"] = "";
    tReply["info"] = Json::Value(Json::arrayValue);
    for (const std::string &strLine : pJob->Status().From(nOffset, nNewOffset))
        tReply["info"].append(strLine);
    tReply["offset"] = static_cast<Json::Int64>(nNewOffset);
    return tReply;
}
