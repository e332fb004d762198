/*
 * Builds the system service's JSON commands and sends each on a libcurl handle made for that call,
 * with the system service's limits. The host is the given address or, when that is empty, the
 * configured device address, on the fixed port. A reply counts as success only when result is
 * "ok", and the text answers are read from its members, any of them possibly a number.
 */
#include "device/device_system.h"

#include "app/config.h"
#include "device/device_reply.h"
#include "device/device_rpc.h"

namespace
{

bool SystemCall(const Json::Value &tRequest, Json::Value &tReply, const std::string &strAddress)
{
    return PostJsonCommand(SystemServiceUrl(strAddress), tRequest, tReply, SystemServiceLimits());
}

} // namespace

std::string SystemServiceUrl(const std::string &strAddress)
{
    const std::string strHost = strAddress.empty() ? GetConfig().GetDeviceAddress() : strAddress;
    return "http://" + strHost + ":" + std::to_string(DEVICE_SYSTEM_PORT);
}

bool DeviceSystem(int nOrder, std::string &strOut, const std::string &strAddress)
{
    Json::Value tRequest(Json::objectValue);
    // Example: nOrder 0 sends {"command":"API_system","param":"reboot"}, nOrder 2 only
    // {"command":"API_get_version"}; any other number returns false without a call.
    tRequest["command"] = nOrder == DEVICE_SYSTEM_VERSION ? "API_get_version" : "API_system";
    if (nOrder == DEVICE_SYSTEM_REBOOT)
        tRequest["param"] = "reboot";
    else if (nOrder == DEVICE_SYSTEM_SHUTDOWN)
        tRequest["param"] = "shutdown";
    else if (nOrder != DEVICE_SYSTEM_VERSION)
        return false;
    Json::Value tReply;
    if (!SystemCall(tRequest, tReply, strAddress) || !IsOkReply(tReply))
        return false;
    strOut = ReplyValueText(tReply, "val");
    return true;
}

bool GetDeviceIdentity(std::string &strDevClass, std::string &strDevSn, std::string &strAppVer, std::string &strAppMd5,
                       const std::string &strAddress)
{
    Json::Value tRequest(Json::objectValue);
    tRequest["command"] = "API_get_devsn";
    Json::Value tReply;
    if (!SystemCall(tRequest, tReply, strAddress) || !IsOkReply(tReply))
        return false;
    // A member that is absent comes back empty.
    strDevClass = ReplyValueText(tReply, "devclass");
    strDevSn = ReplyValueText(tReply, "devsn");
    strAppVer = ReplyValueText(tReply, "app_ver");
    strAppMd5 = ReplyValueText(tReply, "app_md5");
    return true;
}

bool SendUpgrade(const std::string &strName, const std::string &strSecond, std::string &strOut,
                 const std::string &strAddress)
{
    Json::Value tRequest(Json::objectValue);
    tRequest["command"] = "API_upgrade";
    tRequest["param"] = strName + "," + strSecond;
    Json::Value tReply;
    if (!SystemCall(tRequest, tReply, strAddress))
        return false;
    // val is read before the ok check, so the text of a refusal still reaches the caller.
    strOut = ReplyValueText(tReply, "val");
    return IsOkReply(tReply);
}
