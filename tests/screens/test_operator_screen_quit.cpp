// The quit of the main screen, run in a child process: with the worker
// thread still inside a layout build past the wait limit the project is
// saved and the process ends at once with exit code 0 instead of freeing what
// the busy thread still uses; with idle threads the screen returns as usual.
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "device/session_messages.h"
#include "project/project.h"
#include "screen_test_util.h"
#include "screens/vesk_operator_dlg.h"
#include "temp_dir.h"
#include "window_test_util.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr const char *kRootVariable = "VESK_QUIT_TEST_ROOT";

// The projection tool of the start folder: marks that it runs, then stays
// silent while the process that started it lives (10 s at most).
constexpr const char *kBusyTool = "#!/bin/sh\n"
                                  ": > \"$(dirname \"$0\")/started\"\n"
                                  "i=0\n"
                                  "while [ $i -lt 100 ] && kill -0 $PPID 2>/dev/null; do sleep 0.1; i=$((i+1)); done\n";

void WriteStartFolder(const std::string &strStart)
{
    ASSERT_TRUE(WriteTextFile(strStart + "/config.js", "{\"enable_layout_disp\":\"enabled\"}"));
    const std::string strTool = strStart + "/projection/vesk_increment";
    ASSERT_TRUE(WriteTextFile(strTool, kBusyTool));
    fs::permissions(strTool, fs::perms::owner_all);
}

// In the child: a project with one node, its layout build running when the
// quit comes if bBusyWorker. project.js is removed first, so only the quit
// can write it. A screen that returns ends the child with code 3.
void QuitMainScreen(const std::string &strRoot, bool bBusyWorker)
{
    setenv("XDG_DATA_HOME", (strRoot + "/xdg").c_str(), 1);
    GetConfig().Load(strRoot + "/start");
    auto project = std::make_unique<CProject>(strRoot + "/project");
    if (!project->CreateNew("model", "tester", "", "", "")) {
        fprintf(stderr, "no project\n");
        return;
    }
    NodeInfo tNode;
    project->SetCurrentNodeId(project->AddNode(tNode, 100, 100));
    const std::string strProjectFile = project->GetProjectFilePath();
    {
        CVeskOperatorDlg dlg;
        dlg.SetProject(std::move(project));
        RunMainScreen(dlg, [&] {
            if (bBusyWorker) {
                dlg.WorkerQueue().PostThreadMessage(MSG_BUILD_LAYOUT_FILE);
                if (!WaitUntil([&] { return fs::exists(strRoot + "/start/projection/started"); }, 10000))
                    fprintf(stderr, "the projection tool never started\n");
            }
            fs::remove(strProjectFile);
            dlg.SendMessage(VESKMSG_QUIT);
        });
    }
    fprintf(stderr, "the main screen returned\n");
    fflush(nullptr);
    _exit(3);
}

struct QuitCase {
    bool bBusyWorker;
    int nExitCode;
    const char *pszTrace;
};

TEST(OperatorScreenQuit, BusyWorkerEndsTheProcessAfterSavingIdleThreadsLetTheScreenReturn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start: it takes the folder its
    // parent made from the environment instead of making one of its own.
    std::optional<TempDir> dir;
    if (getenv(kRootVariable) == nullptr) {
        dir.emplace();
        setenv(kRootVariable, dir->Path().c_str(), 1);
    }
    const std::string strBase = getenv(kRootVariable);
    const QuitCase cases[] = {
        {true, 0, "threads still running at quit, ending the process"},
        {false, 3, "Quit app(.|\n)*the main screen returned"},
    };
    for (const QuitCase &c : cases) {
        SCOPED_TRACE(c.bBusyWorker ? "busy worker" : "idle threads");
        const std::string strRoot = strBase + (c.bBusyWorker ? "/busy" : "/idle");
        if (dir)
            WriteStartFolder(strRoot + "/start");
        EXPECT_EXIT(QuitMainScreen(strRoot, c.bBusyWorker), testing::ExitedWithCode(c.nExitCode), c.pszTrace);

        EXPECT_EQ(fs::exists(strRoot + "/start/projection/started"), c.bBusyWorker);
        std::vector<fs::path> vFolders;
        std::error_code ec;
        for (const fs::directory_entry &e : fs::directory_iterator(strRoot + "/project", ec))
            vFolders.push_back(e.path());
        ASSERT_EQ(vFolders.size(), 1u);
        CProject reread(strRoot + "/project");
        ASSERT_TRUE(reread.Open(vFolders[0].filename().string()));
        EXPECT_EQ(reread.CountNodesInScene(reread.GetCurrentSceneId()), 1);
    }
    unsetenv(kRootVariable);
}

} // namespace
