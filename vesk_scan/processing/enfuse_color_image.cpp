// CProject::EnfuseColorImage: one fused image per position from the three
// colour exposures, made by enfuse.
#include "app/async_exec.h"
#include "app/debug_trace.h"
#include "app/external_programs.h"
#include "app/file_utils.h"
#include "project/project.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace
{

// This is the per-image wait in milliseconds that the timeout message refers to.
constexpr int ENFUSE_TIME_LIMIT_MS = 20000;

std::string ImagePath(const std::string &strFolder, const ImagePosition &tPos, const char *pszSuffix)
{
    // ImagePosition's first member is v and its second is h. v = 0, h = 5 with "_color.jpg" gives
    // "<folder>/h5_v0_color.jpg".
    return strFolder + "/h" + std::to_string(tPos.second) + "_v" + std::to_string(tPos.first) + pszSuffix;
}

bool IsOutputCurrent(const std::string &strOutput, time_t tSourceNewest)
{
    struct stat st {
    };
    // An output at least as new as the newest source write is reused.
    return stat(strOutput.c_str(), &st) == 0 && st.st_mtime >= tSourceNewest;
}

std::string ArgumentText(const std::vector<std::string> &vArgs)
{
    std::string strText;
    for (const std::string &strArg : vArgs)
        strText += " " + strArg;
    return strText + "\n";
}

// Runs one fusion; on failure the output is removed so that the next run
// tries again instead of reusing a broken image. Empty text on success.
std::string RunEnfuse(CAsyncExec &exec, const std::vector<std::string> &vArgs, const std::string &strOutput)
{
    // The exec object is shared across positions, so any earlier run is ended and its result reset
    // before this one starts.
    exec.Terminate();
    exec.SetResult(EXEC_RESULT_ENDED);
    if (!exec.Execute("enfuse", vArgs))
        return MissingProgramMessage("enfuse.exe");
    exec.Wait(ENFUSE_TIME_LIMIT_MS);
    std::string strError;
    // A process still running after the wait counts as a timeout too.
    if (exec.GetResult() == EXEC_RESULT_TIMEOUT || exec.IsRunning()) {
        exec.Terminate();
        strError = "enfuse gave no output for 20 s";
    } else if (exec.GetExitCode() != 0) {
        strError = "enfuse exit code " + std::to_string(exec.GetExitCode());
    } else if (FileSize(strOutput) == 0) {
        strError = "enfuse wrote no image";
    }
    if (!strError.empty())
        std::remove(strOutput.c_str());
    return strError;
}

} // namespace

bool CProject::EnfuseColorImage(const std::string &strSource, const std::string &strTarget,
                                const ImagePositionSet &setPositions, PackProgressCallback pfnCallback, void *pContext)
{
    auto report = [&](const std::string &strText) {
        return pfnCallback == nullptr || pfnCallback(3, 0, strText, pContext);
    };
    CAsyncExec exec;
    exec.AddEnvironment("PATH", std::filesystem::current_path().string());
    if (!report("融合压缩数据"))
        return false;
    FolderTimes tTimes;
    // One threshold covers every output, so a single new exposure makes every older fused image
    // count as stale.
    NewestTime(strSource, tTimes);
    MakeFolder(strTarget);
    // One failure makes the result false, but the remaining positions are still fused.
    bool bAll = true;
    for (const ImagePosition &tPos : setPositions) {
        const std::string strOutput = ImagePath(strTarget, tPos, "_color.jpg");
        // A reused output reports no dot.
        if (IsOutputCurrent(strOutput, tTimes.tNewestWrite))
            continue;
        std::vector<std::string> vArgs = {
            "--compression=JPEG:95", "--output=" + strOutput, ImagePath(strSource, tPos, "_color.jpg"),
            ImagePath(strSource, tPos, "_color_2.jpg"), ImagePath(strSource, tPos, "_color_3.jpg")};
        std::string strError = RunEnfuse(exec, vArgs, strOutput);
        if (!strError.empty()) {
            bAll = false;
            DebugTraceFn("CProject::EnfuseColorImage", ("failed: " + strOutput + ": " + strError + "\n").c_str());
            if (!report("\n融合失败: " + strOutput + " (" + strError + ")\n"))
                return false;
        }
        if (!report("."))
            return false;
        DebugTraceFn("CProject::EnfuseColorImage", "szCmd=enfuse\n");
        DebugTraceFn("CProject::EnfuseColorImage", ("szArgs=" + ArgumentText(vArgs)).c_str());
    }
    report("\r\n");
    // CompressData reads false here as unfused and refuses the color_enfused archive.
    return bAll;
}
