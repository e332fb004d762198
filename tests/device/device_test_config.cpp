/*
 * Gives the device tests a process-wide configuration of their own, built from the given values:
 * XDG_DATA_HOME and HOME point into a private temp folder, config.js goes into its start folder,
 * and a LOCAL file names a data folder. The configuration is loaded last, after the environment
 * and both files are in place.
 */
#include "device_test_config.h"

#include "app/config.h"

#include <cstdlib>
#include <json/value.h>
#include <json/writer.h>

DeviceTestConfig::DeviceTestConfig(const DeviceConfigValues &tValues)
{
    setenv("XDG_DATA_HOME", m_dir.Sub("xdg").c_str(), 1);
    setenv("HOME", m_dir.Sub("home").c_str(), 1);
    Json::Value js(Json::objectValue);
    js["devaccessaddr"] = tValues.strAddr;
    js["devcport"] = std::to_string(tValues.nScanPort);
    js["devdport"] = std::to_string(tValues.nDataPort);
    js["runtime_download"] = tValues.bRuntimeDownload ? "enabled" : "disabled";
    js["enable_layout_disp"] = tValues.bLayoutDisplay ? "enabled" : "disabled";
    // The policy list is only written when a scan parameter is given; otherwise config.js has no
    // policy and the built-in one stays.
    if (!tValues.strScanParam.empty()) {
        Json::Value tPolicy(Json::objectValue);
        tPolicy["name"] = "test";
        tPolicy["value"] = tValues.strScanParam;
        js["policy"].append(tPolicy);
    }
    WriteTextFile(StartDir() + "/config.js", Json::FastWriter().write(js));
    WriteTextFile(m_dir.Sub("xdg/ns/LOCAL"), "data_dir=" + m_dir.Sub("data") + "\n");
    GetConfig().Load(StartDir());
}
