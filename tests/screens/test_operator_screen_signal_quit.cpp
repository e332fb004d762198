// The quit of the real main screen, each run in a child process: SIGTERM and
// SIGINT stop a running scan without asking, save the project and end with
// exit code 0 and no crash report; a worker thread that sends node event 8
// while the quit waits for it is let through, and the screen returns as usual.
#include "app/config.h"
#include "app/crash_handler.h"
#include "app/operator_app_panels.h"
#include "app/quit_signals.h"
#include "controls/message_box_answer.h"
#include "device/session_messages.h"
#include "project/project.h"
#include "screens/vesk_operator_dlg.h"
#include "temp_dir.h"
#include "window_test_util.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr const char *kRootVariable = "VESK_SIGNAL_QUIT_TEST_ROOT";

// A projection tool that marks its start and ends soon after the file
// "release" appears beside it (10 s at most).
constexpr const char *kReleasedTool =
    "#!/bin/sh\n"
    "d=\"$(dirname \"$0\")\"\n"
    ": > \"$d/started\"\n"
    "i=0\n"
    "while [ $i -lt 100 ] && [ ! -e \"$d/release\" ]; do sleep 0.1; i=$((i+1)); done\n";

// The folder the parent made, or a new one: the child runs the test again
// from its start and takes the folder from the environment.
class SharedRoot
{
public:
    SharedRoot()
    {
        if (getenv(kRootVariable) == nullptr) {
            m_dir.emplace();
            setenv(kRootVariable, m_dir->Path().c_str(), 1);
        }
        m_strPath = getenv(kRootVariable);
    }
    ~SharedRoot()
    {
        if (m_dir)
            unsetenv(kRootVariable);
    }
    bool IsParent() const { return m_dir.has_value(); }
    const std::string &Path() const { return m_strPath; }

private:
    std::optional<TempDir> m_dir;
    std::string m_strPath;
};

void WriteStartFolder(const std::string &strStart)
{
    ASSERT_TRUE(WriteTextFile(strStart + "/config.js", "{\"enable_layout_disp\":\"enabled\"}"));
    const std::string strTool = strStart + "/projection/vesk_increment";
    ASSERT_TRUE(WriteTextFile(strTool, kReleasedTool));
    fs::permissions(strTool, fs::perms::owner_all);
}

// The child's set-up: the start folder as the current directory, the
// handlers as the program installs them, and a project with one node.
std::unique_ptr<CProject> PrepareChild(const std::string &strRoot)
{
    alarm(60); // a quit that never comes ends the child by SIGALRM
    setenv("XDG_DATA_HOME", (strRoot + "/xdg").c_str(), 1);
    if (chdir((strRoot + "/start").c_str()) != 0)
        return nullptr;
    InstallCrashHandlers();
    InstallQuitSignals(&CVeskOperatorDlg::PostQuitWithoutQuestions);
    GetConfig().Load(strRoot + "/start");
    auto project = std::make_unique<CProject>(strRoot + "/project");
    if (!project->CreateNew("model", "tester", "", "", ""))
        return nullptr;
    NodeInfo tNode;
    project->SetCurrentNodeId(project->AddNode(tNode, 100, 100));
    return project;
}

// Runs the main screen modally as the start-up does; a screen that returns
// ends the child with code 3.
[[noreturn]] void RunMainScreen(std::unique_ptr<CProject> project,
                                const std::function<void(CVeskOperatorDlg &)> &during)
{
    {
        CWnd frame;
        frame.CreateWnd(nullptr, CRect(0, 0, 0, 0), 0, WS_OVERLAPPEDWINDOW);
        AllocPanelTable();
        CVeskOperatorDlg dlg(&frame);
        dlg.SetProject(std::move(project));
        dlg.PreSetMainScreenSize();
        RunSoon([&] { during(dlg); });
        dlg.DoModal();
    }
    fprintf(stderr, "the main screen returned\n");
    fflush(nullptr);
    _exit(3);
}

// A scan is running (as far as the screen knows) when the signal comes. A
// question would be answered Cancel, which keeps the program running. With
// bAskFirst the operator's quit has put the question up when the signal
// comes: the signal's quit takes it down.
void SignalDuringScan(const std::string &strRoot, int nSignal, bool bAskFirst)
{
    std::unique_ptr<CProject> project = PrepareChild(strRoot);
    if (!project)
        _exit(2);
    const int32_t nNode = project->GetCurrentNodeId();
    project->SetNodeStatus(nNode, NODE_STATUS_ON_SCANNING);
    project->SetActivity(PROJECT_ACTIVITY_SCANNING);
    const std::string strProjectFile = project->GetProjectFilePath();
    RunMainScreen(std::move(project), [&](CVeskOperatorDlg &dlg) {
        fs::remove(strProjectFile);
        if (!bAskFirst) {
            VeskMessageBox_SetNextAnswer(IDCANCEL);
            kill(getpid(), nSignal);
            return;
        }
        RunSoon([nSignal] { kill(getpid(), nSignal); }, 300); // runs inside the question's modal loop
        dlg.PostMessage(VESKMSG_QUIT);
    });
}

// The worker builds the node's layout; its tool ends just as the quit
// starts waiting, and the worker then sends node event 8 to the screen.
void QuitWhileWorkerSends(const std::string &strRoot)
{
    std::unique_ptr<CProject> project = PrepareChild(strRoot);
    if (!project)
        _exit(2);
    const std::string strTool = strRoot + "/start/projection/";
    RunMainScreen(std::move(project), [&](CVeskOperatorDlg &dlg) {
        dlg.WorkerQueue().PostThreadMessage(MSG_BUILD_LAYOUT_FILE);
        if (!WaitUntil([&] { return fs::exists(strTool + "started"); }, 10000))
            fprintf(stderr, "the projection tool never started\n");
        WriteTextFile(strTool + "release", "");
        dlg.SendMessage(VESKMSG_QUIT);
    });
}

// The project as the quit saved it; null when there is none.
std::unique_ptr<CProject> ReadBack(const std::string &strRoot)
{
    std::vector<fs::path> vFolders;
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(strRoot + "/project", ec))
        vFolders.push_back(e.path());
    auto reread = std::make_unique<CProject>(strRoot + "/project");
    if (vFolders.size() != 1 || !reread->Open(vFolders[0].filename().string()))
        return nullptr;
    return reread;
}

bool HasCrashReport(const std::string &strDir)
{
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(strDir, ec))
        if (e.path().filename().string().rfind("crash_", 0) == 0)
            return true;
    return false;
}

TEST(OperatorScreenSignalQuit, TermAndIntStopTheScanSaveAndEndWithoutQuestionsOrReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SharedRoot root;
    struct SignalCase {
        const char *pszName;
        int nSignal;
        bool bAskFirst;
    };
    const SignalCase cases[] = {
        {"term", SIGTERM, false},
        {"int", SIGINT, false},
        {"term-during-question", SIGTERM, true},
    };
    for (const SignalCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string strRoot = root.Path() + "/" + c.pszName;
        if (root.IsParent())
            WriteStartFolder(strRoot + "/start");
        EXPECT_EXIT(SignalDuringScan(strRoot, c.nSignal, c.bAskFirst), testing::ExitedWithCode(3),
                    "quit without questions(.|\n)*Quit app(.|\n)*the main screen returned");
        std::unique_ptr<CProject> reread = ReadBack(strRoot);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->GetNodeStatus(1), NODE_STATUS_FAILED); // the first node
        EXPECT_FALSE(HasCrashReport(strRoot + "/start"));
    }
}

TEST(OperatorScreenSignalQuit, WorkerSendingNodeEventWhileQuitWaitsLetsTheScreenReturn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SharedRoot root;
    const std::string strRoot = root.Path() + "/send";
    if (root.IsParent())
        WriteStartFolder(strRoot + "/start");
    EXPECT_EXIT(QuitWhileWorkerSends(strRoot), testing::ExitedWithCode(3), "Quit app(.|\n)*the main screen returned");
    EXPECT_TRUE(fs::exists(strRoot + "/start/projection/release"));
    std::unique_ptr<CProject> reread = ReadBack(strRoot);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->CountNodesInScene(reread->GetCurrentSceneId()), 1);
}

} // namespace
