// Crash reports of real crashes, each in a child process that installs the
// handlers as the program's start does: one dump file named after the time
// and exit code 1; gdb opens the core on the failing thread.
#include "app/crash_handler.h"
#include "shell_command.h"
#include "temp_dir.h"

#include <barrier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

volatile int *g_pNull = nullptr;

// The sanitizers would report these faults themselves before they happen.
[[gnu::noinline, gnu::no_sanitize("address", "undefined")]] void WriteThroughNull()
{
    *g_pNull = 1;
}

[[gnu::noinline]] void AbortNow()
{
    abort();
}

[[gnu::noinline]] void ThrowUncaught()
{
    throw std::runtime_error("nobody catches this");
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
[[gnu::noinline, gnu::no_sanitize("address", "undefined")]] int Recurse(int n)
{
    volatile char pad[512];
    pad[0] = static_cast<char>(n);
    return Recurse(n + 1) + pad[0];
}

// The scan thread of a program: a thread with its own signal stack.
void OnThread(void (*fn)())
{
    std::thread([fn] {
        PrepareThreadForCrashReport();
        fn();
    }).join();
}

void TwoThreadsAtOnce()
{
    std::barrier sync(2);
    auto fault = [&sync] {
        PrepareThreadForCrashReport();
        sync.arrive_and_wait();
        WriteThroughNull();
    };
    std::thread a(fault), b(fault);
    a.join();
    b.join();
}

// A process of our own sends SIGSEGV to us once gdb runs for the dump, as an
// impatient watchdog or a second "kill -SEGV" would; then we abort. The
// signal reaches the thread that writes the report in the middle of the dump.
void SecondSignalDuringTheDump()
{
    const pid_t nCrashing = getpid();
    if (fork() == 0) {
        for (int i = 0; i < 6000; ++i) {
            std::error_code ec;
            for (const fs::directory_entry &e : fs::directory_iterator("/proc", ec)) {
                const std::string strStat = ReadTextFile(e.path().string() + "/stat");
                const size_t nEnd = strStat.rfind(')');
                if (strStat.find("(gdb)") != std::string::npos && nEnd != std::string::npos &&
                    std::atoi(strStat.c_str() + nEnd + 4) == nCrashing) {
                    kill(nCrashing, SIGSEGV);
                    _exit(0);
                }
            }
            usleep(5 * 1000);
        }
        _exit(0);
    }
    AbortNow();
}

struct CrashCase {
    const char *pszName;
    void (*fnCrash)();
    const char *pszFrame; // in the backtrace of the core
    bool bSignal;
};

void RunCrash(const std::string &strDir, void (*fnCrash)(), bool bWithGdb)
{
    if (chdir(strDir.c_str()) != 0)
        _exit(2);
    if (!bWithGdb)
        setenv("PATH", "/nonexistent", 1);
    InstallCrashHandlers();
    fnCrash();
    _exit(3);
}

// The dump files left in the folder, and whether anything else is there.
std::vector<std::string> DumpFiles(const std::string &strDir, bool &bOthers)
{
    static const std::regex kName(R"(crash_\d{14}_20902\.dmp)");
    std::vector<std::string> vDumps;
    bOthers = false;
    for (const fs::directory_entry &e : fs::directory_iterator(strDir)) {
        if (std::regex_match(e.path().filename().string(), kName))
            vDumps.push_back(e.path().string());
        else
            bOthers = true;
    }
    return vDumps;
}

std::string RunGdbBacktrace(const std::string &strCore)
{
    const std::string strProgram = fs::read_symlink("/proc/self/exe").string();
    const std::string strCommand = "gdb -batch -c '" + strCore + "' '" + strProgram + "' -ex 'bt 40' 2>&1";
    return RunShellCommand(strCommand).strOutput;
}

TEST(CrashHandler, EachCrashLeavesOneCoreThatGdbOpensOnTheFailingThread)
{
#if defined(__SANITIZE_ADDRESS__)
    // gdb does not dump a process with AddressSanitizer's shadow memory within
    // the handler's limit: such builds write the text report instead.
    GTEST_SKIP() << "core images are not made under AddressSanitizer";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    const CrashCase cases[] = {
        {"null write on the scan thread", [] { OnThread(WriteThroughNull); }, "WriteThroughNull", true},
        {"abort", AbortNow, "AbortNow", true},
        {"exception leaving a thread", [] { OnThread(ThrowUncaught); }, "ThrowUncaught", false},
        {"stack overflow on a thread", [] { OnThread([] { Recurse(0); }); }, "Recurse", true},
        {"two threads failing at once", TwoThreadsAtOnce, "WriteThroughNull", true},
        {"a second signal during the dump", SecondSignalDuringTheDump, "AbortNow", true},
    };
    for (const CrashCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        TempDir dir;
        EXPECT_EXIT(RunCrash(dir.Path(), c.fnCrash, true), testing::ExitedWithCode(1), "");
        bool bOthers = false;
        std::vector<std::string> vDumps = DumpFiles(dir.Path(), bOthers);
        ASSERT_EQ(vDumps.size(), 1u);
        EXPECT_FALSE(bOthers);
        // A core image, not the text report.
        EXPECT_EQ(ReadTextFile(vDumps[0]).substr(0, 4), "\x7f"
                                                        "ELF");
        const std::string strBt = RunGdbBacktrace(vDumps[0]);
        EXPECT_EQ(strBt.find("<signal handler called>") != std::string::npos, c.bSignal) << strBt;
        EXPECT_NE(strBt.find(c.pszFrame), std::string::npos) << strBt;
    }
}

TEST(CrashHandler, WithoutGdbATextReportNamesTheFaultAndEveryThread)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    // A second thread that waits, so that the report has another thread to ask.
    EXPECT_EXIT(RunCrash(
                    dir.Path(),
                    [] {
                        std::thread idle([] { pause(); });
                        idle.detach();
                        usleep(50 * 1000);
                        OnThread(WriteThroughNull);
                    },
                    false),
                testing::ExitedWithCode(1), "");
    bool bOthers = false;
    std::vector<std::string> vDumps = DumpFiles(dir.Path(), bOthers);
    ASSERT_EQ(vDumps.size(), 1u);
    EXPECT_FALSE(bOthers);
    const std::string strReport = ReadTextFile(vDumps[0]);
    for (const char *pszPart :
         {"reason: SIGSEGV (signal 11", "fault address: 0x0\n", "(failed):\n", "Memory map:\n", "[stack]"}) {
        EXPECT_NE(strReport.find(pszPart), std::string::npos) << pszPart << "\n" << strReport;
    }
    // The failing thread, the main thread and the idle one each have a
    // backtrace of their own.
    std::regex threadHead(R"(\nThread \d+( \(failed\))?:\n[^\n]*\[0x[0-9a-f]+\])");
    auto nThreads =
        std::distance(std::sregex_iterator(strReport.begin(), strReport.end(), threadHead), std::sregex_iterator());
    EXPECT_EQ(nThreads, 3) << strReport;
}

} // namespace
