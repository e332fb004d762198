// Speed of the project manager's page fill with 1,000 projects of 300 nodes
// each: the first fill (every project file read once for the order) and a
// second fill after one project changed (one file read again, the others
// only looked at), each against a plain read of the same files' bytes.
// Runs alternate, best of several; prints both ratios.
//
//   bench_project_list [runs (default 5)] [projects (default 1000)]
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "screens/project_mngr.h"
#include "window/app_context.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string ProjectText(int i, int nNodes)
{
    std::ostringstream ss;
    char szCtime[32];
    std::snprintf(szCtime, sizeof szCtime, "2026-%02d-%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    ss << "{\"guid\":\"b" << i << "\",\"name\":\"项目" << i << "\",\"creator\":\"system\",\"ctime\":\"" << szCtime
       << "\",\"utime\":\"" << szCtime << "\",\"desp\":\"基准测试用的项目\",\"status\":0,\"upload_status\":" << i % 3
       << ",\"scene_count\":" << 1 + i % 2
       << ",\"sweep_param\":\"-chauto,none -M1 -mhc0,hc60x5,h60 HV6x3\",\"scene_list\":[{\"scene_id\":0,\"name\":"
          "\"场景1\",\"floor\":0}],\"node_list\":[";
    for (int n = 1; n <= nNodes; ++n)
        ss << (n > 1 ? "," : "") << "{\"node_id\":" << n << ",\"pnode_id\":" << n - 1
           << ",\"status\":2,\"type\":0,\"timecost\":95,\"error\":0,\"scene_id\":0,\"room_no\":" << n % 9
           << ",\"x\":" << 100 + n * 7 % 900 << ",\"y\":" << 80 + n * 13 % 600
           << ",\"desp\":\"采集点说明文字\",\"standalone\":0}";
    ss << "],\"mark_list\":[]}\n";
    return ss.str();
}

// Reads every project.js whole, as a plain reference.
size_t PlainRead(const std::string &strRoot)
{
    size_t nBytes = 0;
    for (const auto &entry : fs::directory_iterator(strRoot)) {
        std::ifstream in(entry.path() / "project.js", std::ios::binary);
        std::string strData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        nBytes += strData.size();
    }
    return nBytes;
}

void WriteFileViaRename(const std::string &strPath, const std::string &strText)
{
    std::ofstream(strPath + ".tmp", std::ios::binary) << strText;
    fs::rename(strPath + ".tmp", strPath);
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
    const std::string strLocal = GetConfig().GetLocalFilePath();
    auto UseDataDir = [&](const std::string &strDir) {
        std::ofstream(strLocal) << "data_dir=" << strDir << "\n";
        GetConfig().Reload();
    };

    const std::string strRoot = strBase + "/data/project";
    std::fprintf(stderr, "writing %d projects of 300 nodes...\n", nProjects);
    for (int i = 0; i < nProjects; ++i) {
        fs::create_directories(strRoot + "/b" + std::to_string(i));
        std::ofstream(strRoot + "/b" + std::to_string(i) + "/project.js", std::ios::binary) << ProjectText(i, 300);
    }
    AllocPanelTable();
    double dPlain = 1e9, dFirst = 1e9, dSecond = 1e9;
    size_t nBytes = 0;
    for (int r = 0; r < nRuns; ++r) {
        auto t0 = Clock::now();
        nBytes = PlainRead(strRoot);
        dPlain = std::min(dPlain, Seconds(t0));

        // A new screen made over an empty data directory, then pointed at the projects.
        UseDataDir(strBase + "/empty");
        CProjectMngr mngr;
        mngr.PreSetSize(0, 0, 1920, 1080);
        mngr.Create(nullptr);
        UseDataDir(strBase + "/data");
        t0 = Clock::now();
        mngr.ReloadProjectList();
        mngr.FillPage(0, nullptr);
        dFirst = std::min(dFirst, Seconds(t0));

        const std::string strChanged = strRoot + "/b" + std::to_string(r % nProjects) + "/project.js";
        WriteFileViaRename(strChanged, ProjectText(r % nProjects, 300));
        const size_t nParsesBefore = mngr.GetSummaryCache().GetParseCount();
        t0 = Clock::now();
        mngr.FillPage(0, nullptr);
        dSecond = std::min(dSecond, Seconds(t0));
        if (mngr.GetSummaryCache().GetParseCount() != nParsesBefore + 1)
            std::fprintf(stderr, "unexpected: %zu parses in the second fill\n",
                         mngr.GetSummaryCache().GetParseCount() - nParsesBefore);
    }
    std::printf("projects: %d, %.1f MB of project files\n", nProjects, static_cast<double>(nBytes) / 1e6);
    std::printf("plain read of all files:     %8.1f ms\n", dPlain * 1e3);
    std::printf("first fill of page 0:        %8.1f ms  ratio %.2f\n", dFirst * 1e3, dFirst / dPlain);
    std::printf("second fill, one changed:    %8.1f ms  ratio %.3f\n", dSecond * 1e3, dSecond / dPlain);
    fs::remove_all(strBase);
    return 0;
}
