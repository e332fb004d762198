// The device's system service (port 7979): reboot, shutdown, versions,
// identity and the firmware upgrade order. Every call makes its own client.
#pragma once

#include <string>

constexpr int DEVICE_SYSTEM_PORT = 7979;

enum DeviceSystemOrder {
    DEVICE_SYSTEM_REBOOT = 0,
    DEVICE_SYSTEM_SHUTDOWN = 1,
    DEVICE_SYSTEM_VERSION = 2,
};

// "http://" + address + ":7979"; an empty address takes the configuration's.
std::string SystemServiceUrl(const std::string &strAddress = "");

// 0 reboot, 1 shutdown, 2 capture software version. true when the device
// answers "ok"; its `val` goes to strOut.
bool DeviceSystem(int nOrder, std::string &strOut, const std::string &strAddress = "");

// true when "ok"; all four texts are then filled.
bool GetDeviceIdentity(std::string &strDevClass, std::string &strDevSn, std::string &strAppVer, std::string &strAppMd5,
                       const std::string &strAddress = "");

// "API_upgrade" with param "<name>,<second>". strOut gets `val` whenever a
// reply object arrived.
bool SendUpgrade(const std::string &strName, const std::string &strSecond, std::string &strOut,
                 const std::string &strAddress = "");
