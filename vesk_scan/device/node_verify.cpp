#include "device/node_verify.h"

#include "app/debug_trace.h"
#include "app/split_text.h"
#include "project/file_utils.h"
#include "project/project.h"
#include "project/project_paths.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

uint32_t MaskOfKind(const std::string &strKind, bool bBracket)
{
    if (strKind == "color")
        return bBracket ? 0xC0 : 0x1;
    static const struct {
        const char *pszKind;
        uint32_t nMask;
    } s_kinds[] = {{"color2", 0x4}, {"color3", 0x20}, {"depth", 0x2}, {"depth2", 0x8}, {"align", 0x10}};
    for (const auto &k : s_kinds) {
        if (strKind == k.pszKind)
            return k.nMask;
    }
    return 0;
}

// Summary lines may come from the Windows console or device with CR LF.
void StripLineEnd(std::string &strLine)
{
    while (!strLine.empty() && (strLine.back() == '\r' || strLine.back() == '\n'))
        strLine.pop_back();
}

int64_t SizeOnDisk(const std::string &strPath)
{
    struct stat st {};
    return stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

size_t CountWithExtension(const std::string &strFolder, const std::string &strExt)
{
    std::unique_ptr<FolderNode> pListing = ListFolder(strFolder, 1);
    size_t n = 0;
    if (pListing) {
        for (const FolderEntry &tFile : pListing->vFiles)
            n += tFile.strExt == strExt ? 1 : 0;
    }
    return n;
}

} // namespace

bool ResolveDespItem(const std::string &strLine, DespItem &tItem)
{
    std::vector<std::string> vFields = SplitText(strLine, ',');
    if (vFields.size() != 3)
        return false;
    tItem.strKind = vFields[0];
    tItem.strFileName = vFields[1];
    tItem.nSize = strtoll(vFields[2].c_str(), nullptr, 10);
    tItem.nMask = 0;
    std::vector<std::string> vParts = SplitText(tItem.strFileName, '_');
    if (vParts.size() < 3) {
        DebugTrace("Error filename <%s>\n", tItem.strFileName.c_str());
        return false;
    }
    tItem.h = atoi(vParts[0].c_str() + (vParts[0].empty() ? 0 : 1));
    tItem.v = atoi(vParts[1].c_str() + (vParts[1].empty() ? 0 : 1));
    tItem.strSuffix = "_" + vParts[2];
    if (vParts.size() == 4)
        tItem.strSuffix += "_" + vParts[3];
    tItem.nMask = MaskOfKind(tItem.strKind, vParts.size() == 4);
    return true;
}

bool VerifyNodeContent(CProject &project, int32_t nNode, std::vector<DownloadRequest> &vRequests,
                       std::vector<std::string> &vNames, std::string &strText)
{
    vRequests.clear();
    const std::string strGuid = project.GetGuid();
    const std::string strInput = ProjectFolder(project.GetProjectRoot(), strGuid) + "/input";
    std::ifstream summary(NodeSummaryFile(project.GetProjectRoot(), strGuid, nNode));
    if (!summary) {
        strText = "Error:missing summary file\n";
    } else {
        const ExpectedFileTable mapExpected = project.GetExpectedFiles();
        std::string strLine;
        while (std::getline(summary, strLine)) {
            StripLineEnd(strLine);
            if (strLine.size() > 511)
                strLine.resize(511);
            DespItem t;
            if (!ResolveDespItem(strLine, t))
                continue;
            auto it = mapExpected.find(t.strKind + t.strSuffix);
            if (it == mapExpected.end())
                continue;
            char szName[64];
            snprintf(szName, sizeof(szName), "/h%d_v%d", t.h, t.v);
            std::string strLocal = strInput + "/" + it->second.first + "/" + NodeFolderName(nNode) + szName + t.strSuffix;
            int64_t nOnDisk = SizeOnDisk(strLocal);
            if (nOnDisk == t.nSize)
                continue;
            vRequests.push_back({DOWNLOAD_KIND_POSITION, nNode, t.nMask, static_cast<int16_t>(t.h),
                                 static_cast<int16_t>(t.v)});
            vNames.push_back(t.strFileName);
            DebugTrace("ContentErr:redownload %s/%s %u %u %x %s\n", t.strKind.c_str(), t.strFileName.c_str(),
                       static_cast<unsigned>(nOnDisk), static_cast<unsigned>(t.nSize), t.nMask, strLocal.c_str());
        }
        if (vRequests.empty())
            return true;
    }
    vRequests.push_back({DOWNLOAD_KIND_SUMMARY, nNode, 0, 0, 0});
    return false;
}

bool CheckNodeFileCounts(CProject &project, int32_t nNode, std::string &strText)
{
    const ProjectInfo tInfo = project.GetProjectInfo();
    const struct {
        const char *pszFolder;
        const char *pszExt;
        int32_t nExpected;
    } rows[] = {
        {"color", ".jpg", tInfo.color_image_count},
        {"color2", ".jpg", tInfo.second_camera_image_count},
        {"depth", ".png", tInfo.position_count},
        {"depth2", ".png", tInfo.dynamic_depth_frame_count != 0 ? tInfo.position_count : 0},
    };
    const std::string strGuid = project.GetGuid();
    for (const auto &r : rows) {
        std::string strFolder = NodeDataFolder(project.GetProjectRoot(), strGuid, r.pszFolder, nNode);
        if (CountWithExtension(strFolder, r.pszExt) != static_cast<size_t>(r.nExpected)) {
            strText = std::string("missing some ") + r.pszFolder + " images\n";
            return false;
        }
    }
    struct stat st {};
    if (stat(NodeSummaryFile(project.GetProjectRoot(), strGuid, nNode).c_str(), &st) != 0) {
        strText = "missing summary file\n";
        return false;
    }
    return true;
}
