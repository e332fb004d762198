// Speed of opening a scene on the main screen: message 0x432 for a project
// of 500 nodes and 100 marks (project file, scene map and top view read, plan
// rebuilt) up to the repainted plan, against painting the same plan once.
// Runs alternate, best of several; prints the ratio. Files opened during one
// load are counted by path: the program fails when any is opened twice.
//
//   bench_main_screen_load [runs (default 7)]
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "device/session_messages.h"
#include "layout/layout.h"
#include "project/project.h"
#include "screens/vesk_operator_dlg.h"
#include "window/app_context.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// Opens of files below the counted folder, by path, while counting is on.
namespace
{
// Turned on only around each timed load, so opens made while building the project or while
// painting the reference are not counted.
std::atomic<bool> g_bCounting{false};
std::mutex g_countMutex;
// Maps each path to its number of opens. It is guarded by g_countMutex because the hooks can run
// on any thread.
std::map<std::string, int> g_mapOpens;
// Only paths that begin with this prefix are counted. It is set once to the project root before
// the runs start.
std::string g_strCountedFolder;

// Checks the flag before taking the lock, so uncounted opens never lock. rfind(prefix, 0) == 0 is
// a starts-with test: with a root of /t/data/project, /t/data/project/a/project.js counts and
// /t/start/config.js does not.
void CountOpen(const char *pszPath)
{
    if (!g_bCounting || pszPath == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_countMutex);
    if (std::string(pszPath).rfind(g_strCountedFolder, 0) == 0)
        ++g_mapOpens[pszPath];
}

// Looks up the next definition of the symbol after this program's own, normally the C library's.
// Each hook can then count the call and pass it on.
template <class Fn> Fn Next(const char *pszName)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, pszName));
}
} // namespace

extern "C" {
// Replaces the C library's open for the whole process. A mode argument is present only when
// O_CREAT is set, so it is read from the varargs only then and is passed on as 0 otherwise.
int open(const char *pszPath, int nFlags, ...)
{
    va_list args;
    va_start(args, nFlags);
    mode_t nMode = (nFlags & O_CREAT) ? va_arg(args, mode_t) : 0;
    va_end(args);
    CountOpen(pszPath);
    // The real function is resolved once, on the first call, through a function-local static.
    static auto fn = Next<int (*)(const char *, int, ...)>("open");
    return fn(pszPath, nFlags, nMode);
}
int open64(const char *pszPath, int nFlags, ...)
{
    va_list args;
    va_start(args, nFlags);
    mode_t nMode = (nFlags & O_CREAT) ? va_arg(args, mode_t) : 0;
    va_end(args);
    CountOpen(pszPath);
    static auto fn = Next<int (*)(const char *, int, ...)>("open64");
    return fn(pszPath, nFlags, nMode);
}
// The path is counted as given, so a relative path opened against a directory descriptor counts
// only if its text itself begins with the counted folder.
int openat(int fd, const char *pszPath, int nFlags, ...)
{
    va_list args;
    va_start(args, nFlags);
    mode_t nMode = (nFlags & O_CREAT) ? va_arg(args, mode_t) : 0;
    va_end(args);
    CountOpen(pszPath);
    static auto fn = Next<int (*)(int, const char *, int, ...)>("openat");
    return fn(fd, pszPath, nFlags, nMode);
}
int openat64(int fd, const char *pszPath, int nFlags, ...)
{
    va_list args;
    va_start(args, nFlags);
    mode_t nMode = (nFlags & O_CREAT) ? va_arg(args, mode_t) : 0;
    va_end(args);
    CountOpen(pszPath);
    static auto fn = Next<int (*)(int, const char *, int, ...)>("openat64");
    return fn(fd, pszPath, nFlags, nMode);
}
// Stdio opens are hooked as well, because fopen inside the C library need not pass through the
// hooked open symbol.
FILE *fopen(const char *pszPath, const char *pszMode)
{
    CountOpen(pszPath);
    static auto fn = Next<FILE *(*)(const char *, const char *)>("fopen");
    return fn(pszPath, pszMode);
}
FILE *fopen64(const char *pszPath, const char *pszMode)
{
    CountOpen(pszPath);
    static auto fn = Next<FILE *(*)(const char *, const char *)>("fopen64");
    return fn(pszPath, pszMode);
}
}

namespace
{

using Clock = std::chrono::steady_clock;

// Seconds elapsed since t0, as a double.
double Seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

constexpr int kNodes = 500;
constexpr int kMarks = 100;
constexpr int kPlanWidth = 1396, kPlanHeight = 776; // control 3 on a 1920 x 1080 screen

// The project on disk with its scene's projection files, as after a survey.
std::string MakeProject(const std::string &strRoot)
{
    // An empty return means CreateNew failed, and main stops with "no project".
    CProject project(strRoot);
    if (!project.CreateNew("bench", "system", "500 nodes", "-chauto,none -M1 -mhc0,hc60x5,h60 HV6x3", ""))
        return "";
    std::string strMap;
    // Node n sits at (60 + n*37 % 1280, 40 + n*53 % 700), and every seventh node is marked failed.
    // Its map.txt line holds the id and coordinates centred on 640 and 350 and scaled by 0.05.
    // Node 1 gives (37 - 640) * 0.05 = -30.15 and -(53 - 350) * 0.05 = 14.85.
    for (int n = 1; n <= kNodes; ++n) {
        NodeInfo tNode;
        int32_t nId = project.AddNode(tNode, 60 + n * 37 % 1280, 40 + n * 53 % 700);
        project.SetNodeStatus(nId, n % 7 == 0 ? NODE_STATUS_FAILED : NODE_STATUS_DONE);
        char szLine[96];
        snprintf(szLine, sizeof(szLine), "%d a b %.2f %.2f %d c\n", nId, (n * 37 % 1280 - 640) * 0.05,
                 -(n * 53 % 700 - 350) * 0.05, n % 360);
        strMap += szLine;
    }
    // Every mark is placed in scene 0, the scene the load opens.
    for (int m = 0; m < kMarks; ++m) {
        MarkInfo tMark{0, 0, 1 + m % 3, 40 + m * 13 % 1200, 40 + m * 7 % 700, 100 + m * 13 % 1200, 40 + m * 7 % 700, 8};
        project.AddMark(tMark);
    }
    project.Save(false);
    const std::string strScene = project.GetProjectFolder() + "/output/scene_00";
    fs::create_directories(strScene);
    FILE *f = ::fopen((strScene + "/map.txt").c_str(), "w");
    fputs(strMap.c_str(), f);
    fclose(f);
    f = ::fopen((strScene + "/out_thumb_info.txt").c_str(), "w");
    fputs("0.05\n", f);
    fclose(f);
    // The top view has the plan's own size, with a dark horizontal line at rows 100, 250, 400 and
    // 550 on a light fill.
    QImage top(kPlanWidth, kPlanHeight, QImage::Format_RGB32);
    top.fill(0xF0E8D8);
    for (int y = 100; y < 700; y += 150)
        for (int x = 0; x < kPlanWidth; ++x)
            top.setPixel(x, y, 0x303030);
    top.save(QString::fromStdString(strScene + "/out_thumb.png"));
    return project.GetGuid();
}

} // namespace

int main(int argc, char **argv)
{
    // The run count comes from the first argument and is raised to at least 1. atoi gives 0 for
    // text that is not a number, so that case also becomes 1.
    const int nRuns = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    // The final 0 keeps any platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CVeskAppContext app(argc, argv);
    char szTemplate[] = "/tmp/vesk-bench-load-XXXXXX";
    const std::string strBase = mkdtemp(szTemplate);
    // Points the data home into the temporary folder. The LOCAL file written below places the data
    // folder under the base, and the start config turns the layout display on.
    setenv("XDG_DATA_HOME", (strBase + "/xdg").c_str(), 1);
    fs::create_directories(strBase + "/xdg/ns");
    fs::create_directories(strBase + "/start");
    {
        FILE *f = ::fopen((strBase + "/xdg/ns/LOCAL").c_str(), "w");
        fprintf(f, "data_dir=%s/data\n", strBase.c_str());
        fclose(f);
        f = ::fopen((strBase + "/start/config.js").c_str(), "w");
        fputs("{\"enable_layout_disp\":\"enabled\"}", f);
        fclose(f);
    }
    GetConfig().Load(strBase + "/start");
    const std::string strGuid = MakeProject(GetConfig().GetProjectRoot());
    if (strGuid.empty()) {
        fprintf(stderr, "no project\n");
        return 1;
    }
    // Set once the project exists. Counting itself stays off until the first timed load.
    g_strCountedFolder = GetConfig().GetProjectRoot();

    double fBestLoad = 1e9, fBestPaint = 1e9;
    int nMaxOpens = 0;
    size_t nFilesOpened = 0;
    std::string strTwice;
    int nItems = 0, nExit = 0;
    CWnd frame;
    frame.CreateWnd(nullptr, CRect(0, 0, 0, 0), 0, WS_OVERLAPPEDWINDOW);
    AllocPanelTable();
    {
        CVeskOperatorDlg dlg;
        dlg.PreSetMainScreenSize();
        // The runs are queued to start once the dialog's modal loop is running. They end by
        // sending the quit message to the dialog.
        QTimer::singleShot(0, [&] {
            CVeskLayout *pPlan = dlg.GetLayout();
            QWidget *pWidget = pPlan->GetWidget();
            for (int i = 0; i < nRuns; ++i) {
                // The whole open: the project object goes first, so its file is read again.
                dlg.SetProject(nullptr);
                {
                    std::lock_guard<std::mutex> lock(g_countMutex);
                    g_mapOpens.clear();
                }
                g_bCounting = true;
                Clock::time_point t0 = Clock::now();
                // The GUID's characters are passed as the WPARAM. strGuid lives until main
                // returns, so the pointer outlives every call.
                dlg.SendMessage(VESKMSG_LOAD_PROJECT, reinterpret_cast<WPARAM>(strGuid.c_str()), 0);
                // Grabbing the widget makes it paint, so the timed span runs from the message to a
                // painted plan.
                QImage shown = pWidget->grab().toImage();
                // The fastest run is kept, not the median.
                fBestLoad = std::min(fBestLoad, Seconds(t0));
                g_bCounting = false;
                nItems = pPlan->GetItemCount();
                // nFilesOpened reflects the last run only. nMaxOpens and strTwice keep the highest
                // count seen in any run, together with its path.
                nFilesOpened = g_mapOpens.size();
                for (const auto &[strPath, nCount] : g_mapOpens) {
                    if (nCount > nMaxOpens) {
                        nMaxOpens = nCount;
                        strTwice = strPath;
                    }
                }
                // The reference: painting the same plan once.
                pPlan->Invalidate();
                t0 = Clock::now();
                // The reference repaints the plan that is already loaded, with no project or file
                // work in the timed span.
                QImage painted = pWidget->grab().toImage();
                fBestPaint = std::min(fBestPaint, Seconds(t0));
            }
            dlg.SendMessage(VESKMSG_QUIT);
        });
        dlg.DoModal();
    }
    printf("plan of %d nodes (%d marks stored): load to a painted plan %.2f ms, one paint %.2f ms, ratio %.1f\n",
           nItems, kMarks, fBestLoad * 1000, fBestPaint * 1000, fBestLoad / fBestPaint);
    printf("files opened during a load: %zu; most opens of one file: %d%s%s\n", nFilesOpened, nMaxOpens,
           nMaxOpens > 1 ? " - " : "", nMaxOpens > 1 ? strTwice.c_str() : "");
    // Fails when the plan does not show exactly 500 items, when any counted file was opened more
    // than once in a run, or when no file was counted at all.
    if (nItems != kNodes || nMaxOpens > 1 || nFilesOpened == 0)
        nExit = 1;
    fs::remove_all(strBase);
    return nExit;
}
