// The update catalogue: the packages of VersionDesp.js that this operator
// installation may use, keyed by unite version, with the installation's own
// unite version, operator classes and debug mode from the registry.
#pragma once

#include "project/project_types.h" // OPERATOR_VERSION

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Json
{
class Value;
}

struct PackageItem {
    std::string strUver;       // "uver": the catalogue key
    std::string strDevVer;     // "dev_ver"
    std::string strDevMd5;     // "dev_md5"
    std::string strDevUrl;     // "dev_url": file name of the firmware package
    std::string strDevPkgMd5;  // "dev_pkg_md5": short MD5 of the firmware package
    std::string strDevUpkgMd5; // "dev_upkg_md5": sent with the upgrade command
    std::string strVer;        // "ver": operator program version
    std::string strMd5;        // "md5": short MD5 of the operator package
    std::string strUrl;        // "url": file name of the operator package
    std::string strValidation; // "validation": "yes" marks a test item
};

// -1, 0 or 1. Each text weighs the sum of piece j times 10^(n-j) over its n
// "."-separated pieces, so "2.9.2" weighs 2920 and "2.9.10" weighs as "3.0.0".
int CompareVersions(const std::string &a, const std::string &b);

class VersionCatalogue
{
public:
    // Empty: no classes, no items, debug off. Tests fill it with Configure.
    VersionCatalogue() = default;
    VersionCatalogue(const VersionCatalogue &) = delete;
    VersionCatalogue &operator=(const VersionCatalogue &) = delete;

    // Reads "unite_ver", "opr_class", "opr_ver_debug" (and the configuration's
    // extended-features flag) as the singleton does on first use.
    void ConfigureFromRegistry();
    void Configure(const std::string &strUniteVer, const std::string &strClasses, bool bDebug);

    // true when the file's "ver" is later than the stored one and its items
    // replaced the catalogue's; an unreadable or older file changes nothing.
    bool LoadDescription(const std::string &strPath);
    // false when there are no items; else at most 3, highest "uver" first.
    bool NewestItems(std::vector<PackageItem> &vItems) const;
    bool FindItem(const std::string &strUver, PackageItem &tItem) const;
    bool ClassAccepted(const std::string &strClass) const;
    // An item lists the firmware version, or "default_dev_ver" is exactly
    // "<operator version>,<firmware version>".
    bool DeviceVersionAccepted(const std::string &strOprVer, const std::string &strFirmwareVer) const;

    std::string GetUniteVersion() const;
    std::string GetDescriptionStamp() const;
    bool IsDebug() const;
    size_t ItemCount() const;

private:
    void AddMemberItems(const Json::Value &jsArray); // under the lock

    mutable std::mutex m_mutex; // the check runs off the screen's thread
    std::string m_strUniteVer;
    std::string m_strStamp;
    std::map<std::string, PackageItem> m_mapItems;
    std::vector<std::string> m_vClasses;
    bool m_bDebug = false;
};

// The process-wide catalogue, configured from the registry on first use.
VersionCatalogue &GetCatalogue();

// Start-up: the start directory's "VersionDesp.js", then the work
// directory's (which replaces it only when newer).
void LoadStartupDescriptions(const std::string &strStartDir, const std::string &strWorkDir);
