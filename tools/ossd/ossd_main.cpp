// vesk-ossd: an object storage stand-in for development and tests.
#include "ossd_options.h"
#include "ossd_server.h"

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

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
    struct sigaction tAction {};
    tAction.sa_handler = OnSignal;
    sigaction(SIGTERM, &tAction, nullptr);
    sigaction(SIGINT, &tAction, nullptr);
    // stop() is not safe inside a signal handler; a watcher thread calls it.
    std::thread tWatcher([] {
        while (g_nStopSignal == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_pServer->Stop();
    });
    bool bOk = tServer.Listen();
    if (!bOk)
        g_nStopSignal = SIGTERM;
    tWatcher.join();
    fprintf(stderr, "vesk-ossd: stopped\n");
    return bOk ? 0 : 1;
}
