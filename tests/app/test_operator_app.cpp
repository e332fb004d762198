// The program as a single instance: real VeskOperator processes on an
// offscreen display, each with the lock and socket in a private runtime
// folder.
#include "temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace
{

// The runtime folder; the tests are built into it too.
std::string RuntimeDir()
{
    if (const char *dir = std::getenv("VESK_RUNTIME_DIR"))
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

class Console
{
public:
    Console(const std::string &strRuntimeDir, const std::string &strLog) : m_strLog(strLog)
    {
        std::string exe = RuntimeDir() + "/VeskOperator";
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + strRuntimeDir, "QT_QPA_PLATFORM=offscreen",
                                        "HOME=" + strRuntimeDir, "PATH=/usr/bin:/bin"};
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        char *argv[] = {exe.data(), nullptr};
        if (posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Console() { Kill(SIGKILL); }

    // The exit code, or -1 while it still runs after nTimeoutMs.
    int WaitExit(int nTimeoutMs)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        do {
            int status = 0;
            if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return -1;
    }
    void Kill(int nSignal)
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, nSignal);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    std::string Log() const { return ReadTextFile(m_strLog); }

private:
    std::string m_strLog;
    pid_t m_pid = -1;
};

bool WaitForFile(const std::string &strPath, int nTimeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!std::filesystem::exists(strPath)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class SingleInstance : public ::testing::Test
{
protected:
    void SetUp() override { chmod(dir.Path().c_str(), 0700); }
    std::string Socket() const { return dir.Sub("VeskOperatorApp_Lock.sock"); }
    TempDir dir;
};

TEST_F(SingleInstance, ASecondStartShowsTheFirstMaximisedAndEnds)
{
    Console first(dir.Path(), dir.Sub("first.log"));
    ASSERT_TRUE(WaitForFile(Socket(), 15000)) << first.Log();
    Console second(dir.Path(), dir.Sub("second.log"));
    EXPECT_EQ(second.WaitExit(15000), 0);
    EXPECT_NE(second.Log().find("GetProcessMainWnd HWND ="), std::string::npos) << second.Log();
    EXPECT_EQ(second.Log().find("GetProcessMainWnd HWND =0\n"), std::string::npos);
    EXPECT_EQ(first.WaitExit(200), -1); // exactly one instance runs on
    EXPECT_NE(first.Log().find("shown maximised on request of a second start"), std::string::npos) << first.Log();
}

TEST_F(SingleInstance, AKilledInstanceLeavesNoLockBehind)
{
    {
        Console crashed(dir.Path(), dir.Sub("crashed.log"));
        ASSERT_TRUE(WaitForFile(Socket(), 15000)) << crashed.Log();
        crashed.Kill(SIGKILL); // its socket file stays
    }
    ASSERT_TRUE(std::filesystem::exists(Socket()));
    Console next(dir.Path(), dir.Sub("next.log"));
    EXPECT_EQ(next.WaitExit(1500), -1) << next.Log(); // it became the first instance
    Console second(dir.Path(), dir.Sub("second.log"));
    EXPECT_EQ(second.WaitExit(15000), 0);
    EXPECT_NE(second.Log().find("GetProcessMainWnd HWND ="), std::string::npos) << second.Log();
}

} // namespace
