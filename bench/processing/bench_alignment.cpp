// vesk_increment over a walk of up to 40 nodes through the simulator's house:
// the time per node as the scene grows, and the position and rotation error of
// every node against the poses the depth images were rendered from, when it
// is placed and again in the last run's map (the tool lays the whole scene
// out again each run). The depth can carry the simulator's sensor noise,
// stray returns, furniture and mirror. Seconds are the tool's wall time and
// its processor time (which other work on the machine does not inflate).
// Usage: bench_alignment [nodes (default 20)] [--depth-noise S] [--depth-outliers F]
//                        [--clutter N] [--mirror ROOM-SIDE] [--seed N]
#include "sim_scene.h"
#include "temp_dir.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace
{

constexpr double PI = 3.14159265358979323846;

struct MapPose {
    double x = 0, y = 0, dDeg = 0; // metres, degrees
};

std::map<int, MapPose> ReadMap(const std::string &strPath)
{
    std::map<int, MapPose> mapPoses;
    std::ifstream in(strPath);
    std::string strLine;
    while (std::getline(in, strLine)) {
        std::istringstream ss(strLine);
        int nId = 0;
        std::string a, b, c;
        MapPose p;
        if (ss >> nId >> a >> b >> p.x >> p.y >> p.dDeg >> c)
            mapPoses[nId] = {p.x / 1000, p.y / 1000, p.dDeg};
    }
    return mapPoses;
}

double AngleDiff(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

double ChildrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Error of node n of the map against the walk, both relative to node 1: cm and degrees.
std::pair<double, double> NodeError(const std::vector<NodePose> &vPath, std::map<int, MapPose> &mapPoses, int n)
{
    const NodePose &t1 = vPath[0], &tn = vPath[n];
    double a = -t1.dYawDeg * PI / 180, dx = tn.x - t1.x, dy = tn.y - t1.y;
    double tx = std::cos(a) * dx - std::sin(a) * dy, ty = std::sin(a) * dx + std::cos(a) * dy;
    const MapPose &e1 = mapPoses[1], &en = mapPoses[n + 1];
    return {std::hypot(en.x - e1.x - tx, en.y - e1.y - ty) * 100,
            std::fabs(AngleDiff(en.dDeg - e1.dDeg, tn.dYawDeg - t1.dYawDeg))};
}

bool ParseArgs(int argc, char **argv, int &nNodes, DepthEffects &e)
{
    for (int i = 1; i < argc; ++i) {
        std::string strArg = argv[i];
        if (strArg.rfind("--", 0) != 0) {
            nNodes = std::atoi(argv[i]);
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char *psz = argv[++i];
        if (strArg == "--depth-noise")
            e.dNoise = std::atof(psz);
        else if (strArg == "--depth-outliers")
            e.dOutliers = std::atof(psz);
        else if (strArg == "--clutter")
            e.nClutter = std::atoi(psz);
        else if (strArg == "--mirror")
            e.strMirror = psz;
        else if (strArg == "--seed")
            e.nSeed = std::strtoull(psz, nullptr, 10);
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int nNodes = 20;
    DepthEffects tEffects;
    std::vector<NodePose> vPath = SimWalk40();
    if (!ParseArgs(argc, argv, nNodes, tEffects) || nNodes < 2 || nNodes > static_cast<int>(vPath.size())) {
        fprintf(stderr,
                "usage: bench_alignment [nodes 2..%zu] [--depth-noise S] [--depth-outliers F] [--clutter N] "
                "[--mirror ROOM-SIDE] [--seed N]\n",
                vPath.size());
        return 2;
    }
    vPath.resize(nNodes);
    CVirtualScene tScene;
    std::string strError;
    if (!tScene.Furnish(tEffects, vPath, strError)) {
        fprintf(stderr, "%s\n", strError.c_str());
        return 2;
    }
    TempDir dir;
    const std::string strProject = dir.Sub("project");
    if (!WriteSimCalibration(strProject)) {
        fprintf(stderr, "cannot write the calibration\n");
        return 1;
    }
    const std::string strTool = ProjectionToolDir() + "/vesk_increment";
    printf("node  pnode  seconds  cpu_s  err_cm  err_deg\n");
    double dFirstSeconds = 0, dWorst = 0, dWorstDeg = 0, dCpuTotal = 0;
    for (int n = 0; n < nNodes; ++n) {
        RenderSimNode(strProject, n + 1, vPath[n], tScene, tEffects);
        int nParent = NearestEarlier(vPath, n);
        auto t0 = std::chrono::steady_clock::now();
        double dCpu0 = ChildrenCpuSeconds();
        ToolRun r = RunTool(strTool, {"0", strProject, "0", std::to_string(n + 1),
                                      std::to_string(nParent < 0 ? -1 : nParent + 1), "0", std::to_string(SIM_SWEEPS),
                                      "0", "800", "600"});
        double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double dCpu = ChildrenCpuSeconds() - dCpu0;
        dCpuTotal += dCpu;
        // What the tool said about the match and its doubts, beside the table.
        for (const std::string &strLine : r.vLines)
            if (strLine.rfind("node ", 0) == 0 || strLine.rfind("WARNING(", 0) == 0)
                fprintf(stderr, "%s\n", strLine.c_str());
        if (n == 1)
            dFirstSeconds = dCpu;
        std::map<int, MapPose> mapPoses = ReadMap(strProject + "/output/scene_00/map.txt");
        if (!r.Succeeded() || !mapPoses.count(1) || !mapPoses.count(n + 1)) {
            printf("%4d  %5d  %7.2f  %5.2f  FAILED: %s\n", n + 1, nParent + 1, dSeconds, dCpu,
                   r.vLines.empty() ? "" : r.vLines.back().c_str());
            continue;
        }
        // The map's frame is node 1's: compare positions relative to node 1.
        auto [dErr, dErrDeg] = NodeError(vPath, mapPoses, n);
        dWorst = std::max(dWorst, dErr), dWorstDeg = std::max(dWorstDeg, dErrDeg);
        printf("%4d  %5d  %7.2f  %5.2f  %6.2f  %7.3f\n", n + 1, nParent + 1, dSeconds, dCpu, dErr, dErrDeg);
        if (n == nNodes - 1 && dFirstSeconds > 0)
            printf("processor time of node %d / of node 2: %.2f (nodes ratio %.1f)\n", n + 1, dCpu / dFirstSeconds,
                   (n + 1) / 2.0);
    }
    printf("processor time per node: %.2f s\n", dCpuTotal / nNodes);
    // Earlier nodes move when the scene is laid out again: where they ended.
    std::map<int, MapPose> mapFinal = ReadMap(strProject + "/output/scene_00/map.txt");
    double dFinal = 0, dFinalDeg = 0;
    for (int n = 1; n < nNodes && mapFinal.count(1); ++n)
        if (mapFinal.count(n + 1)) {
            auto [dErr, dErrDeg] = NodeError(vPath, mapFinal, n);
            dFinal = std::max(dFinal, dErr), dFinalDeg = std::max(dFinalDeg, dErrDeg);
        }
    printf("worst error in the last map: %.2f cm, %.3f deg\n", dFinal, dFinalDeg);
    dWorst = std::max(dWorst, dFinal), dWorstDeg = std::max(dWorstDeg, dFinalDeg);
    printf("worst error: %.2f cm, %.3f deg (goal: under 5 cm and 1 deg)\n", dWorst, dWorstDeg);
    return 0;
}
