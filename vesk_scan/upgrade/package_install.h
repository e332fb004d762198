// Installing an operator package on Linux: the package is a Debian package of
// this program, installed with apt-get through the desktop's privilege prompt
// (pkexec), never through a shell.
#pragma once

#include "upgrade/package_download.h"

#include <functional>
#include <string>
#include <vector>

enum class InstallWay {
    AlreadyInstalled, // the package's version is the installed one: quitting finishes the upgrade
    Prompt,           // run vArgv (pkexec apt-get install -y FILE)
    Manual,           // no privilege prompt here: the operator runs strCommand
};

struct InstallPlan {
    InstallWay eWay = InstallWay::Manual;
    std::string strPackagePath;
    std::vector<std::string> vArgv;
    std::string strCommand; // the command as text, for the log and the operator
};

// The value of one control field of a .deb file ("Package", "Version"); empty
// when dpkg-deb cannot read it.
std::string DebField(const std::string &strDebPath, const std::string &strField);
// The installed version of a package; empty when not installed.
std::string InstalledVersion(const std::string &strPackage);

// How the item's operator package would be installed here.
InstallPlan PlanInstall(const PackageItem &tItem, const UpgradeDirs &dirs);

// Starts the program with its own session and does not wait; false when it
// cannot be started. Tests replace the launcher.
using InstallLauncher = std::function<bool(const std::vector<std::string> &vArgv)>;
bool LaunchDetached(const std::vector<std::string> &vArgv);
