// Packing of a three-node project of the Canon template at the device's image
// sizes, against plain "7z a -mx=0" of the same folders in the same run; and
// the time of one enfuse run per image position (three 1280 x 1024 exposures).
#include "app/async_exec.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

namespace fs = std::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Blue follows (x + nSeed) % 200, green follows y % 180 and red keeps only the 0..40 noise, each
// scaled by dGain and clamped to 0..255. At x 10, seed 3, noise 20 and gain 1.9, blue is (20 + 13)
// * 1.9 = 62.7, stored as 63. Green at y 170 with noise 39 gives 397.1 and is stored as 255.
cv::Mat Picture(int w, int h, int nSeed, double dGain)
{
    cv::Mat tImage(h, w, CV_8UC3);
    cv::randu(tImage, cv::Scalar(0, 0, 0), cv::Scalar(40, 40, 40));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            cv::Vec3b &c = tImage.at<cv::Vec3b>(y, x);
            c = cv::Vec3b(cv::saturate_cast<uchar>((c[0] + (x + nSeed) % 200) * dGain),
                          cv::saturate_cast<uchar>((c[1] + y % 180) * dGain), cv::saturate_cast<uchar>(c[2] * dGain));
        }
    return tImage;
}

// Each image position names its files by its second and then its first value, so {2, 5} gives
// "/h5_v2_color.jpg". Every position of a node gets the same colour picture and the same flat
// depth of 2500, and color2 only holds positions whose first value is 0.
void WriteNode(CProject &p, int32_t nId)
{
    auto Folder = [&](const char *pszKind) { return NodeDataFolder(p.GetProjectRoot(), p.GetGuid(), pszKind, nId); };
    const cv::Mat tColor = Picture(1280, 1024, nId, 1.0);
    const cv::Mat tDepth(240, 320, CV_16U, cv::Scalar(2500));
    for (const ImagePosition &t : p.GetImagePositions()) {
        std::string strStem = "/h" + std::to_string(t.second) + "_v" + std::to_string(t.first);
        cv::imwrite(Folder("color") + strStem + "_color.jpg", tColor);
        cv::imwrite(Folder("align") + strStem + "_align.jpg", Picture(320, 240, nId, 1.0));
        cv::imwrite(Folder("depth") + strStem + "_depth_0.png", tDepth);
        cv::imwrite(Folder("depth2") + strStem + "_depth.png", tDepth);
        if (t.first == 0)
            cv::imwrite(Folder("color2") + strStem + "_color.jpg", tColor);
    }
}

// Times sixteen store-only 7z runs: one per node and folder kind for nodes 1 to 3, plus one of the
// project file with the base .js and .log files. The target folder is created first because 7z
// writes its archives into it.
double PlainPacking(CProject &p, const std::string &strOut)
{
    fs::create_directories(strOut);
    auto t0 = Clock::now();
    for (int32_t nId = 1; nId <= 3; ++nId)
        for (const char *pszKind : {"align", "depth", "color", "depth2", "color2"})
            ShellRunAndWait("7z", {"a", "-mx=0", strOut + "/" + pszKind + std::to_string(nId) + ".7z",
                                   NodeDataFolder(p.GetProjectRoot(), p.GetGuid(), pszKind, nId)});
    ShellRunAndWait("7z", {"a", "-mx=0", strOut + "/base.7z", p.GetProjectFilePath(),
                           p.GetProjectFolder() + "/input/base/*.js", p.GetProjectFolder() + "/input/base/*.log"});
    return Seconds(t0);
}

// The gains 1.0, 0.45 and 1.9 turn one picture into a normal, a dark and a bright exposure of the
// same scene. Each run overwrites fused.jpg, and the result is the mean of three runs.
double EnfusePerPosition(const std::string &strFolder)
{
    const double vGain[] = {1.0, 0.45, 1.9};
    for (int i = 0; i < 3; ++i)
        cv::imwrite(strFolder + "/e" + std::to_string(i) + ".jpg", Picture(1280, 1024, 3, vGain[i]));
    constexpr int RUNS = 3;
    auto t0 = Clock::now();
    for (int i = 0; i < RUNS; ++i)
        ShellRunAndWait("enfuse", {"--compression=JPEG:95", "--output=" + strFolder + "/fused.jpg",
                                   strFolder + "/e0.jpg", strFolder + "/e1.jpg", strFolder + "/e2.jpg"});
    return Seconds(t0) / RUNS;
}

} // namespace

int main()
{
    TempDir dir;
    CProject p(dir.Sub("project"));
    const char *pszCanon = "-chauto,none -Cxtion3canonex:$2,$0,$1,1@0@0@1@0@0 -D30,0,4850,1 -DXCOM2 -M1 -B -y -d1,1 -A "
                           "-w0.93,0.96,0.93,0.96,0.93,0.96 -f30,1280,1024 -fd30,320,240 -e80,20,180 -P1 -r "
                           "-H24000,300,500,50000 -V4800,80,50,45000 -mhc0,hc60x5,h60 HV6x3";
    // A failed project creation ends the run with status 1 before anything is timed.
    if (!p.CreateNew("bench", "op", "", pszCanon, ""))
        return 1;
    // Three nodes side by side at x 100, 160 and 220. The id that AddNode returns names the node's
    // data folders.
    for (int i = 0; i < 3; ++i) {
        NodeInfo t;
        WriteNode(p, p.AddNode(t, 100 + 60 * i, 100));
    }
    p.Save(false);
    // Alternating runs from scratch; the best of each is compared.
    double dPlain = 1e9, dPack = 1e9;
    bool bOk = true;
    std::vector<std::string> vArchives;
    for (int i = 0; i < 3; ++i) {
        // Removing the plain output and the project's archive folder makes every round start from
        // nothing, so neither side reuses an earlier round's archives.
        fs::remove_all(dir.Sub("plain"));
        fs::remove_all(ArchiveFolder(p.GetProjectRoot(), p.GetGuid()));
        dPlain = std::min(dPlain, PlainPacking(p, dir.Sub("plain")));
        vArchives.clear();
        auto t0 = Clock::now();
        // CompressData stands before the && so that it runs in every round even after a failure,
        // while bOk stays false once any round fails.
        bOk = p.CompressData(-1, vArchives, nullptr, nullptr) && bOk;
        dPack = std::min(dPack, Seconds(t0));
    }
    // The archive count comes from the last scratch round, before the next call reuses vArchives.
    const size_t nArchives = vArchives.size();
    auto t0 = Clock::now();
    // This fourth call leaves the archives in place, so it times a run over unchanged input. Its
    // result is not checked.
    p.CompressData(-1, vArchives, nullptr, nullptr);
    const double dReuse = Seconds(t0);
    printf("CompressData, 3 nodes (%s, %zu archives): %.2f s; plain 7z a -mx=0 of the same folders: %.2f s; "
           "ratio %.2f (goal: at most 1.2)\n",
           bOk ? "ok" : "FAILED", nArchives, dPack, dPlain, dPack / dPlain);
    printf("second run with unchanged input: %.2f s (%.2f of the first)\n", dReuse, dReuse / dPack);
    printf("enfuse, one position of three 1280 x 1024 exposures: %.2f s\n", EnfusePerPosition(dir.Path()));
    // The exit status follows only bOk: the 1.2 goal is printed but not enforced.
    return bOk ? 0 : 1;
}
