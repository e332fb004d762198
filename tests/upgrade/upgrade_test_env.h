// A package bucket for the upgrade tests: vesk-ossd with the program's key
// pair, filled through the publish script, and the upgrade's folders laid out
// as the configuration makes them (the package directory "ns_pkg" below "ns").
#pragma once

#include "oss_test_env.h"
#include "upgrade/package_download.h"
#include "upload/file_md5.h"

#include <filesystem>
#include <string>
#include <vector>

class UpgradeTestEnv
{
public:
    bool Start(const std::vector<std::string> &vOssdArgs = {});

    // Runs tools/pkgpub/vesk-publish-update --data <stand-in root> ARGS...; its exit code.
    int Publish(const std::vector<std::string> &vArgs, std::string *pOutput = nullptr);
    // A package file of nSize pseudo-random bytes in the test folder.
    std::string MakePackage(const std::string &strName, size_t nSize, unsigned nSeed);
    // Writes a description file (stamp, items of member "opr_pkgs") and returns its path.
    std::string MakeDescription(const std::string &strStamp, const std::vector<PackageItem> &vItems,
                                const std::string &strName = "VersionDesp.js");
    // An item whose packages exist in the test folder, with their short MD5s.
    PackageItem MakeItem(const std::string &strUver, const std::string &strDevVer, size_t nSize, unsigned nSeed);
    // The stored object in the stand-in's bucket folder.
    std::string StoredPath(const std::string &strKey) { return m_env.Dir().Sub("root/vesk-pkg/" + strKey); }
    // Files in the package directory whose name ends with ".part".
    std::vector<std::string> SideFiles() const;

    OssTestEnv &Oss() { return m_env; }
    const UpgradeDirs &Dirs() const { return m_dirs; }
    std::string Source(const std::string &strName) { return m_env.Dir().Sub("src/" + strName); }
    std::string RegistryPath() { return m_env.Dir().Sub("registry.conf"); }

private:
    OssTestEnv m_env;
    UpgradeDirs m_dirs;
};

// A real Debian package built with dpkg-deb; empty when it could not be built.
std::string MakeDeb(const std::string &strFolder, const std::string &strPackage, const std::string &strVersion);

std::string RuntimeDir();
std::string SourceDir();
