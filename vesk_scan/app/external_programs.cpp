/*
 * Keeps one fixed table of the external programs, each with the Windows name the console's texts
 * use, the name run here and the Debian package that supplies it. Lookups match either name.
 * LocateProgram copies PATH under the shared environment lock and hands the copy to
 * ResolveProgram. The check and message functions build on those two.
 */
#include "app/external_programs.h"

#include "app/child_process.h"
#include "app/env_lock.h"

#include <cstdlib>
#include <mutex>

const std::vector<ExternalProgram> &ExternalPrograms()
{
    // Built once on the first call, thread-safely as a function-local static, so the pointers
    // FindExternalProgram returns stay valid until exit.
    static const std::vector<ExternalProgram> s_vPrograms = {
        {"psftp.exe", "psftp", "putty-tools"},
        {"stdbuf", "stdbuf", "coreutils"},
        {"7z.exe", "7z", "p7zip-full"},
        {"enfuse.exe", "enfuse", "enfuse"},
        {"rsync.exe", "rsync", "rsync"},
        {"ssh.exe", "ssh", "openssh-client"},
        {"projection\\vesk_increment.exe", "projection/vesk_increment", nullptr},
        {"projection\\single_fusion.exe", "projection/single_fusion", nullptr},
    };
    return s_vPrograms;
}

const ExternalProgram *FindExternalProgram(const std::string &strName)
{
    for (const ExternalProgram &tProgram : ExternalPrograms()) {
        if (strName == tProgram.pszWindowsName || strName == tProgram.pszProgram)
            return &tProgram;
    }
    return nullptr;
}

std::string LocateProgram(const std::string &strProgram)
{
    std::string strPath;
    {
        std::lock_guard lock(EnvironmentMutex());
        const char *pszPath = getenv("PATH");
        strPath = pszPath != nullptr ? pszPath : "";
    }
    return ResolveProgram(strProgram, strPath);
}

std::string MissingProgramMessage(const std::string &strName)
{
    const ExternalProgram *pProgram = FindExternalProgram(strName);
    // An unknown name is reported as given, a known one by its Linux name: "7z.exe" becomes "7z is
    // missing: install the Debian package p7zip-full".
    std::string strProgram = pProgram != nullptr ? pProgram->pszProgram : strName;
    if (pProgram == nullptr)
        return strProgram + " is missing";
    if (pProgram->pszPackage == nullptr)
        return strProgram + " is missing: it is built by this project (build the tools)";
    return strProgram + " is missing: install the Debian package " + pProgram->pszPackage;
}

bool CheckExternalProgram(const std::string &strName, std::string &strMessage)
{
    const ExternalProgram *pProgram = FindExternalProgram(strName);
    if (!LocateProgram(pProgram != nullptr ? pProgram->pszProgram : strName).empty())
        return true;
    strMessage = MissingProgramMessage(strName);
    return false;
}

void PsftpCommand(const std::vector<std::string> &vArgs, std::string &strProgram, std::vector<std::string> &vArgv)
{
    strProgram = "stdbuf";
    vArgv = {"-oL", "psftp"};
    vArgv.insert(vArgv.end(), vArgs.begin(), vArgs.end());
}
