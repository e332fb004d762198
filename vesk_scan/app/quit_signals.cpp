/*
 * Turns SIGTERM and SIGINT into a call of the quit function on a detached watcher thread, using a
 * self-pipe. The handler only writes the signal number as one byte to the pipe, and the watcher
 * blocks reading the other end. InstallQuitSignals sets g_fdWake and starts the watcher before it
 * installs the handlers.
 */
#include "app/quit_signals.h"

#include "app/debug_trace.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace
{

// The self-pipe: the handler only writes a byte, the watcher does the rest.
int g_fdWake = -1;

void OnQuitSignal(int nSignal)
{
    // errno is saved and restored because the write inside the handler may change it under the
    // code the signal interrupted.
    int nSavedErrno = errno;
    char c = static_cast<char>(nSignal);
    if (g_fdWake >= 0)
        (void)!write(g_fdWake, &c, 1);
    errno = nSavedErrno;
}

void Watch(int fdRead, const std::function<bool()> &fnQuit)
{
    for (;;) {
        char c = 0;
        ssize_t n = read(fdRead, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        DebugTrace("signal %d: quit without questions\n", c);
        if (!fnQuit())
            _exit(0);
    }
}

} // namespace

void InstallQuitSignals(std::function<bool()> fnQuit)
{
    // A second call does nothing, and the first pipe and watcher stay in use.
    if (g_fdWake >= 0)
        return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    fcntl(fds[1], F_SETFL, O_NONBLOCK); // a burst of signals never blocks the handler
    g_fdWake = fds[1];
    std::thread(Watch, fds[0], std::move(fnQuit)).detach();
    struct sigaction sa {
    };
    sa.sa_handler = OnQuitSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
