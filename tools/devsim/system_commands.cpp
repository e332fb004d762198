// The system command service (port 7979): power, identity, firmware.
#include "device_sim.h"
#include "sim_log.h"
#include "upload/file_md5.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace
{

Json::Value Ok()
{
    Json::Value tReply(Json::objectValue);
    tReply["result"] = "ok";
    return tReply;
}

Json::Value OkWith(const std::string &strVal)
{
    Json::Value tReply = Ok();
    tReply["val"] = strVal;
    return tReply;
}

// A package name is one plain file name inside "upgrade/".
bool PlainFileName(const std::string &strName)
{
    return !strName.empty() && strName != "." && strName != ".." && strName.find('/') == std::string::npos &&
           strName.find('\\') == std::string::npos;
}

} // namespace

// Dispatches on "command". "param" is passed on only when it is a JSON string; anything else
// becomes "", which SystemPower and Upgrade both reject.
Json::Value CDeviceSim::HandleSystem(const Json::Value &tRequest)
{
    std::string strCommand = tRequest["command"].asString();
    const Json::Value &tParam = tRequest["param"];
    if (strCommand == "API_system")
        return SystemPower(tParam.isString() ? tParam.asString() : "");
    if (strCommand == "API_get_version") {
        return OkWith(m_tOptions.strCaptureVersion);
    }
    if (strCommand == "API_get_devsn") {
        Json::Value tReply = Ok();
        // m_mutex is held while the identity fields, m_strAppVer among them, are copied into the
        // reply.
        std::lock_guard<std::mutex> lock(m_mutex);
        tReply["devclass"] = m_tOptions.strDevClass;
        tReply["devsn"] = m_tOptions.strDevSn;
        tReply["app_ver"] = m_strAppVer;
        tReply["app_md5"] = m_tOptions.strAppMd5;
        return tReply;
    }
    if (strCommand == "API_upgrade")
        return Upgrade(tParam.isString() ? tParam.asString() : "");
    return CJsonService::ErrorReply("unknown command " + strCommand);
}

Json::Value CDeviceSim::SystemPower(const std::string &strParam)
{
    if (strParam == "reboot") {
        {
            // The flag is tested and set under one lock, so a second reboot order gets an error
            // while m_bRebooting is still set instead of scheduling another Reboot.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bRebooting)
                return CJsonService::ErrorReply("already rebooting");
            m_bRebooting = true;
        }
        // The reply returns at once; Reboot runs afterwards through Later.
        Later([this] { Reboot(); });
        return OkWith("rebooting");
    }
    if (strParam == "shutdown") {
        Later([this] {
            // Power-off happens only when Sleep(0.3) returns true.
            if (Sleep(0.3))
                m_fnPowerOff();
        });
        return OkWith("shutting down");
    }
    return CJsonService::ErrorReply("unknown param \"" + strParam + "\"");
}

Json::Value CDeviceSim::Upgrade(const std::string &strParam)
{
    // Everything before the first comma is the name and everything after it is the hash;
    // "fw.bin,ABC" gives "fw.bin". Without a comma the order is refused. PlainFileName keeps the
    // name from leaving "upgrade/".
    size_t nComma = strParam.find(',');
    std::string strName = strParam.substr(0, nComma);
    if (nComma == std::string::npos || !PlainFileName(strName))
        return CJsonService::ErrorReply("bad param, want \"NAME,MD5\"");
    std::string strPath = m_strHome + "/upgrade/" + strName;
    struct stat st {
    };
    // Only a non-empty regular file counts as a package.
    if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return CJsonService::ErrorReply("no package upgrade/" + strName);
    // The order names the package's MD5 (32 hexadecimal characters); a package
    // that arrived damaged or is not the one ordered is refused.
    std::string strWanted = strParam.substr(nComma + 1), strHave = FileMd5(strPath, 32, true);
    // The ordered hash is lower-cased so an upper-case order still matches; strHave is compared
    // exactly as FileMd5 returns it.
    std::transform(strWanted.begin(), strWanted.end(), strWanted.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // An empty strHave is refused outright, so an order with an empty hash part can never match.
    if (strHave.empty() || strWanted != strHave) {
        SimLog("upgrade with %s refused: MD5 %s, ordered %s", strName.c_str(), strHave.c_str(), strWanted.c_str());
        return CJsonService::ErrorReply("package MD5 does not match");
    }
    // The configured fault refuses only packages that have already passed the MD5 check.
    if (m_tOptions.tFaults.bRefuseUpgrade) {
        SimLog("fault: upgrade with %s refused", strName.c_str());
        return CJsonService::ErrorReply("package check failed");
    }
    // Acceptance only sets m_bUpgradePending under the lock; nothing is installed here.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bUpgradePending = true;
    SimLog("upgrade with %s accepted; installs at the next reboot", strName.c_str());
    return OkWith("upgrade accepted, reboot to install");
}
