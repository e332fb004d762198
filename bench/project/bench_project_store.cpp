// Save and load of a large project (2,000 nodes, 20 scenes, 500 marks) and the
// summary reader over 1,000 project folders, each against a reference run in
// the same process: a plain unsynchronised write of the same bytes, a bare
// parse of the same text, a plain read of the same files. Prints times, ratios
// and the peak memory after each phase.
#include "project/json_file.h"
#include "project/project.h"
#include "project/project_file.h"
#include "project/project_paths.h"
#include "project/sweep_plan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;

// Runs f nRuns times and returns the middle of the sorted wall times in milliseconds. With 15 runs
// that is index 7, the eighth fastest, so a few slow outliers do not move the result. nRuns must
// be at least 1, because the middle element is read without a check.
template <typename F> double MedianMs(int nRuns, F f)
{
    std::vector<double> v;
    for (int i = 0; i < nRuns; ++i) {
        auto t = Clock::now();
        f();
        v.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ru_maxrss is the process's high-water mark, so it never falls between phases. Each report shows
// the largest resident size reached so far, which Linux gives in kilobytes.
long PeakMemoryKb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// The console's own traces (" Write js:", "KEY : ") would swamp the report.
class CQuietStdout
{
public:
    // Flushes first so text already buffered still reaches the real stdout. It then keeps a
    // duplicate of descriptor 1 and points descriptor 1 at /dev/null for the object's lifetime.
    CQuietStdout()
    {
        fflush(stdout);
        m_fd = dup(STDOUT_FILENO);
        FILE *pNull = fopen("/dev/null", "w");
        dup2(fileno(pNull), STDOUT_FILENO);
        fclose(pNull);
    }
    // Flushes what was written while silenced into /dev/null before descriptor 1 is restored from
    // the saved copy, so none of it appears in the report.
    ~CQuietStdout()
    {
        fflush(stdout);
        dup2(m_fd, STDOUT_FILENO);
        close(m_fd);
    }

private:
    int m_fd = -1;
};

std::string ReadAll(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The ratio is the measured time over the reference time; a zero reference prints 0 instead of
// dividing by zero.
void Report(const char *pszWhat, double dMs, double dReferenceMs)
{
    printf("%-44s %9.2f ms   reference %8.2f ms   ratio %6.2f   peak memory %ld KiB\n", pszWhat, dMs, dReferenceMs,
           dReferenceMs > 0 ? dMs / dReferenceMs : 0.0, PeakMemoryKb());
}

// Adds nScenes - 1 scenes, since the loop counts from 1. Nodes go round the scenes by i % nScenes:
// node 45 with 20 scenes lands in scene 5 at (1665, 1095). Each node is added and then written
// again through SetNode by t.node_id, with a done status and a time cost of 95.
void FillProject(CProject &tProject, int nScenes, int nNodes, int nMarks)
{
    for (int i = 1; i < nScenes; ++i)
        tProject.AddScene(SceneInfo{});
    for (int i = 0; i < nNodes; ++i) {
        tProject.SetCurrentSceneId(i % nScenes);
        NodeInfo t;
        snprintf(t.desp, sizeof(t.desp), "采集点 %d", i);
        tProject.AddNode(t, (i * 37) % 4000, (i * 91) % 3000);
        t.status = NODE_STATUS_DONE;
        t.timecost = 95;
        tProject.SetNode(t.node_id, t);
    }
    // Marks spread over the scenes by i % nScenes, and the third field cycles through 1, 2, 3.
    // Mark 7 with 20 scenes sits in scene 7 with 1 + 7 % 3 = 2.
    for (int i = 0; i < nMarks; ++i) {
        MarkInfo t{0, i % nScenes, 1 + i % 3, i, i + 1, i + 100, i + 50, 40.0f};
        tProject.AddMark(t);
    }
}

// Save time is set against a plain write of the same bytes, and serialising alone is shown against
// that write too. Open time is set against a bare parse of the same text.
void BenchSaveAndLoad(const std::string &strRoot)
{
    std::string strGuid;
    double dSave = 0, dSerialise = 0, dWrite = 0, dOpen = 0, dParse = 0;
    {
        CQuietStdout quiet;
        CProject tProject(strRoot);
        tProject.CreateNew("bench", "op", "", SweepParamTemplates()[1].strParam, "");
        FillProject(tProject, 20, 2000, 500);
        strGuid = tProject.GetGuid();
        dSave = MedianMs(15, [&] { tProject.Save(false); });
        tProject.SetClosed(true);
        ProjectContent tContent;
        // The content is read back from the saved file, so the serialisation timing works on what
        // was stored rather than on the live project object.
        LoadProjectFile(tProject.GetProjectFilePath(), tContent);
        dSerialise = MedianMs(15, [&] { CompactJsonText(ProjectToJson(tContent)); });
    }
    // The path is rebuilt from the root and the GUID after the project object is gone. Every
    // reference run below uses this file's bytes.
    const std::string strPath = ProjectFilePath(strRoot, strGuid);
    const std::string strText = ReadAll(strPath);
    // Each reference write truncates and rewrites plain.js in the same folder.
    dWrite = MedianMs(15, [&] {
        std::ofstream out(strRoot + "/plain.js", std::ios::binary | std::ios::trunc);
        out << strText;
    });
    Report("save 2000 nodes / 20 scenes / 500 marks", dSave, dWrite);
    printf("  (project.js is %zu bytes; the save flushes it to disk, the reference does not)\n", strText.size());
    Report("  of which records to compact text", dSerialise, dWrite);
    {
        CQuietStdout quiet;
        // A new project object is made for each run, so every open starts from an object with
        // nothing loaded.
        dOpen = MedianMs(15, [&] {
            CProject tProject(strRoot);
            tProject.Open(strGuid);
        });
    }
    dParse = MedianMs(15, [&] {
        Json::Value js;
        ParseJsonText(strText, js);
    });
    Report("open (full load and parse)", dOpen, dParse);
}

// One 150-node sample project is saved once, and its bytes are copied into 1,000 numbered folders.
// The summary reader and the plain read therefore see identical files.
void BenchSummaries(const std::string &strRoot)
{
    std::string strSample;
    {
        CQuietStdout quiet;
        CProject tProject(strRoot + "/sample");
        tProject.CreateNew("样板间", "op", "一楼", SweepParamTemplates()[1].strParam, "");
        FillProject(tProject, 3, 150, 30);
        tProject.Save(false);
        tProject.SetClosed(true);
        strSample = ReadAll(tProject.GetProjectFilePath());
    }
    std::vector<std::string> vFiles;
    for (int i = 0; i < 1000; ++i) {
        std::string strFolder = strRoot + "/project/" + std::to_string(100000 + i);
        fs::create_directories(strFolder);
        vFiles.push_back(strFolder + "/project.js");
        std::ofstream(vFiles.back(), std::ios::binary) << strSample;
    }
    // Each of the five timed passes covers all 1,000 files, and the median pass is kept. The
    // reference reads the same files whole without parsing them.
    double dSummary = MedianMs(5, [&] {
        for (const std::string &strFile : vFiles) {
            ProjectInfo t;
            ReadProjectSummary(strFile, t);
        }
    });
    double dRead = MedianMs(5, [&] {
        for (const std::string &strFile : vFiles)
            ReadAll(strFile);
    });
    Report("ReadProjectSummary x 1000 (150-node files)", dSummary, dRead);
    printf("  (each project.js is %zu bytes)\n", strSample.size());
}

} // namespace

// Works inside a new temporary folder and removes it at the end; any error from the removal is
// swallowed through ec.
int main()
{
    std::string strTemplate = (fs::temp_directory_path() / "vesk-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the template's own writable buffer is
    // passed.
    if (mkdtemp(strTemplate.data()) == nullptr)
        return 1;
    const std::string strDir = strTemplate;
    // The id counter "id.tmp" lies in the current directory.
    if (chdir(strDir.c_str()) != 0)
        return 1;
    BenchSaveAndLoad(strDir + "/data/project");
    BenchSummaries(strDir + "/list");
    std::error_code ec;
    fs::remove_all(strDir, ec);
    return 0;
}
