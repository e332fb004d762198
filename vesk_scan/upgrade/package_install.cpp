/*
 * Decides how an item's operator package gets installed and starts the installer. PlanInstall
 * reads the package's "Version" and "Package" fields with dpkg-deb and compares them with
 * dpkg-query's installed version. When they differ, it builds an apt-get argument vector: run
 * through pkexec when a desktop session exists, otherwise shown to the operator as a sudo command.
 * LaunchDetached runs such a vector in a new session without a shell and reaps the child on a
 * background thread.
 */
#include "upgrade/package_install.h"

#include "app/async_exec.h"
#include "app/child_process.h"
#include "app/external_programs.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace
{

// The child's whole output, line ends dropped.
std::string OutputOf(const std::string &strProgram, const std::vector<std::string> &vArgs)
{
    // Keeps only the text the callback receives with code 0, waiting with a limit of 10000. Any
    // nonzero exit code of the child gives an empty string, so callers treat a failed query like
    // an absent field.
    CAsyncExec exec;
    if (!exec.Execute(strProgram, vArgs))
        return "";
    std::string strOut;
    exec.Wait(10000, [&strOut](const std::string &strText, int nCode, void *) {
        if (nCode == 0)
            strOut += strText;
        return true;
    });
    return exec.GetExitCode() == 0 ? strOut : std::string();
}

// A non-empty DISPLAY or WAYLAND_DISPLAY counts as a desktop session where pkexec can prompt. A
// variable set to an empty string counts as absent.
bool HasDesktopSession()
{
    for (const char *pszName : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *pszValue = getenv(pszName);
        if (pszValue != nullptr && *pszValue != '\0')
            return true;
    }
    return false;
}

} // namespace

std::string DebField(const std::string &strDebPath, const std::string &strField)
{
    // Without dpkg-deb on the path the field is empty, which PlanInstall treats as an unknown
    // version.
    if (LocateProgram("dpkg-deb").empty())
        return "";
    return OutputOf("dpkg-deb", {"-f", strDebPath, strField});
}

std::string InstalledVersion(const std::string &strPackage)
{
    if (strPackage.empty() || LocateProgram("dpkg-query").empty())
        return "";
    // A removed package whose configuration stays is listed too, but not "installed".
    const std::string strOut = OutputOf("dpkg-query", {"-W", "-f=${Status}|${Version}", strPackage});
    // The output has the form "<status>|<version>". For example "install ok installed|1.2.3" gives
    // "1.2.3"; any other status gives empty.
    const size_t nBar = strOut.find('|');
    if (nBar == std::string::npos || strOut.compare(0, nBar, "install ok installed") != 0)
        return "";
    return strOut.substr(nBar + 1);
}

InstallPlan PlanInstall(const PackageItem &tItem, const UpgradeDirs &dirs)
{
    InstallPlan plan;
    plan.strPackagePath = dirs.strPackageDir + "/" + tItem.strUrl;
    const std::string strVersion = DebField(plan.strPackagePath, "Version");
    // An empty version never counts as installed, so an unreadable package always leads to an
    // install plan.
    if (!strVersion.empty() && strVersion == InstalledVersion(DebField(plan.strPackagePath, "Package"))) {
        plan.eWay = InstallWay::AlreadyInstalled;
        return plan;
    }
    const bool bPrompt = !LocateProgram("pkexec").empty() && HasDesktopSession();
    plan.eWay = bPrompt ? InstallWay::Prompt : InstallWay::Manual;
    // The same vector serves both ways: Prompt runs it, Manual only shows its text form. The
    // package goes to apt-get as a file path argument, and no shell sees it.
    plan.vArgv = {bPrompt ? "pkexec" : "sudo", "apt-get", "install", "-y", plan.strPackagePath};
    plan.strCommand = FormatCommandLine(plan.vArgv[0], {plan.vArgv.begin() + 1, plan.vArgv.end()});
    return plan;
}

bool LaunchDetached(const std::vector<std::string> &vArgv)
{
    if (vArgv.empty())
        return false;
    // posix_spawnp needs a null-terminated array of char pointers. These point into vArgv's
    // strings, which outlive the call.
    std::vector<char *> vPtrs;
    for (const std::string &strArg : vArgv)
        vPtrs.push_back(const_cast<char *>(strArg.c_str()));
    vPtrs.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // POSIX_SPAWN_SETSID gives the child its own session, separate from this program's.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    // The "p" variant searches PATH for vArgv[0], e.g. "pkexec", and the child inherits this
    // process's environment.
    int nError = posix_spawnp(&pid, vPtrs[0], nullptr, &attr, vPtrs.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (nError != 0)
        return false;
    // The installer outlives the wait only when the program quits first.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}
