// Speed of the project manager's list with 1,000 projects of 300 nodes each,
// against a plain read of the same files' bytes:
// - first fill: a screen made with no summary store, up to its filled first
//   page (every project file read once for the order);
// - warm start fill: the same after a restart, with the store the first one
//   left (one small file read, the project files only looked at);
// - a fill after one project changed (one file read again).
// Runs alternate, best of several.
//
//   bench_project_list [runs (default 5)] [projects (default 1000)]
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "bench_projects.h"
#include "screens/project_mngr.h"
#include "window/app_context.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kNodes = 300;

double Seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Makes the screen as the start does and waits for its filled first page.
void OpenScreen(CProjectMngr &mngr)
{
    mngr.PreSetSize(0, 0, 1920, 1080);
    mngr.Create(nullptr);
    while (mngr.IsListLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

} // namespace

int main(int argc, char **argv)
{
    const int nRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int nProjects = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char szTemplate[] = "/tmp/bench-project-list-XXXXXX";
    if (!mkdtemp(szTemplate))
        return 1;
    const std::string strBase = szTemplate;
    setenv("XDG_DATA_HOME", (strBase + "/xdg").c_str(), 1);
    fs::create_directories(strBase + "/start");
    std::ofstream(strBase + "/start/config.js") << "{}";
    CVeskAppContext app(argc, argv);
    GetConfig().Load(strBase + "/start");
    std::ofstream(GetConfig().GetLocalFilePath()) << "data_dir=" << strBase << "/data\n";
    GetConfig().Reload();
    const std::string strStore = GetConfig().GetWorkDir() + "/project_summaries.js";

    const std::string strRoot = strBase + "/data/project";
    std::fprintf(stderr, "writing %d projects of %d nodes...\n", nProjects, kNodes);
    WriteBenchProjects(strRoot, nProjects, kNodes);
    AllocPanelTable();
    double dPlain = 1e9, dFirst = 1e9, dWarm = 1e9, dChanged = 1e9;
    size_t nBytes = 0;
    for (int r = 0; r < nRuns; ++r) {
        auto t0 = Clock::now();
        nBytes = PlainReadProjects(strRoot);
        dPlain = std::min(dPlain, Seconds(t0));

        fs::remove(strStore);
        {
            CProjectMngr mngr;
            t0 = Clock::now();
            OpenScreen(mngr);
            dFirst = std::min(dFirst, Seconds(t0));
        }
        CProjectMngr mngr;
        t0 = Clock::now();
        OpenScreen(mngr);
        dWarm = std::min(dWarm, Seconds(t0));
        if (mngr.GetSummaryCache().GetParseCount() != 0 || mngr.GetProjectCount() != static_cast<size_t>(nProjects))
            std::fprintf(stderr, "unexpected: warm start parsed %zu files, listed %zu projects\n",
                         mngr.GetSummaryCache().GetParseCount(), mngr.GetProjectCount());

        RewriteBenchProject(strRoot, r % nProjects, kNodes);
        t0 = Clock::now();
        mngr.FillPage(0, nullptr);
        dChanged = std::min(dChanged, Seconds(t0));
        if (mngr.GetSummaryCache().GetParseCount() != 1)
            std::fprintf(stderr, "unexpected: %zu parses after one file changed\n",
                         mngr.GetSummaryCache().GetParseCount());
    }
    std::printf("projects: %d, %.1f MB of project files\n", nProjects, static_cast<double>(nBytes) / 1e6);
    std::printf("plain read of all files:     %8.1f ms\n", dPlain * 1e3);
    std::printf("first fill:                  %8.1f ms\n", dFirst * 1e3);
    std::printf("warm start fill:             %8.1f ms\n", dWarm * 1e3);
    std::printf("fill after one changed:      %8.1f ms  ratio %.3f\n", dChanged * 1e3, dChanged / dPlain);
    std::printf("first fill ratio %.2f\n", dFirst / dPlain);
    std::printf("warm start fill ratio %.2f\n", dWarm / dPlain);
    fs::remove_all(strBase);
    return 0;
}
