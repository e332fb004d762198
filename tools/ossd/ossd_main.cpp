// vesk-ossd: an object storage stand-in for development and tests.
#include "ossd_options.h"
#include "ossd_server.h"

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace
{

OssdServer *g_pServer = nullptr;
volatile sig_atomic_t g_nStopSignal = 0;

void OnSignal(int nSignal)
{
    g_nStopSignal = nSignal;
}

} // namespace

int main(int argc, char **argv)
{
    OssdOptions tOptions;
    bool bHelp = false;
    if (!ParseOssdOptions(argc, argv, tOptions, bHelp))
        return 2;
    if (bHelp) {
        PrintOssdUsage();
        return 0;
    }
    signal(SIGPIPE, SIG_IGN);
    OssdServer tServer(tOptions);
    g_pServer = &tServer;
    struct sigaction tAction {
    };
    tAction.sa_handler = OnSignal;
    sigaction(SIGTERM, &tAction, nullptr);
    sigaction(SIGINT, &tAction, nullptr);
    // stop() is not safe inside a signal handler; a watcher thread calls it. Idle
    // keep-alive connections would hold the server's threads for their whole
    // time-out, and every stored file is already complete (written, then
    // renamed), so the process ends right after the listener is closed.
    std::thread tWatcher([] {
        while (g_nStopSignal == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_pServer->Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fprintf(stderr, "vesk-ossd: stopped\n");
        fflush(stderr);
        _exit(0);
    });
    if (!tServer.Listen()) {
        fflush(stderr);
        _exit(1);
    }
    tWatcher.join();
    return 0;
}
