// Time from starting the console to its project list showing a filled first
// page, with 1,000 projects of 300 nodes: cold (no summary store, the first
// start on this data) and warm (a restart that finds the store). The real
// program runs under the offscreen platform; its trace of the filled page
// ends the measure. Cold and warm runs alternate; best of several.
//
//   bench_start_to_page [runs (default 3)] [projects (default 1000)]
#include "bench_projects.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kNodes = 300;
constexpr int kTimeoutMs = 60000;

struct Folders {
    std::string strBase;
    std::string Xdg() const { return strBase + "/xdg"; }
    std::string Store() const { return Xdg() + "/ns/project_summaries.js"; }
};

// Starts the console and returns the milliseconds until its trace reports a
// filled page listing strModels; -1 when it ended or timed out first.
double StartToFilledPage(const Folders &f, const std::string &strModels)
{
    std::vector<std::string> vEnv = {
        "QT_QPA_PLATFORM=offscreen",
        "XDG_RUNTIME_DIR=" + f.strBase + "/run",
        "XDG_DATA_HOME=" + f.Xdg(),
        "HOME=" + f.strBase + "/home",
        "VESK_REGISTRY_FILE=" + f.strBase + "/registry.conf",
        "PATH=/usr/bin:/bin",
    };
    std::vector<char *> vEnvp;
    for (std::string &s : vEnv)
        vEnvp.push_back(s.data());
    vEnvp.push_back(nullptr);
    int aPipe[2];
    if (pipe2(aPipe, O_CLOEXEC) != 0)
        return -1;
    std::string strProgram = std::string(VESK_RUNTIME_DIR) + "/VeskOperator";
    char *argv[] = {strProgram.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, aPipe[1], 2);
    pid_t pid = -1;
    const auto t0 = Clock::now();
    const int nSpawn = posix_spawn(&pid, strProgram.c_str(), &actions, nullptr, argv, vEnvp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(aPipe[1]);
    double dMs = -1;
    std::string strSeen;
    while (nSpawn == 0) {
        pollfd p = {aPipe[0], POLLIN, 0};
        if (poll(&p, 1, kTimeoutMs) <= 0)
            break;
        char buf[4096];
        const ssize_t n = read(aPipe[0], buf, sizeof buf);
        if (n <= 0)
            break;
        strSeen.append(buf, static_cast<size_t>(n));
        if (strSeen.find(strModels) != std::string::npos) {
            dMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            break;
        }
        // Only the unfinished tail can still complete the line sought.
        if (strSeen.size() > 65536)
            strSeen.erase(0, strSeen.size() - 256);
    }
    close(aPipe[0]);
    if (pid > 0) {
        kill(pid, SIGTERM);
        int nStatus = 0;
        for (int i = 0; i < 100 && waitpid(pid, &nStatus, WNOHANG) == 0; ++i)
            usleep(50000);
        if (waitpid(pid, &nStatus, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &nStatus, 0);
        }
    }
    return dMs;
}

} // namespace

int main(int argc, char **argv)
{
    const int nRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int nProjects = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    char szTemplate[] = "/tmp/bench-start-to-page-XXXXXX";
    if (!mkdtemp(szTemplate))
        return 1;
    Folders f{szTemplate};
    for (const char *pszSub : {"/run", "/home", "/xdg/ns"})
        fs::create_directories(f.strBase + pszSub);
    fs::permissions(f.strBase + "/run", fs::perms::owner_all);
    std::ofstream(f.Xdg() + "/ns/LOCAL") << "data_dir=" << f.strBase << "/data\n";
    std::fprintf(stderr, "writing %d projects of %d nodes...\n", nProjects, kNodes);
    WriteBenchProjects(f.strBase + "/data/project", nProjects, kNodes);
    const std::string strModels = "filled, " + std::to_string(nProjects) + " models";

    double dCold = 1e9, dWarm = 1e9;
    for (int r = 0; r < nRuns; ++r) {
        fs::remove(f.Store());
        const double dC = StartToFilledPage(f, strModels);
        const double dW = StartToFilledPage(f, strModels);
        std::fprintf(stderr, "run %d: cold %.0f ms, warm %.0f ms\n", r + 1, dC, dW);
        if (dC < 0 || dW < 0) {
            std::fprintf(stderr, "the console did not report a filled page\n");
            fs::remove_all(f.strBase);
            return 1;
        }
        dCold = std::min(dCold, dC);
        dWarm = std::min(dWarm, dW);
    }
    std::printf("start to filled page: %.0f ms (cold)\n", dCold);
    std::printf("start to filled page: %.0f ms (warm)\n", dWarm);
    fs::remove_all(f.strBase);
    return 0;
}
