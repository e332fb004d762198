/*
 * Runs a program hidden and blocks until it ends, then reports its exit status in shell form.
 */
#include "app/async_exec.h"
#include "app/child_process.h"

#include <cerrno>
#include <sys/wait.h>

bool ShellRunAndWait(const std::string &strProgram, const std::vector<std::string> &vArgs, int *pnExitCode)
{
    // Hidden: no input, output discarded.
    SpawnSpec tSpec{strProgram, vArgs, EnvironmentWithAdditions({}), -1, -1, false};
    pid_t pid = SpawnChild(tSpec);
    if (pid < 0)
        return false;
    int nStatus = 0;
    // waitpid is retried when a signal interrupts it; any other failure turns into an exit code of
    // -1.
    while (waitpid(pid, &nStatus, 0) < 0) {
        if (errno != EINTR) {
            nStatus = -1;
            break;
        }
    }
    // Shell convention: exit(3) gives 3, death by signal 9 gives 137, and a failed wait or any
    // other state gives -1.
    if (pnExitCode != nullptr) {
        *pnExitCode = nStatus == -1          ? -1
                      : WIFEXITED(nStatus)   ? WEXITSTATUS(nStatus)
                      : WIFSIGNALED(nStatus) ? 128 + WTERMSIG(nStatus)
                                             : -1;
    }
    return true;
}
