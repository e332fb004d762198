// A crash in the field. The program's own start (crash and quit handlers
// installed as it installs them, its start directory, its main screen) runs
// as a child process against vesk-devsim in the private network; the
// operator opens a project from the list and taps the scan button. While the
// node is being scanned a signal comes from outside. A fatal one leaves one
// core image in the start directory that gdb opens with the program's
// function names, and exit code 1; SIGTERM during the same scan is the quit
// sequence (SIGINT too): the device is told to stop, exit code 0 and no
// dump.
//
// The child is this binary, hard-linked into a program folder of the test's
// own (so that the start directory, and the dump, are in a temporary folder)
// and started with VESK_CRASH_FIELD_CHILD set to the test's pid: main() then
// is the program's main, and the operator's taps run from a Qt start-up
// function.
#include "app/operator_app.h"
#include "app/operator_app_panels.h"
#include "device/session_messages.h"
#include "devsim_process.h"
#include "netns_env.h"
#include "project/project.h"
#include "screen_test_util.h"
#include "screens/project_ctrl_menu.h"
#include "screens/project_mngr.h"
#include "screens/vesk_operator_dlg.h"
#include "shell_command.h"
#include "temp_dir.h"
#include "window/dialog.h"
#include "window/win_api.h"
#include "window_test_util.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr const char *kChildVariable = "VESK_CRASH_FIELD_CHILD";
// What the child's operator says once the scan thread follows the scan.
constexpr const char *kScanningLine = "operator: the node is being scanned";

// ---- The child: the operator's taps inside the real program ----

void GiveUp(const char *pszWhy)
{
    fprintf(stderr, "operator: %s\n", pszWhy);
    ::PostMessage(GetPanelHwnd(PANEL_OPERATOR_DLG), VESKMSG_QUIT, QUIT_WITHOUT_QUESTIONS, 0);
}

void ClickCentre(CWnd &wnd)
{
    CRect rc;
    wnd.GetClientRect(&rc);
    ClickWindow(wnd, CPoint(rc.Width() / 2, rc.Height() / 2));
}

// The project from the list, then the scan button; returns (to the main
// screen's own modal loop) once the scan thread follows the running scan.
void OperatorScans()
{
    auto *pMngr = dynamic_cast<CProjectMngr *>(GetPanel(PANEL_PROJECT_MNGR));
    auto *pMenu = dynamic_cast<CProjectCtrlMenu *>(GetPanel(PANEL_PROJECT_CTRL_MENU));
    auto *pDlg = dynamic_cast<CVeskOperatorDlg *>(GetPanel(PANEL_OPERATOR_DLG));
    if (pMngr == nullptr || pMenu == nullptr || pDlg == nullptr)
        return GiveUp("the panels are missing");
    TapGridCell(*pMngr, CProjectMngr::IDC_GRID, 1); // cell 0 makes a new project
    if (!WaitUntil([&] { return pMenu->IsWindowVisible() != FALSE && pDlg->GetProject() != nullptr; }, 10000))
        return GiveUp("the project did not open");
    CWnd *pScan = pMenu->GetCtrl(CProjectCtrlMenu::IDC_SCAN);
    if (pScan == nullptr || !WaitUntil([&] { return pScan->IsWindowEnabled() != FALSE; }, 10000))
        return GiveUp("the scan button stayed locked");
    ClickCentre(*pScan);
    CProject *pProject = pDlg->GetProject();
    const int32_t nNode = pProject->GetCurrentNodeId();
    if (!WaitUntil(
            [&] {
                return pProject->GetActivity() == PROJECT_ACTIVITY_SCANNING &&
                       pProject->GetNodeStatus(nNode) == NODE_STATUS_ON_SCANNING;
            },
            60000))
        return GiveUp("the scan did not start");
    fprintf(stderr, "%s (node %d)\n", kScanningLine, nNode);
}

// Waits for the main screen's modal run, then the operator taps.
void ScheduleOperator()
{
    if (getenv(kChildVariable) == nullptr)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            auto *pTimer = new QTimer(QCoreApplication::instance());
            QObject::connect(pTimer, &QTimer::timeout, [pTimer] {
                CWnd *pDlg = GetPanel(PANEL_OPERATOR_DLG);
                CWnd *pMngr = GetPanel(PANEL_PROJECT_MNGR);
                if (pDlg == nullptr || CDialog::GetActiveModal() != pDlg || pMngr == nullptr ||
                    !pMngr->IsWindowVisible())
                    return;
                pTimer->stop();
                pTimer->deleteLater();
                OperatorScans();
            });
            pTimer->start(50);
        },
        Qt::QueuedConnection);
}
Q_COREAPP_STARTUP_FUNCTION(ScheduleOperator)

// ---- The test ----

std::string RuntimeDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

// A file of the runtime folder in the program folder: a hard link when the
// file system allows, a copy otherwise.
bool PlaceFile(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec)
        fs::copy_file(from, to, ec);
    return !ec;
}

size_t CountOf(const std::string &strText, const std::string &strPart)
{
    size_t n = 0;
    for (size_t nPos = strText.find(strPart); nPos != std::string::npos; nPos = strText.find(strPart, nPos + 1))
        ++n;
    return n;
}

// Local time of a dump's name ("crash_%Y%m%d%H%M%S_20902.dmp"), -1 when it is no such name.
time_t DumpTime(const std::string &strName)
{
    static const std::regex kName(R"(crash_(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})_20902\.dmp)");
    std::smatch m;
    if (!std::regex_match(strName, m, kName))
        return -1;
    std::tm t{};
    t.tm_year = std::stoi(m[1]) - 1900;
    t.tm_mon = std::stoi(m[2]) - 1;
    t.tm_mday = std::stoi(m[3]);
    t.tm_hour = std::stoi(m[4]);
    t.tm_min = std::stoi(m[5]);
    t.tm_sec = std::stoi(m[6]);
    t.tm_isdst = -1;
    return mktime(&t);
}

struct FieldCase {
    const char *pszName;
    int nSignal;
    bool bFatal; // a crash report and exit code 1; otherwise the quit sequence
};

void PrintTo(const FieldCase &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

class CrashInTheField : public ::testing::TestWithParam<FieldCase>
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // gdb does not dump a process with AddressSanitizer's shadow memory within
        // the handler's limit: such builds write the text report instead.
        if (GetParam().bFatal)
            GTEST_SKIP() << "core images are not made under AddressSanitizer";
#endif
        if (!InDeviceNetwork())
            GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
        // The program folder: this binary as the program, the runtime files
        // beside it, and config.js pointing at the device.
        const fs::path runtime = RuntimeDir();
        ASSERT_TRUE(fs::create_directory(ProgramDir()));
        ASSERT_TRUE(PlaceFile(fs::read_symlink("/proc/self/exe"), Program()));
        ASSERT_TRUE(PlaceFile(runtime / "libVeskControls.so", ProgramDir() + "/libVeskControls.so"));
        for (const char *pszFolder : {"ico", "projection", "device"})
            if (fs::exists(runtime / pszFolder))
                fs::create_directory_symlink(runtime / pszFolder, ProgramDir() + "/" + pszFolder);
        ASSERT_TRUE(WriteTextFile(ProgramDir() + "/config.js",
                                  "{\"devaccessaddr\":\"192.168.0.118\",\"devcport\":\"4999\",\"devdport\":\"22\","
                                  "\"runtime_download\":\"enabled\",\"enable_layout_disp\":\"disabled\"}"));
        // The user's folders; the firmware check accepts the simulator.
        fs::create_directories(m_dir.Sub("run"));
        chmod(m_dir.Sub("run").c_str(), 0700);
        ASSERT_TRUE(WriteTextFile(m_dir.Sub("xdg/ns/LOCAL"), "data_dir=" + m_dir.Sub("data") + "\n"));
        ASSERT_TRUE(WriteTextFile(m_dir.Sub("registry.conf"), "opr_class=pro\ndefault_dev_ver=2.9.2,1.4.2\n"));
        CProject project(m_dir.Sub("data/project"));
        ASSERT_TRUE(project.CreateNew("field", "tester", "", "default", ""));
        ASSERT_TRUE(project.Save(false));
        m_strGuid = project.GetGuid();
        // A scan far longer than the test: the signal always finds it running.
        ASSERT_TRUE(m_device.Start(m_dir.Sub("device"),
                                   {"--scan-seconds", "900", "--image-size", "64x48", "--depth-size", "160x120"}))
            << m_device.Log();
    }
    void TearDown() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_device.Pid() > 0)
            m_device.Stop();
    }

    std::string ProgramDir() const
    {
        return m_dir.Sub("program");
    }
    std::string Program() const
    {
        return ProgramDir() + "/VeskOperator";
    }
    std::string ConsoleLog() const
    {
        return ReadTextFile(m_dir.Sub("console.log"));
    }

    void StartConsole()
    {
        std::vector<std::string> vEnv = {
            std::string(kChildVariable) + "=" + std::to_string(getpid()),
            std::string("QT_QPA_PLATFORM=offscreen:configfile=") + VESK_SCREEN_CONFIG,
            "XDG_RUNTIME_DIR=" + m_dir.Sub("run"),
            "XDG_DATA_HOME=" + m_dir.Sub("xdg"),
            "HOME=" + m_dir.Sub("home"),
            "VESK_REGISTRY_FILE=" + m_dir.Sub("registry.conf"),
            "PATH=/usr/bin:/bin",
        };
        if (const char *pszTz = getenv("TZ"))
            vEnv.push_back(std::string("TZ=") + pszTz);
        std::vector<char *> vEnvp;
        for (std::string &s : vEnv)
            vEnvp.push_back(s.data());
        vEnvp.push_back(nullptr);
        std::string strProgram = Program();
        char *argv[] = {strProgram.data(), nullptr};
        const std::string strLog = m_dir.Sub("console.log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, strProgram.c_str(), &actions, nullptr, argv, vEnvp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // True once the console runs the scan: its operator saw the node
    // scanning, and the device has answered the scan thread's status queries.
    bool WaitForRunningScan(int nTimeoutMs)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            if (ConsoleLog().find(kScanningLine) != std::string::npos &&
                CountOf(m_device.Log(), "command API_querystatus2") >= 2)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The wait status, or -1 when the console still runs after nTimeoutMs.
    int WaitExit(int nTimeoutMs)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        do {
            int nStatus = 0;
            if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
                m_pid = -1;
                return nStatus;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return -1;
    }

    // The names of the crash reports (and their unfinished parts) in the start directory.
    std::vector<std::string> CrashFiles() const
    {
        std::vector<std::string> vNames;
        for (const fs::directory_entry &e : fs::directory_iterator(ProgramDir()))
            if (e.path().filename().string().rfind("crash_", 0) == 0)
                vNames.push_back(e.path().filename().string());
        return vNames;
    }

    TempDir m_dir;
    DevsimProcess m_device;
    std::string m_strGuid;
    pid_t m_pid = -1;
};

TEST_P(CrashInTheField, SignalDuringAScan)
{
    const FieldCase &c = GetParam();
    StartConsole();
    ASSERT_GT(m_pid, 0);
    ASSERT_TRUE(WaitForRunningScan(90000)) << ConsoleLog() << "\n" << m_device.Log();

    const time_t tBefore = time(nullptr);
    ASSERT_EQ(kill(m_pid, c.nSignal), 0);
    // A core image of the whole console takes gdb a while on a busy machine.
    const int nStatus = WaitExit(150000);
    const time_t tAfter = time(nullptr);
    ASSERT_NE(nStatus, -1) << "the console did not end\n" << ConsoleLog();
    ASSERT_TRUE(WIFEXITED(nStatus)) << "ended by signal " << WTERMSIG(nStatus) << "\n" << ConsoleLog();
    const std::vector<std::string> vFiles = CrashFiles();

    if (!c.bFatal) {
        EXPECT_EQ(WEXITSTATUS(nStatus), 0) << ConsoleLog();
        EXPECT_TRUE(vFiles.empty()) << vFiles.front();
        EXPECT_NE(m_device.Log().find("command API_stop"), std::string::npos) << m_device.Log();
        // The quit saved the project with the stopped node failed.
        CProject reread(m_dir.Sub("data/project"));
        ASSERT_TRUE(reread.Open(m_strGuid));
        ASSERT_EQ(reread.GetNodeList().size(), 1u);
        EXPECT_EQ(reread.GetNodeList().front().status, NODE_STATUS_FAILED);
        return;
    }

    EXPECT_EQ(WEXITSTATUS(nStatus), 1) << ConsoleLog();
    ASSERT_EQ(vFiles.size(), 1u) << ConsoleLog();
    const time_t tNamed = DumpTime(vFiles[0]);
    ASSERT_NE(tNamed, -1) << vFiles[0];
    EXPECT_GE(tNamed, tBefore - 1) << vFiles[0];
    EXPECT_LE(tNamed, tAfter + 1) << vFiles[0];
    const std::string strDump = ProgramDir() + "/" + vFiles[0];
    EXPECT_EQ(ReadTextFile(strDump).substr(0, 4), "\x7f"
                                                  "ELF");

    // The failing thread first, then every thread: the handler on top of
    // its signal frame, the main thread in the program's start, and the
    // scan thread following the scan.
    const std::string strGdb =
        RunShellCommand("gdb -batch -nx -iex 'set debuginfod enabled off' -c '" + strDump + "' '" + Program() +
                        "' -ex bt -ex 'echo ==all==\\n' -ex 'thread apply all bt' 2>&1")
            .strOutput;
    fs::remove(strDump);
    const size_t nSplit = strGdb.find("==all==");
    ASSERT_NE(nSplit, std::string::npos) << strGdb;
    const std::string strBt = strGdb.substr(0, nSplit);
    const std::string strAll = strGdb.substr(nSplit);
    EXPECT_NE(strBt.find("OnFatalSignal"), std::string::npos) << strGdb;
    EXPECT_NE(strBt.find("<signal handler called>"), std::string::npos) << strGdb;
    EXPECT_NE(strAll.find("CVeskOperatorApp::InitInstance"), std::string::npos) << strGdb;
    EXPECT_NE(strAll.find("CScanSession::PollScan"), std::string::npos) << strGdb;
}

const FieldCase kCases[] = {
    {"segv", SIGSEGV, true},
    {"abrt", SIGABRT, true},
    {"term", SIGTERM, false},
    {"int", SIGINT, false},
};

INSTANTIATE_TEST_SUITE_P(Signals, CrashInTheField, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FieldCase> &info) { return info.param.pszName; });

} // namespace

int main(int argc, char **argv)
{
    if (const char *pszParent = getenv(kChildVariable)) {
        // A test that dies (a time-out) leaves no console behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != static_cast<pid_t>(std::atol(pszParent)))
            return 2;
        // The program's main (vesk_scan/app/main.cpp).
        CVeskOperatorApp app(argc, argv);
        app.InitInstance();
        return app.GetExitCode();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
