// Downloads from the package bucket: the version description with its ".md5"
// companion, and an item's operator and firmware packages. Every download goes
// to a side file first and takes its real name only once it is complete and
// its checksum matches, so nothing half-written is ever trusted.
#pragma once

#include "upgrade/version_catalogue.h"

#include <functional>
#include <string>

class ObjectUploader;

// The folders the upgrade works in.
struct UpgradeDirs {
    std::string strPackageDir; // received packages and the description
    std::string strWorkDir;    // the verified description's copy
    std::string strStartDir;   // the program's own files
    static UpgradeDirs FromConfig();
};

// Receives the operator's log texts of a download.
using UpgradeLog = std::function<void(const std::string &strText)>;

constexpr const char *PACKAGE_BUCKET = "vesk-pkg";

// The object key of a file in the package directory: its path from the
// folder "ns" that holds the package directory, without that "ns/".
std::string PackageDirObjectKey(const std::string &strPackageDir, const std::string &strName);
// "ns_pkg/ver" + uver + "/" + name.
std::string PackageObjectKey(const std::string &strUver, const std::string &strName);

// Gets the object into a side file, checks its short MD5 and renames it to
// strPath; false (and no new file at strPath) otherwise.
bool DownloadVerified(ObjectUploader &uploader, const std::string &strKey, const std::string &strPath,
                      const std::string &strShortMd5);

// The description and its ".md5" into the package directory; when the
// companion holds exactly the description's short MD5, the description is
// copied to the work directory. false leaves both directories as they were.
bool DownloadDescription(ObjectUploader &uploader, const UpgradeDirs &dirs);

// The item's operator and firmware packages, each unless already present with
// its short MD5. true when both are there and match afterwards.
bool DownloadPackages(ObjectUploader &uploader, const PackageItem &tItem, const UpgradeDirs &dirs,
                      const UpgradeLog &log);

// A package file name from the description must name a file in the package
// directory, nothing else.
bool IsPlainFileName(const std::string &strName);
