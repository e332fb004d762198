/*
 * Turns simulated depth scans of a virtual scene into a project's input folders, for tests that
 * run the real projection tools. WriteSimCalibration fills input/device with calibration files,
 * and RenderSimNode writes one depth PNG for each horizontal and vertical stop of a node.
 * SimWalk20, SimWalk40 and NearestEarlier supply node poses and parent choices. RunTool starts a
 * program through the console's CAsyncExec runner, collects its output lines and exit code, and
 * ProjectionToolDir says where those programs lie.
 */
#include "sim_scene.h"

#include "app/async_exec.h"
#include "position_capture.h"
#include "scene_renderer.h"
#include "virtual_scene.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

namespace fs = std::filesystem;

bool WriteSimCalibration(const std::string &strProjectFolder)
{
    std::string strFolder = strProjectFolder + "/input/device";
    std::string strError;
    if (!WriteCalibrationFiles(strFolder, strError))
        return false;
    std::error_code ec;
    // extrinsics_motor.txt is a copy of extrinsics_3X6.txt, replacing any earlier file; a failed
    // copy makes the whole call return false.
    fs::copy_file(strFolder + "/extrinsics_3X6.txt", strFolder + "/extrinsics_motor.txt",
                  fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool RenderSimNode(const std::string &strProjectFolder, int nNodeId, const NodePose &tPose)
{
    // The default scene is built on the first call and shared by every later call; no sensor
    // effects are applied.
    static const CVirtualScene s_scene;
    return RenderSimNode(strProjectFolder, nNodeId, tPose, s_scene, DepthEffects{});
}

bool RenderSimNode(const std::string &strProjectFolder, int nNodeId, const NodePose &tPose, const CVirtualScene &tScene,
                   const DepthEffects &tEffects)
{
    char szFolder[64];
    // The node id is zero-padded to two digits, e.g. node 3 writes into location_03.
    snprintf(szFolder, sizeof(szFolder), "/input/depth/location_%02d", nNodeId);
    const std::string strFolder = strProjectFolder + szFolder;
    fs::create_directories(strFolder);
    const Intrinsics k = IntrinsicsFor(320, 240, DEPTH_HFOV_DEG);
    // Three vertical levels times SIM_SWEEPS horizontal stops: h = i × 360 / 6 gives 0, 60, …,
    // 300, so each node gets 18 images.
    for (int v : {-40, 0, 40}) {
        for (int i = 0; i < SIM_SWEEPS; ++i) {
            int h = i * 360 / SIM_SWEEPS;
            cv::Mat tDepth;
            RenderView(tScene, tPose, h, v, k, nullptr, &tDepth);
            // The effect stream is built from the node id and both angles.
            ApplySensorEffects(tDepth, tEffects, DepthStream(nNodeId, h, v));
            std::string strName = "/h" + std::to_string(h) + "_v" + std::to_string(v) + "_depth_0.png";
            // The first failed write ends the call with false; images already written stay on
            // disk.
            if (!cv::imwrite(strFolder + strName, DepthToMillimetres(tDepth)))
                return false;
        }
    }
    return true;
}

std::vector<NodePose> SimWalk20()
{
    // Each row is x, y and yaw in degrees.
    const std::array<std::array<double, 3>, 20> vPoses = {{
        {1.5, 1.5, 0},    {3.0, 3.0, 10},   {5.0, 1.5, -20}, {6.0, 3.5, 30},  {6.4, 2.0, 0},
        {8.0, 2.0, 15},   {10.0, 1.5, -10}, {11.0, 3.5, 40}, {9.0, 4.0, 0},   {8.5, 6.0, 20},
        {10.5, 7.0, -30}, {7.0, 6.5, 60},   {6.0, 7.2, 0},   {4.0, 6.5, -15}, {2.5, 7.0, 10},
        {1.0, 6.0, 90},   {2.5, 4.0, 0},    {1.5, 3.0, -45}, {4.0, 4.0, 20},  {3.5, 1.0, 0},
    }};
    std::vector<NodePose> vPath;
    for (const auto &p : vPoses) {
        NodePose t;
        t.x = p[0], t.y = p[1], t.dYawDeg = p[2];
        vPath.push_back(t);
    }
    return vPath;
}

std::vector<NodePose> SimWalk40()
{
    const std::array<std::array<double, 3>, 20> vPoses = {{
        {2.0, 2.2, 30},   {4.5, 2.8, -60},   {6.2, 1.2, 120},  {7.8, 3.5, -90},  {9.5, 1.0, 45},
        {11.2, 2.5, 170}, {10.0, 3.8, -120}, {8.4, 5.6, 75},   {9.8, 6.3, -160}, {11.3, 6.0, 95},
        {8.0, 7.4, -45},  {5.8, 6.2, 135},   {4.2, 7.3, -100}, {3.0, 5.7, 50},   {1.2, 7.2, -170},
        {0.8, 5.8, 25},   {2.4, 4.4, -80},   {0.9, 1.0, 110},  {5.6, 3.2, -135}, {6.4, 4.3, 65},
    }};
    // The first 20 poses are SimWalk20's, so indices 20 to 39 are the second round.
    std::vector<NodePose> vPath = SimWalk20();
    for (const auto &p : vPoses) {
        NodePose t;
        t.x = p[0], t.y = p[1], t.dYawDeg = p[2];
        vPath.push_back(t);
    }
    return vPath;
}

// Linear scan over indices below n; the strict comparison keeps the lowest index on ties, and n =
// 0 returns -1. Example: with poses (1.5, 1.5), (3.0, 3.0) and node 2 at (5.0, 1.5), the distances
// are 3.5 and 2.5, so 1 is chosen.
int NearestEarlier(const std::vector<NodePose> &vPath, int n)
{
    int nBest = -1;
    double dBest = 1e9;
    for (int i = 0; i < n; ++i) {
        double d = std::hypot(vPath[i].x - vPath[n].x, vPath[i].y - vPath[n].y);
        if (d < dBest)
            dBest = d, nBest = i;
    }
    return nBest;
}

bool ToolRun::Succeeded() const
{
    // All three are required: exit code 0, at least one line, and a last line beginning with
    // "RESULT(SUCCESS". A run with no output never succeeds.
    return nExit == 0 && !vLines.empty() && vLines.back().rfind("RESULT(SUCCESS", 0) == 0;
}

ToolRun RunTool(const std::string &strProgram, const std::vector<std::string> &vArgs)
{
    // The console's own runner, so the tools are run the way the console runs them.
    ToolRun r;
    CAsyncExec exec;
    // If the program cannot be started, nExit stays -1 and no lines are collected.
    if (!exec.Execute(strProgram, vArgs))
        return r;
    // Only text reported with code 0 is kept as an output line.
    exec.ReadOutput(60000, [&r](const std::string &strText, int nCode, void *) {
        if (nCode == 0)
            r.vLines.push_back(strText);
        return true;
    });
    // Read after the output loop has returned.
    r.nExit = exec.GetExitCode();
    return r;
}

std::string ProjectionToolDir()
{
    // Tests and benchmarks lie in the runtime folder themselves.
    const char *psz = getenv("VESK_RUNTIME_DIR");
    // The environment variable takes precedence; otherwise the folder of the running executable is
    // taken from the /proc/self/exe link.
    std::string strDir = psz != nullptr ? psz : fs::read_symlink("/proc/self/exe").parent_path().string();
    return strDir + "/projection";
}
