// Points the process-wide configuration at folders of the test's own: a start
// directory with config.js (device address and ports, runtime download), the
// per-user folders (XDG_DATA_HOME) and HOME (psftp keeps its host keys there).
#pragma once

#include "temp_dir.h"

#include <string>

struct DeviceConfigValues {
    std::string strAddr = "192.168.0.118";
    int nScanPort = 4999;
    int nDataPort = 22;
    bool bRuntimeDownload = true;
    bool bLayoutDisplay = false; // the layout build after a verified node
    std::string strScanParam;    // the first policy; empty keeps the built-in one
};

class DeviceTestConfig
{
public:
    explicit DeviceTestConfig(const DeviceConfigValues &tValues = DeviceConfigValues());
    const std::string &Root() const { return m_dir.Path(); }
    std::string StartDir() const { return m_dir.Sub("start"); }
    std::string ProjectRoot() const { return m_dir.Sub("data/project"); }

private:
    TempDir m_dir;
};
