/*
 * Checks a node's files on disk in three ways: against the sizes in the device's summary, against
 * the image counts the scan parameters give, and as a percentage for the progress bar. The summary
 * checks go through ParseNodeSummary and SummaryItemInputPath under the project's input folder.
 * The count checks go through CountRows and CountWithExtension over the node's data folders.
 */
#include "device/node_verify.h"

#include "app/debug_trace.h"
#include "app/file_utils.h"
#include "app/regular_file.h"
#include "app/split_text.h"
#include "project/project.h"
#include "project/project_paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

namespace
{

size_t CountWithExtension(const std::string &strFolder, const std::string &strExt)
{
    // A folder that cannot be listed counts 0.
    std::unique_ptr<FolderNode> pListing = ListFolder(strFolder, 1);
    size_t n = 0;
    if (pListing) {
        for (const FolderEntry &tFile : pListing->vFiles)
            n += tFile.strExt == strExt ? 1 : 0;
    }
    return n;
}

// The image count each folder of a node should hold.
struct CountRow {
    const char *pszFolder;
    const char *pszExt;
    int32_t nExpected;
};

std::vector<CountRow> CountRows(const ProjectInfo &tInfo)
{
    // depth2 is expected to hold one image per position only when dynamic depth frames are on;
    // otherwise it must hold none.
    return {
        {"color", ".jpg", tInfo.color_image_count},
        {"color2", ".jpg", tInfo.second_camera_image_count},
        {"depth", ".png", tInfo.position_count},
        {"depth2", ".png", tInfo.dynamic_depth_frame_count != 0 ? tInfo.position_count : 0},
    };
}

} // namespace

bool VerifyNodeContent(CProject &project, int32_t nNode, std::vector<DownloadRequest> &vRequests,
                       std::vector<std::string> &vNames, std::string &strText)
{
    // vRequests starts empty; vNames is only appended to.
    vRequests.clear();
    const std::string strGuid = project.GetGuid();
    const std::string strInput = ProjectFolder(project.GetProjectRoot(), strGuid) + "/input";
    std::string strSummary, strWhy;
    FileReadResult eRead =
        ReadRegularFile(NodeSummaryFile(project.GetProjectRoot(), strGuid, nNode), strSummary, &strWhy);
    if (eRead != FileReadResult::Ok) {
        // A missing summary is reported quietly; other read failures also print their reason to
        // stderr.
        if (eRead != FileReadResult::Missing)
            fprintf(stderr, "%s\n", strWhy.c_str());
        strText = "Error:missing summary file\n";
    } else {
        const ExpectedFileTable mapExpected = project.GetExpectedFiles();
        for (const DespItem &t : ParseNodeSummary(strSummary)) {
            const std::string strRelative = SummaryItemInputPath(t, mapExpected, nNode);
            if (strRelative.empty())
                continue;
            std::string strLocal = strInput + "/" + strRelative;
            int64_t nOnDisk = static_cast<int64_t>(FileSize(strLocal));
            // Files the project does not expect were skipped above. Any other file whose size on
            // disk differs from the listed size gets a position request carrying its angles and
            // the item's mask.
            if (nOnDisk == t.nSize)
                continue;
            vRequests.push_back(
                {DOWNLOAD_KIND_POSITION, nNode, t.nMask, static_cast<int16_t>(t.h), static_cast<int16_t>(t.v)});
            vNames.push_back(t.strFileName);
            DebugTrace("ContentErr:redownload %s/%s %u %u %x %s\n", t.strKind.c_str(), t.strFileName.c_str(),
                       static_cast<unsigned>(nOnDisk), static_cast<unsigned>(t.nSize), t.nMask, strLocal.c_str());
        }
        if (vRequests.empty())
            return true;
    }
    // Reached on a missing summary or after any bad file: the summary itself is requested last.
    vRequests.push_back({DOWNLOAD_KIND_SUMMARY, nNode, 0, 0, 0});
    return false;
}

bool CheckNodeFileCounts(CProject &project, int32_t nNode, std::string &strText)
{
    const std::string strGuid = project.GetGuid();
    for (const CountRow &r : CountRows(project.GetProjectInfo())) {
        std::string strFolder = NodeDataFolder(project.GetProjectRoot(), strGuid, r.pszFolder, nNode);
        // The first folder whose count differs ends the check, so strText names only that folder.
        if (CountWithExtension(strFolder, r.pszExt) != static_cast<size_t>(r.nExpected)) {
            strText = std::string("missing some ") + r.pszFolder + " images\n";
            return false;
        }
    }
    struct stat st {
    };
    if (stat(NodeSummaryFile(project.GetProjectRoot(), strGuid, nNode).c_str(), &st) != 0) {
        strText = "missing summary file\n";
        return false;
    }
    return true;
}

int NodeDownloadShare(CProject &project, int32_t nNode)
{
    const std::string strRoot = project.GetProjectRoot();
    const std::string strGuid = project.GetGuid();
    int64_t nWhole = 0, nAll = 1; // the summary
    std::string strSummary;
    if (ReadRegularFile(NodeSummaryFile(strRoot, strGuid, nNode), strSummary) == FileReadResult::Ok) {
        nWhole = 1;
        const std::string strInput = ProjectFolder(strRoot, strGuid) + "/input";
        const ExpectedFileTable mapExpected = project.GetExpectedFiles();
        for (const DespItem &t : ParseNodeSummary(strSummary)) {
            const std::string strRelative = SummaryItemInputPath(t, mapExpected, nNode);
            if (strRelative.empty())
                continue;
            ++nAll;
            // Example: 9 expected entries with 7 of the right size give nWhole 1+7 = 8 and nAll
            // 1+9 = 10.
            nWhole += static_cast<int64_t>(FileSize(strInput + "/" + strRelative)) == t.nSize ? 1 : 0;
        }
    } else {
        for (const CountRow &r : CountRows(project.GetProjectInfo())) {
            const int64_t nExpected = std::max<int32_t>(r.nExpected, 0);
            const int64_t nOnDisk = static_cast<int64_t>(
                CountWithExtension(NodeDataFolder(strRoot, strGuid, r.pszFolder, nNode), r.pszExt));
            nAll += nExpected;
            // Images beyond the promised count add nothing, and negative counts are taken as 0.
            // The summary stays in nAll but never in nWhole.
            nWhole += std::min(nOnDisk, nExpected);
        }
    }
    // Integer division truncates: 8 of 10 gives 80, and 2 of 3 gives 66.
    return static_cast<int>(nWhole * 100 / nAll);
}
