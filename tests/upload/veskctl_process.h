// veskctl as the upload tests run it: its own process, its standard output
// and error in files, waited for by pid. VESKCTL_PATH is the test's define.
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts veskctl; standard error goes to strErrFile (or with standard output
// to strOutFile when empty). The pid, or -1.
inline pid_t StartVeskctl(const std::vector<std::string> &vArgs, const std::string &strOutFile,
                          const std::string &strErrFile = "")
{
    std::vector<std::string> vAll = {VESKCTL_PATH};
    vAll.insert(vAll.end(), vArgs.begin(), vArgs.end());
    std::vector<char *> vArgv;
    for (std::string &strArg : vAll)
        vArgv.push_back(strArg.data());
    vArgv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int nOut = open(strOutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nErr = strErrFile.empty() ? nOut : open(strErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(nOut, STDOUT_FILENO);
        dup2(nErr, STDERR_FILENO);
        execv(vArgv[0], vArgv.data());
        _exit(127);
    }
    return pid;
}

// Its exit code; 128 + the signal when a signal ended it; -1 when it cannot be waited for.
inline int WaitExit(pid_t pid)
{
    int nStatus = 0;
    if (pid <= 0 || waitpid(pid, &nStatus, 0) != pid)
        return -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}
