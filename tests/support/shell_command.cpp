/*
 * Runs a command through popen and collects all of its standard output, until end of file, before
 * pclose reaps it.
 */
#include "shell_command.h"

#include <cstdio>
#include <sys/wait.h>

ShellCommandResult RunShellCommand(const std::string &strCommand)
{
    ShellCommandResult tResult;
    FILE *pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return tResult;
    char szBuf[4096];
    size_t n = 0;
    while ((n = fread(szBuf, 1, sizeof(szBuf), pPipe)) > 0)
        tResult.strOutput.append(szBuf, n);
    const int nStatus = pclose(pPipe);
    // A death by signal and a failed pclose both leave -1.
    tResult.nExit = nStatus != -1 && WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return tResult;
}
