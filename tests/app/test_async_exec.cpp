/*
 * Tests the child-process runner. Execute starts a program with an argument list. Wait or
 * ReadOutput hand each output line to a callback with code 0, followed by any marker match or
 * prompt answer. GetResult, GetExitCode and GetProcessId then tell how the run ended. A table of
 * script cases covers markers, answers, callback stops and time limits; the other tests cover exit
 * codes, argument quoting, environment additions, process-group termination (also from another
 * thread), KillByName, ShellRunAndWait and running without pipes.
 */
#include "app/async_exec.h"
#include "temp_dir.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// Every callback call as "text|code"; returns false for the text in m_strStopAt.
struct Recorder {
    // Each entry is "text|code" in call order; the table compares the whole log, so an extra or
    // missing call fails a case.
    std::vector<std::string> vCalls;
    std::string strStopAt;
    // The lambda captures this, so the Recorder must outlive the Wait using it; returning false at
    // strStopAt is how rows ask for a stop, which they expect as result 9.
    ExecCallback Callback()
    {
        return [this](const std::string &strText, int nCode, void *) {
            vCalls.push_back(strText + "|" + std::to_string(nCode));
            return strText != strStopAt;
        };
    }
};

// The state letter sits two places after the last ')', since the command name in parentheses may
// itself hold ')'. A gone process gives an empty line and so false, and a zombie ('Z') also counts
// as not alive.
bool ProcessAlive(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string strStat;
    std::getline(in, strStat);
    size_t nClose = strStat.rfind(')');
    return nClose != std::string::npos && strStat.size() > nClose + 2 && strStat[nClose + 2] != 'Z';
}

// One table row: markers map text to the code reported on a match, answers map prompt text to the
// reply written to the child, nResult is the GetResult expected after Wait, and vCalls is the
// exact callback log.
struct RunCase {
    const char *pszName;
    const char *pszScript;
    std::map<std::string, int> mapMarkers;
    std::map<std::string, std::string> mapAnswers;
    std::string strStopAt;
    int nLimitMs;
    int nResult;
    std::vector<std::string> vCalls;
};

std::vector<RunCase> RunCases()
{
    // The rows show P as a progress code: reported but not ending the wait, even combined as P |
    // 1, while a plain code ends the wait and becomes the result.
    const int P = EXEC_PROGRESS_MARKER;
    // Each line first arrives with code 0, then its matches in std::map key order (alphabetical,
    // not by position in the line). An answer is reported before the prompt line it answers. A
    // trailing sleep 5 keeps the child alive, so only a marker, a stop or the time limit can end
    // those waits.
    return {
        {"progress marker then error marker",
         "echo 'a.jpg 100%'; echo 'Network error'; sleep 5",
         {{"100%", P}, {"Network error", 2}},
         {},
         "",
         3000,
         2,
         {"a.jpg 100%|0", "100%|" + std::to_string(P), "Network error|0", "Network error|2"}},
        {"markers tested in key order, not by position",
         "echo 'zeta alpha'; sleep 5",
         {{"zeta", 3}, {"alpha", 5}},
         {},
         "",
         3000,
         5,
         {"zeta alpha|0", "alpha|5"}},
        {"progress marker in key order before an ending one",
         "echo 'b a'; sleep 5",
         {{"a", P | 1}, {"b", 4}},
         {},
         "",
         3000,
         4,
         {"b a|0", "a|" + std::to_string(P | 1), "b|4"}},
        {"child ends without output", "exit 0", {}, {}, "", 3000, 0, {}},
        {"line in two writes arrives whole",
         "printf 'hel'; sleep 0.01; echo 'lo world'",
         {},
         {},
         "",
         3000,
         0,
         {"hello world|0"}},
        {"carriage returns removed, empty lines kept",
         "printf 'a\\r\\n\\nb\\n'",
         {},
         {},
         "",
         3000,
         0,
         {"a|0", "|0", "b|0"}},
        {"partial line handed on at child end",
         "printf 'no line feed'",
         {{"feed", 6}},
         {},
         "",
         3000,
         6,
         {"no line feed|0", "feed|6"}},
        {"prompt without line feed is answered",
         "printf 'Store key in cache? (y/n) '; read a; echo \"got $a\"; read b; echo \"then $b\"",
         {},
         {{"(y/n)", "y"}, {"got", "more"}},
         "",
         3000,
         0,
         {"y|0", "Store key in cache? (y/n) |0", "more|0", "got y|0", "then more|0"}},
        {"first answer in key order only",
         "echo 'yes/no y/n'; read a; echo \"got $a\"",
         {},
         {{"y/n", "y"}, {"yes/no", "yes"}},
         "",
         3000,
         0,
         {"y|0", "yes/no y/n|0", "got y|0"}},
        {"callback stops at a marker",
         "echo 'rsync error: 23'; echo next; sleep 5",
         {{"rsync error", 2}},
         {},
         "rsync error",
         3000,
         9,
         {"rsync error: 23|0", "rsync error|2"}},
        {"callback stops at an answer",
         "echo 'continue? yes/no'; sleep 5",
         {},
         {{"yes/no", "no"}},
         "no",
         3000,
         9,
         {"no|0"}},
        {"callback stops at a progress marker",
         "echo '50%'; sleep 5",
         {{"%", P}},
         {},
         "%",
         3000,
         9,
         {"50%|0", "%|" + std::to_string(P)}},
        {"silent child times out", "sleep 5", {}, {}, "", 300, 1, {}},
        {"output restarts the time limit",
         "for i in 1 2 3 4 5; do sleep 0.1; echo $i; done",
         {},
         {},
         "",
         300,
         0,
         {"1|0", "2|0", "3|0", "4|0", "5|0"}},
    };
}

} // namespace

TEST(AsyncExec, MarkersAnswersTimeLimitsAndEndOfChild)
{
    for (const RunCase &c : RunCases()) {
        SCOPED_TRACE(c.pszName);
        CAsyncExec exec;
        for (const auto &[strText, nCode] : c.mapMarkers)
            exec.AddMatcher(strText, nCode);
        for (const auto &[strText, strAnswer] : c.mapAnswers)
            exec.AddAnswer(strText, strAnswer);
        Recorder rec;
        rec.strStopAt = c.strStopAt;
        ASSERT_TRUE(exec.Execute("sh", {"-c", c.pszScript}));
        // Stderr is captured only around Wait, where the runner logs "matched:<text>:" for each
        // marker hit; the loop below looks for that log line per expected marker call.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(exec.Wait(c.nLimitMs, rec.Callback()));
        std::string strErr = testing::internal::GetCapturedStderr();
        EXPECT_EQ(exec.GetResult(), c.nResult);
        EXPECT_EQ(rec.vCalls, c.vCalls);
        for (const std::string &strCall : c.vCalls) {
            // The text is everything before the last '|', since the code after it is a number.
            std::string strText = strCall.substr(0, strCall.rfind('|'));
            if (c.mapMarkers.count(strText) != 0) {
                EXPECT_NE(strErr.find("matched:" + strText + ":"), std::string::npos) << strErr;
            }
        }
        // Ends children still in their sleep 5, so none outlives its row.
        exec.Terminate();
    }
}

TEST(AsyncExec, EndOfSilentChildIsSeenAtOnceAndExitCodeKept)
{
    struct Case {
        const char *pszScript;
        int nExitCode;
    };
    // kill -9 $$ kills the shell itself; 137 is 128 + 9, the usual exit code for death by signal
    // 9.
    for (const Case &c : {Case{"exit 0", 0}, Case{"exit 7", 7}, Case{"kill -9 $$", 137}}) {
        SCOPED_TRACE(c.pszScript);
        CAsyncExec exec;
        ASSERT_TRUE(exec.Execute("sh", {"-c", c.pszScript}));
        // A runner that missed the end would run into the limit: result 1.
        EXPECT_TRUE(exec.Wait(30000));
        EXPECT_EQ(exec.GetResult(), EXEC_RESULT_ENDED);
        EXPECT_EQ(exec.GetExitCode(), c.nExitCode);
        EXPECT_FALSE(exec.IsRunning());
    }
}

TEST(AsyncExec, ManyLinesArriveWholeAndInOrder)
{
    CAsyncExec exec;
    ASSERT_TRUE(
        exec.Execute("sh", {"-c", "i=0; while [ $i -lt 20000 ]; do echo \"line number $i\"; i=$((i+1)); done"}));
    std::vector<std::string> vLines;
    exec.Wait(10000, [&](const std::string &strText, int, void *) {
        vLines.push_back(strText);
        return true;
    });
    // 20000 lines span many reads, so lines split across reads must be joined again; ASSERT in the
    // loop stops at the first wrong line instead of printing thousands.
    ASSERT_EQ(vLines.size(), 20000u);
    for (size_t i = 0; i < vLines.size(); ++i)
        ASSERT_EQ(vLines[i], "line number " + std::to_string(i));
}

TEST(AsyncExec, ContextReachesCallbackAndMarkerStopsBeforeLaterLines)
{
    CAsyncExec exec;
    exec.AddMatcher("END", 4);
    ASSERT_TRUE(exec.Execute("sh", {"-c", "echo one; echo END; echo after"}));
    int nContext = 0;
    std::vector<std::string> vLines;
    // Three calls arrive: "one" and "END" with code 0, then the match with 4; "after" is never
    // delivered because the marker ends the wait first.
    exec.Wait(
        3000,
        [&](const std::string &strText, int nCode, void *pContext) {
            ++*static_cast<int *>(pContext);
            if (nCode == 0)
                vLines.push_back(strText);
            return true;
        },
        &nContext);
    EXPECT_EQ(exec.GetResult(), 4);
    EXPECT_EQ(vLines, (std::vector<std::string>{"one", "END"}));
    // nContext counts every call through the pointer passed as Wait's third argument.
    EXPECT_EQ(nContext, 3);
}

TEST(AsyncExec, ArgumentsWithBlanksStayWholeAndNoShellReadsThem)
{
    TempDir tmp;
    std::string strScript = tmp.Sub("tool folder/print args.sh");
    ASSERT_TRUE(WriteTextFile(strScript, "#!/bin/sh\necho \"$#\"\nfor a in \"$@\"; do echo \"[$a]\"; done\n"));
    chmod(strScript.c_str(), 0755);
    CAsyncExec exec;
    // The second argument would run commands if a shell parsed it, and the empty one must still
    // count, so the script prints 3.
    ASSERT_TRUE(exec.Execute(strScript, {"/data/my project/a b.jpg", "$HOME;rm -rf x", ""}));
    std::vector<std::string> vLines;
    exec.Wait(3000, [&](const std::string &strText, int, void *) {
        vLines.push_back(strText);
        return true;
    });
    EXPECT_EQ(vLines, (std::vector<std::string>{"3", "[/data/my project/a b.jpg]", "[$HOME;rm -rf x]", "[]"}));
    // In the displayed command line each argument is wrapped in double quotes while the program
    // path stays bare.
    EXPECT_EQ(exec.GetCommandLine(), strScript + " \"/data/my project/a b.jpg\" \"$HOME;rm -rf x\" \"\"");
}

TEST(AsyncExec, MissingProgramFailsToStartWithMessage)
{
    CAsyncExec exec;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(exec.Execute("vesk-no-such-tool", {"-x"}));
    // The message goes to stderr only, keeping stdout parseable for programs that print results
    // there.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "standard output is for results";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Execute err:vesk-no-such-tool:vesk-no-such-tool -x\nvesk-no-such-tool is missing\n");
    EXPECT_EQ(exec.GetProcessId(), -1);
    EXPECT_TRUE(exec.Wait(100)); // nothing to wait for
}

TEST(AsyncExec, EnvironmentAdditionsReachOnlyTheChild)
{
    setenv("VESK_TEST_LIST", "first", 1);
    CAsyncExec exec;
    // For a name the parent already has, the child sees the parent's value, a ':' and the
    // addition; a later addition of the same name is dropped.
    exec.AddEnvironment("VESK_TEST_LIST", "/opt/with blank");
    exec.AddEnvironment("VESK_TEST_NEW", "only");
    exec.AddEnvironment("VESK_TEST_NEW", "ignored: the first value stays");
    // Two runs check that the additions stay with the object and do not pile up: the child sees
    // the same value both times.
    for (int nRun = 0; nRun < 2; ++nRun) {
        ASSERT_TRUE(exec.Execute("sh", {"-c", "echo \"$VESK_TEST_LIST|$VESK_TEST_NEW\""}));
        std::vector<std::string> vLines;
        exec.Wait(3000, [&](const std::string &strText, int, void *) {
            vLines.push_back(strText);
            return true;
        });
        EXPECT_EQ(vLines, std::vector<std::string>{"first:/opt/with blank|only"});
    }
    EXPECT_STREQ(getenv("VESK_TEST_LIST"), "first");
    EXPECT_EQ(getenv("VESK_TEST_NEW"), nullptr);
    unsetenv("VESK_TEST_LIST");
}

TEST(AsyncExec, TerminateEndsTheWholeProcessGroup)
{
    TempDir tmp;
    CAsyncExec exec;
    std::string strPidFile = tmp.Sub("grandchild.pid");
    // The grandchild runs in the background while wait keeps the shell alive, so both stay up
    // until Terminate; the pid file path is single-quoted for the shell.
    ASSERT_TRUE(exec.Execute("sh", {"-c", "sleep 30 & echo $! > '" + strPidFile + "'; wait"}));
    exec.Wait(300); // the grandchild's pid is written meanwhile
    ASSERT_EQ(exec.GetResult(), EXEC_RESULT_TIMEOUT);
    pid_t nChild = exec.GetProcessId();
    pid_t nGrandchild = std::stoi(ReadTextFile(strPidFile));
    ASSERT_TRUE(ProcessAlive(nChild));
    ASSERT_TRUE(ProcessAlive(nGrandchild));

    exec.Terminate();
    EXPECT_EQ(exec.GetProcessId(), -1);
    // Terminate also reaps the child: its pid is cleared, the exit code is 128 + SIGKILL, and not
    // even a zombie remains.
    EXPECT_EQ(exec.GetExitCode(), 128 + SIGKILL);
    EXPECT_FALSE(ProcessAlive(nChild));
    // The grandchild is reaped by its new parent, not by us, so it may linger briefly after the
    // kill; up to a second (100 x 10 ms) is polled.
    for (int i = 0; i < 100 && ProcessAlive(nGrandchild); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(ProcessAlive(nGrandchild));
}

// The scan session's stop: another thread terminates while the worker reads.
// Each wait ends at once, and no child outlives the runner (a Terminate that
// forgot a child started just before it would leave it running).
TEST(AsyncExec, TerminateFromAnotherThreadWhileReadingEndsEveryWaitAndChild)
{
    CAsyncExec exec;
    std::atomic<bool> bDone{false};
    std::vector<pid_t> vChildren;
    std::vector<int> vResults;
    // Each of 40 rounds starts a child that prints once and then becomes sleep itself through
    // exec, so the recorded pid is the sleeper; with 30 s of sleep and a 60 s limit, a round ends
    // quickly only through Terminate.
    std::thread reader([&] {
        for (int i = 0; i < 40; ++i) {
            exec.SetResult(EXEC_RESULT_ENDED);
            // A failed Execute breaks the loop, and the size assertion below then fails.
            if (!exec.Execute("sh", {"-c", "echo go; exec sleep 30"}))
                break;
            if (pid_t pid = exec.GetProcessId(); pid > 0)
                vChildren.push_back(pid);
            exec.ReadOutput(60000);
            vResults.push_back(exec.GetResult());
        }
        bDone = true;
    });
    std::thread stopper([&] {
        for (unsigned n = 0; !bDone; ++n) {
            exec.Terminate();
            // Pauses cycling from 0 to 3000 µs land Terminate at varied points: before a child
            // starts, just after, and while ReadOutput waits.
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (n % 16)));
        }
    });
    reader.join();
    stopper.join();
    // A last Terminate ends anything still running before the liveness checks.
    exec.Terminate();
    ASSERT_EQ(vResults.size(), 40u);
    for (int nResult : vResults)
        EXPECT_TRUE(nResult == EXEC_RESULT_ENDED || nResult == EXEC_RESULT_STOPPED) << nResult;
    for (pid_t pid : vChildren)
        EXPECT_FALSE(ProcessAlive(pid)) << pid;
}

TEST(AsyncExec, LeftoverPartialOutputOfAStoppedWaitIsReadNext)
{
    CAsyncExec exec;
    exec.AddMatcher("stop", 2);
    ASSERT_TRUE(exec.Execute("sh", {"-c", "echo stop; echo rest; sleep 5"}));
    std::vector<std::string> vLines;
    auto record = [&](const std::string &strText, int nCode, void *) {
        if (nCode == 0)
            vLines.push_back(strText);
        return true;
    };
    // "rest" may arrive in the same read as "stop"; the stopped wait must keep it for the next
    // wait rather than drop it.
    exec.Wait(3000, record);
    EXPECT_EQ(exec.GetResult(), 2);
    exec.ClearMatchers();
    // The stop result is reset to 0 before waiting again, as after the timeout in RunWithoutPipes.
    exec.SetResult(0);
    exec.Wait(300, record);
    EXPECT_EQ(vLines, (std::vector<std::string>{"stop", "rest"}));
    // After "rest" the child sleeps 5 s, so the 300 ms wait ends in a timeout.
    EXPECT_EQ(exec.GetResult(), EXEC_RESULT_TIMEOUT);
}

TEST(KillByName, EndsOwnDescendantsOnlyAndLeavesUnrelatedProcessOfSameName)
{
    TempDir tmp;
    // A copy of sleep under a name of its own.
    std::string strCopy = tmp.Sub("bin/vesk-sleeper");
    // The copy gives its processes a name no other program uses, so KillByName can be tested
    // without touching real processes.
    ASSERT_TRUE(WriteTextFile(strCopy, ReadTextFile("/bin/sleep")));
    chmod(strCopy.c_str(), 0755);

    // Unrelated: started through a shell that exits at once, so that it is
    // no descendant of ours any more.
    std::string strPidFile = tmp.Sub("unrelated.pid");
    // setsid and the exiting shell leave the copy orphaned, so it is no longer our descendant; its
    // pid goes to the file for the checks below.
    ASSERT_TRUE(ShellRunAndWait(
        "sh", {"-c", "setsid '" + strCopy + "' 30 </dev/null >/dev/null 2>&1 & echo $! > '" + strPidFile + "'"}));
    pid_t nUnrelated = std::stoi(ReadTextFile(strPidFile));
    ASSERT_TRUE(ProcessAlive(nUnrelated));

    CAsyncExec own, ownViaShell;
    ASSERT_TRUE(own.Execute(strCopy, {"30"}));
    ASSERT_TRUE(ownViaShell.Execute("sh", {"-c", "'" + strCopy + "' 30; echo done"}));
    // The pause gives both children time to exec the copy, so their names match when KillByName
    // looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const pid_t nOwn = own.GetProcessId();
    // The name is given with ".exe" and still matches the copy without it; 2 counts the direct
    // child and the one under ownViaShell's shell.
    EXPECT_EQ(KillByName("vesk-sleeper.exe"), 2);
    // It returns once the killed are gone: the next psftp must not meet the last one.
    EXPECT_FALSE(ProcessAlive(nOwn));
    // Wait sees the kill as the child's end, with exit code 128 + SIGKILL.
    EXPECT_TRUE(own.Wait(2000));
    EXPECT_EQ(own.GetExitCode(), 128 + SIGKILL);
    std::vector<std::string> vLines;
    ownViaShell.Wait(2000, [&](const std::string &strText, int, void *) {
        vLines.push_back(strText);
        return true;
    });
    ASSERT_FALSE(vLines.empty());
    EXPECT_EQ(vLines.back(), "done"); // the shell itself lives on
    // The unrelated same-name process must survive; it is killed here so the test leaves nothing
    // running.
    EXPECT_TRUE(ProcessAlive(nUnrelated));
    kill(nUnrelated, SIGKILL);
}

TEST(ShellRunAndWait, WaitsForEndAndKeepsExitCode)
{
    TempDir tmp;
    int nExit = -5;
    // The sleep and the file touched last show ShellRunAndWait returns only after the child ends.
    EXPECT_TRUE(
        ShellRunAndWait("sh", {"-c", "sleep 0.1; echo hidden; touch '" + tmp.Sub("made") + "'; exit 4"}, &nExit));
    EXPECT_EQ(nExit, 4);
    EXPECT_EQ(access(tmp.Sub("made").c_str(), F_OK), 0);
    // A program that cannot start gives false.
    EXPECT_FALSE(ShellRunAndWait("vesk-no-such-tool", {}, &nExit));
}

// Both pipes fail when no descriptor is free; the runner then waits on the child itself.
void RunWithoutPipes()
{
    // Closing every descriptor above 2 and lowering the soft limit to 3 leaves none free while the
    // runner is built, so its pipes cannot be made.
    for (int fd = 3; fd < 1024; ++fd)
        close(fd);
    rlimit tOld{}, tLimit{};
    getrlimit(RLIMIT_NOFILE, &tOld);
    tLimit = {3, tOld.rlim_max};
    setrlimit(RLIMIT_NOFILE, &tLimit);
    CAsyncExec exec;
    // The limit comes back before Execute so the child can start while the runner goes on without
    // pipes.
    setrlimit(RLIMIT_NOFILE, &tOld);
    if (!exec.Execute("sh", {"-c", "sleep 0.2; exit 5"}))
        _exit(9);
    // The 50 ms wait must time out (result 1) while the child sleeps 0.2 s; the distinct _exit
    // codes 9, 10 and 11 name the step that failed.
    if (exec.Wait(50) || exec.GetResult() != 1)
        _exit(10);
    exec.SetResult(0);
    if (!exec.Wait(3000) || exec.GetResult() != 0 || exec.GetExitCode() != 5)
        _exit(11);
    _exit(0);
}

TEST(AsyncExec, WorksWithoutPipesWhenTheyCannotBeMade)
{
    // EXPECT_EXIT runs the function in a child process, so closing descriptors and changing limits
    // leave the test program intact; only exit code 0 passes.
    EXPECT_EXIT(RunWithoutPipes(), testing::ExitedWithCode(0), "");
}
