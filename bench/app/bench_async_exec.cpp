// How fast the process runner notices a child's end and how many output lines
// a second it delivers, each against a reference run in the same process: a
// bare spawn and waitpid for the first, a plain read loop for the second.
#include "app/async_exec.h"
#include "app/child_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A silent child that ends at once: the time from the start to the wait's return.
double RunnerEndLatencyMs()
{
    CAsyncExec exec;
    auto t = Clock::now();
    exec.Execute("true", {});
    exec.Wait(30000);
    return MsSince(t);
}

double BareEndLatencyMs()
{
    auto t = Clock::now();
    pid_t pid = SpawnChild({"true", {}, EnvironmentWithAdditions({}), -1, -1, false});
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return MsSince(t);
}

const char *const kChattyScript = "seq 1 300000";
constexpr long kChattyLines = 300000;

double RunnerLinesPerSecond()
{
    CAsyncExec exec;
    long nLines = 0;
    auto t = Clock::now();
    exec.Execute("sh", {"-c", kChattyScript});
    exec.Wait(30000, [&](const std::string &, int, void *) {
        ++nLines;
        return true;
    });
    double dSeconds = MsSince(t) / 1000.0;
    if (nLines != kChattyLines)
        fprintf(stderr, "runner delivered %ld of %ld lines\n", nLines, kChattyLines);
    return static_cast<double>(nLines) / dSeconds;
}

double PlainReadLinesPerSecond()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    auto t = Clock::now();
    pid_t pid = SpawnChild({"sh", {"-c", kChattyScript}, EnvironmentWithAdditions({}), -1, fds[1], false});
    close(fds[1]);
    long nLines = 0;
    char szBuf[4096];
    for (ssize_t n; (n = read(fds[0], szBuf, sizeof(szBuf))) > 0;)
        nLines += std::count(szBuf, szBuf + n, '\n');
    close(fds[0]);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return static_cast<double>(nLines) / (MsSince(t) / 1000.0);
}

} // namespace

int main()
{
    constexpr int kRounds = 30;
    std::vector<double> vRunner, vBare;
    for (int i = 0; i < kRounds; ++i) {
        vRunner.push_back(RunnerEndLatencyMs());
        vBare.push_back(BareEndLatencyMs());
    }
    double dRunner = Median(vRunner), dBare = Median(vBare);
    printf("end of a silent child: runner %.2f ms, bare spawn+waitpid %.2f ms, ratio %.2f "
           "(polling every 500 ms allowed up to about 1000 ms)\n",
           dRunner, dBare, dRunner / dBare);

    std::vector<double> vRunnerRate, vPlainRate;
    for (int i = 0; i < 3; ++i) {
        vRunnerRate.push_back(RunnerLinesPerSecond());
        vPlainRate.push_back(PlainReadLinesPerSecond());
    }
    double dRate = Median(vRunnerRate), dPlain = Median(vPlainRate);
    printf("chatty child: runner %.0f lines/s, plain read loop %.0f lines/s, ratio %.2f\n", dRate, dPlain,
           dRate / dPlain);
    return 0;
}
