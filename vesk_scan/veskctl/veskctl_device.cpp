// veskctl device: the device's identity and capture software version over its
// system service, as the console asks for them.
#include "device/device_rpc.h"
#include "device/device_system.h"
#include "veskctl/veskctl_command.h"

#include <cstdio>
#include <json/value.h>

// veskctl_update.cpp: the firmware upgrade job.
int RunDeviceUpgrade(const std::vector<std::string> &vArgs);

namespace
{

constexpr const char *USAGE = "device info [--addr A] | device upgrade FIRMWARE_FILE --md5 TEXT [--addr A] [--port N]";

int RunDevice(const std::vector<std::string> &vArgs)
{
    // Upgrade gets the whole argument list, including the word upgrade itself.
    if (!vArgs.empty() && vArgs[0] == "upgrade")
        return RunDeviceUpgrade(vArgs);
    std::string strAddr;
    bool bUsage = vArgs.empty() || vArgs[0] != "info";
    // Options come in pairs after info, so i steps by 2 from index 1. An unknown word, or a
    // trailing --addr with no value, turns into the usage message.
    for (size_t i = 1; !bUsage && i < vArgs.size(); i += 2) {
        if (vArgs[i] == "--addr" && i + 1 < vArgs.size())
            strAddr = vArgs[i + 1];
        else
            bUsage = true;
    }
    if (bUsage) {
        fprintf(stderr, "usage: veskctl %s\n", USAGE);
        return 2;
    }
    std::string strClass, strSn, strAppVer, strAppMd5, strVersion;
    // If either query fails, the command ends with exit code 2, the same as a usage error.
    if (!GetDeviceIdentity(strClass, strSn, strAppVer, strAppMd5, strAddr) ||
        !DeviceSystem(DEVICE_SYSTEM_VERSION, strVersion, strAddr)) {
        fprintf(stderr, "veskctl: the device at %s does not answer\n", SystemServiceUrl(strAddr).c_str());
        return 2;
    }
    Json::Value js(Json::objectValue);
    js["devclass"] = strClass;
    js["devsn"] = strSn;
    js["app_ver"] = strAppVer;
    js["app_md5"] = strAppMd5;
    js["version"] = strVersion;
    // The result is one line of JSON on standard output, while every error goes to standard error.
    printf("%s\n", CompactJson(js).c_str());
    return 0;
}

} // namespace

// Registers the subcommand during static initialisation, before main runs.
VESKCTL_COMMAND("device", USAGE, RunDevice);
