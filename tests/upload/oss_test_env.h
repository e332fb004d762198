// A running vesk-ossd with the tests' key pair, and a registry file whose
// oss_endpoint points at it and that holds the pair (VESK_REGISTRY_FILE).
#pragma once

#include "oss_test_key.h"
#include "ossd_process.h"
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

inline const std::string kOssTestKey = OssTestKeyArg();

class OssTestEnv
{
public:
    // Starts the stand-in; check Ok() (or use ASSERT_TRUE(Start(...))).
    bool Start(const std::vector<std::string> &vExtraArgs = {}, const std::string &strKey = kOssTestKey)
    {
        std::string strRoot = m_tDir.Sub("root");
        std::error_code ec;
        if (!m_tOssd.Start(strRoot, {strKey}, vExtraArgs))
            return false;
        m_strRegistry = m_tDir.Sub("registry.conf");
        WriteTextFile(m_strRegistry, "oss_endpoint=" + m_tOssd.Endpoint() + "\n" + OssTestKeyRegistryLines());
        setenv("VESK_REGISTRY_FILE", m_strRegistry.c_str(), 1);
        return true;
    }
    ~OssTestEnv() { unsetenv("VESK_REGISTRY_FILE"); }

    OssdProcess &Ossd() { return m_tOssd; }
    TempDir &Dir() { return m_tDir; }
    std::string StoredObject(const std::string &strBucket, const std::string &strKey)
    {
        return ReadTextFile(m_tDir.Sub("root/" + strBucket + "/" + strKey));
    }
    // Parts the stand-in accepted so far.
    int PartsReceived() const { return m_tOssd.CountLogLines(" 200 UploadPart"); }
    int UploadsStarted() const { return m_tOssd.CountLogLines(" 200 InitiateMultipartUpload"); }

private:
    TempDir m_tDir;
    OssdProcess m_tOssd;
    std::string m_strRegistry;
};

// Pseudo-random bytes, the same for the same seed.
inline std::string RandomBytes(size_t nSize, unsigned nSeed)
{
    std::mt19937 rng(nSeed);
    std::string strData(nSize, '\0');
    for (char &c : strData)
        c = static_cast<char>(rng() & 0xFF);
    return strData;
}
