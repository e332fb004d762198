// The core image of a crashed process: a child runs gdb on us, as gcore
// does, but selects the crashing thread first so that the core opens on it.
#include "app/crash_report.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{

// gdb loads no symbols here (--readnever), but a busy machine may be slow.
constexpr int kDumpLimitSeconds = 60;

// The command, built in static storage: the handler may not allocate.
char g_szAttach[64];
char g_szSelect[256];
char g_szGcore[512];
char g_szPart[512];

bool WaitChild(pid_t pid, int &nStatus)
{
    timespec tStart{};
    clock_gettime(CLOCK_MONOTONIC, &tStart);
    for (;;) {
        pid_t nDone = waitpid(pid, &nStatus, WNOHANG);
        if (nDone == pid)
            return true;
        if (nDone < 0 && errno != EINTR) {
            nStatus = 0; // reaped elsewhere (SIGCHLD ignored): the file tells
            return true;
        }
        timespec tNow{};
        clock_gettime(CLOCK_MONOTONIC, &tNow);
        if (tNow.tv_sec - tStart.tv_sec >= kDumpLimitSeconds) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        timespec tPause{0, 20 * 1000 * 1000};
        nanosleep(&tPause, nullptr);
    }
}

[[noreturn]] void RunGdb(int fdGo)
{
    // Wait until the parent has allowed us to trace it (Yama).
    char cGo = 0;
    while (read(fdGo, &cGo, 1) < 0 && errno == EINTR) {
    }
    int fdNull = open("/dev/null", O_RDWR);
    if (fdNull >= 0) {
        dup2(fdNull, 0);
        dup2(fdNull, 1);
        dup2(fdNull, 2);
    }
    const char *argv[] = {g_crashSetup.szGdb,
                          "--nx",
                          "--batch",
                          "--readnever",
                          "-iex",
                          "set debuginfod enabled off",
                          "-ex",
                          "set pagination off",
                          "-ex",
                          g_szAttach,
                          "-ex",
                          g_szSelect,
                          "-ex",
                          g_szGcore,
                          "-ex",
                          "detach",
                          "-ex",
                          "quit",
                          nullptr};
    execve(g_crashSetup.szGdb, const_cast<char *const *>(argv), environ);
    _exit(127);
}

} // namespace

bool WriteCoreDump(const char *pszFile, pid_t nThread)
{
    if (g_crashSetup.szGdb[0] == '\0')
        return false;
    CSafeText(g_szAttach, sizeof(g_szAttach)).Add("attach ").AddDecimal(getpid());
    CSafeText(g_szSelect, sizeof(g_szSelect))
        .Add("python [t.switch() for t in gdb.selected_inferior().threads() if t.ptid[1] == ")
        .AddDecimal(nThread)
        .Add("]");
    CSafeText part(g_szPart, sizeof(g_szPart));
    part.Add(pszFile).Add(".part");
    CSafeText(g_szGcore, sizeof(g_szGcore)).Add("gcore ").Add(part.Get());

    int fdGo[2];
    if (pipe2(fdGo, O_CLOEXEC) != 0)
        return false;
    pid_t pid = _Fork();
    if (pid == 0) {
        close(fdGo[1]);
        RunGdb(fdGo[0]);
    }
    close(fdGo[0]);
    if (pid < 0) {
        close(fdGo[1]);
        return false;
    }
    prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0, 0, 0);
    char cGo = 1;
    while (write(fdGo[1], &cGo, 1) < 0 && errno == EINTR) {
    }
    close(fdGo[1]);
    int nStatus = 0;
    bool bEnded = WaitChild(pid, nStatus);
    bool bMade = bEnded && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 && rename(g_szPart, pszFile) == 0;
    if (!bMade)
        unlink(g_szPart);
    return bMade;
}
