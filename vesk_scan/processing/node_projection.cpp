/*
 * Runs one of two projection tools for a node and then tells the main screen that its layout files
 * are ready. BuildNodeProjection and BuildSingleFusion differ only in the program name and in the
 * lambda that builds its argument vector. They both hand these to RunProjectionTool. That function
 * copies the project info under the project lock, extracts the node's archives in input/depth2,
 * sets up the shared runner, runs the tool with a 30-second limit while echoing its output to the
 * information panel, and then posts NODE_EVENT_LAYOUT_BUILT. The increment path also writes the
 * scene's mirror marks before the tool starts.
 */
#include "processing/node_projection.h"

#include "app/async_exec.h"
#include "app/config.h"
#include "app/debug_trace.h"
#include "device/info_panel_text.h"
#include "device/scan_session_host.h"
#include "device/session_messages.h"
#include "processing/pack_7z_files.h"
#include "project/atomic_file.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "project/project_paths.h"

#include <filesystem>

namespace
{

// Puts a space before each argument, so {"0", "/p"} becomes " 0 /p". This is used only for the
// panel text; the tool gets the vector itself, unquoted and unjoined.
std::string ArgumentText(const std::vector<std::string> &vArgs)
{
    std::string strText;
    for (const std::string &strArg : vArgs)
        strText += " " + strArg;
    return strText;
}

// Steps shared by both tools: unpack the node's depth archives, configure the
// runner, run the tool with its arguments, and report the end.
void RunProjectionTool(
    const ProjectionSetup &s, const std::string &strProgram, const std::string &strGuid, int32_t nNodeId,
    const std::function<std::vector<std::string>(const ProjectInfo &, const std::string &, int, int)> &fnArgs)
{
    // The project info is copied while the lock is held, so the slow unpacking and the tool run
    // below happen without holding the lock.
    ProjectInfo tInfo;
    {
        CProjectLockGuard lock(ProjectLock());
        tInfo = s.project.GetProjectInfo();
    }
    const std::string strFolder = ProjectFolder(s.project.GetProjectRoot(), strGuid);
    const std::string strDepth2Path = strFolder + "/input/depth2/" + NodeFolderName(nNodeId);
    s.info.Append("strDepth2Path=" + strDepth2Path + "\n");
    // Its count of failed archives is not looked at here, and the panel reports the end of the
    // unpacking either way.
    UnpackDeviceArchives(strDepth2Path);
    s.info.Append("Uncompress finished\n");

    // The runner is shared with the main screen, so the matchers and answers of an earlier run are
    // cleared before the two result markers are added again.
    s.exec.ClearMatchers();
    s.exec.ClearAnswers();
    s.exec.AddMatcher("RESULT(FAILED", PROJECTION_RESULT_FAILED);
    s.exec.AddMatcher("RESULT(SUCCESS", PROJECTION_RESULT_SUCCESS);
    DebugTrace("tProjectInfo.nCountOfHSweep=%d\n", tInfo.hsweep_count);
    // Without a size callback the layout is taken to be 800 by 600 pixels.
    auto [w, h] = s.fnLayoutSize ? s.fnLayoutSize() : std::pair<int, int>{800, 600};

    const std::vector<std::string> vArgs = fnArgs(tInfo, strFolder, w, h);
    s.info.Append("Make thumb param:\n" + ArgumentText(vArgs) + "\n");
    // Stops any process still running on the shared runner and resets its result, so the GetResult
    // check after Wait reads this run's outcome.
    s.exec.Terminate();
    s.exec.SetResult(EXEC_RESULT_ENDED);
    std::string strDir = s.strToolDir.empty() ? GetConfig().GetStartDir() + "/projection" : s.strToolDir;
    if (s.exec.Execute(strDir + "/" + strProgram, vArgs)) {
        // Only lines the runner reports with code 0 are copied to the panel.
        s.exec.Wait(PROJECTION_TIME_LIMIT_MS, [&s](const std::string &strLine, int nCode, void *) {
            if (nCode == 0)
                s.info.Append(strLine + "\n");
            return true;
        });
        // A tool that fell silent must not go on writing the files the screen reads next.
        if (s.exec.GetResult() == EXEC_RESULT_TIMEOUT)
            s.exec.Terminate();
    }
    s.info.Append("Make thumb ok1\n");
    // Posted even when Execute failed or the tool timed out, so the main screen reads whatever
    // files the output folder holds by then.
    s.host.SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_LAYOUT_BUILT, nNodeId);
}

} // namespace

// Collects the scene's mirror marks under the project lock, one "x y x2 y2" line per mark. A scene
// with no mirrors gets an empty file, which replaces any earlier list. A failure to create the
// folder is not reported here; the result comes only from the atomic write.
bool WriteMirrorMarks(CProject &project, const std::string &strProjectFolder, int32_t nSceneId)
{
    std::string strText;
    {
        CProjectLockGuard lock(ProjectLock());
        CProject::MarkIterator it;
        for (const MarkInfo *p = project.FirstMarkOfScene(it, nSceneId); p != nullptr;
             p = project.NextMarkOfScene(it, nSceneId))
            if (p->type == MARK_TYPE_MIRROR)
                strText += std::to_string(p->x) + " " + std::to_string(p->y) + " " + std::to_string(p->x2) + " " +
                           std::to_string(p->y2) + "\n";
    }
    char szScene[32];
    // Zero-pads the scene number to two digits, so scene 3 gives "/output/scene_03" and scene 123
    // gives "/output/scene_123". This is the same naming ApplyProjectionMap reads back.
    snprintf(szScene, sizeof(szScene), "/output/scene_%02d", nSceneId);
    const std::string strFolder = strProjectFolder + szScene;
    std::error_code ec;
    std::filesystem::create_directories(strFolder, ec);
    return WriteFileAtomic(strFolder + "/mirror_marks.txt", strText);
}

// The order of the values is the tool's positional argument list, starting with a fixed "0". A
// parent id of 0 is passed as -1, so a node with pnode_id 0 sends "-1".
std::vector<std::string> IncrementArguments(const std::string &strProjectFolder, int32_t nSceneId, int32_t nNodeId,
                                            int32_t nParentId, int32_t nType, int32_t nHSweep, int32_t nDynamicDepth,
                                            int nWidth, int nHeight)
{
    // Takes a long long so that both the int32_t and the int parameters convert through this one
    // lambda.
    auto N = [](long long n) { return std::to_string(n); };
    return {"0",      strProjectFolder, N(nSceneId),      N(nNodeId), N(nParentId == 0 ? -1 : nParentId),
            N(nType), N(nHSweep),       N(nDynamicDepth), N(nWidth),  N(nHeight)};
}

std::vector<std::string> SingleFusionArguments(const std::string &strProjectFolder, int32_t nNodeId, int32_t nHSweep,
                                               int32_t nDynamicDepth, int nWidth, int nHeight)
{
    auto N = [](long long n) { return std::to_string(n); };
    return {strProjectFolder, N(nNodeId), N(nHSweep), N(nDynamicDepth), "5", N(nWidth), N(nHeight)};
}

void BuildNodeProjection(const ProjectionSetup &s, const std::string &strGuid, int32_t nNodeId)
{
    DebugTraceFn("BuildNodeProjection", (" into " + strGuid).c_str());
    // The lambda runs inside RunProjectionTool after the unpacking. It reads the node for its
    // scene, parent and type. If the mirror file cannot be written, this is only logged and the
    // tool still runs.
    RunProjectionTool(s, "vesk_increment", strGuid, nNodeId,
                      [&](const ProjectInfo &tInfo, const std::string &strFolder, int w, int h) {
                          NodeInfo tNode;
                          s.project.GetNode(nNodeId, tNode);
                          if (!WriteMirrorMarks(s.project, strFolder, tNode.scene_id))
                              s.info.Append("cannot write the mirror marks\n");
                          return IncrementArguments(strFolder, tNode.scene_id, nNodeId, tNode.pnode_id, tNode.type,
                                                    tInfo.hsweep_count, tInfo.dynamic_depth_frame_count, w, h);
                      });
}

void BuildSingleFusion(const ProjectionSetup &s, const std::string &strGuid, int32_t nNodeId)
{
    DebugTraceFn("BuildSingleFusion", (" into " + strGuid).c_str());
    // This path reads no node record and writes no mirror marks; it only passes the project-wide
    // sweep and depth-frame counts.
    RunProjectionTool(s, "single_fusion", strGuid, nNodeId,
                      [&](const ProjectInfo &tInfo, const std::string &strFolder, int w, int h) {
                          return SingleFusionArguments(strFolder, nNodeId, tInfo.hsweep_count,
                                                       tInfo.dynamic_depth_frame_count, w, h);
                      });
}
