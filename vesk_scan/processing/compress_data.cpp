// CProject::CompressData: the packing stage of an upload.
#include "app/debug_trace.h"
#include "app/file_utils.h"
#include "processing/archive_paths.h"
#include "processing/pack_7z_files.h"
#include "project/project.h"
#include "project/project_paths.h"

#include <cstdio>
#include <sys/stat.h>

namespace
{

// The source folder and the archive name can differ: the color_enfused archive packs the plain
// "color" folder in single-exposure projects.
struct ArchiveKind {
    std::string strSource;  // folder name under input/
    std::string strArchive; // kind name of the archive
    bool bSkip7z = false;   // leave "*.7z" inside the folder out
};

// ProjectArchivePaths and CompressData both use this list, so announced and packed archives come
// in the same order. Four kinds are always present, and color2 is added only when the second
// camera has images.
std::vector<ArchiveKind> NodeArchiveKinds(const ProjectInfo &tInfo)
{
    std::vector<ArchiveKind> vKinds = {
        {"align", "align"},
        {"depth", "depth"},
        {tInfo.single_exposure ? "color" : "color_enfused", "color_enfused"},
        {"depth2", "depth2", true},
    };
    if (tInfo.second_camera_image_count > 0)
        vKinds.push_back({"color2", "color2"});
    return vKinds;
}

time_t ModificationTime(const std::string &strPath)
{
    struct stat st {
    };
    // A failed stat gives 0, which IsArchiveCurrent reads as no archive.
    return stat(strPath.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// An archive not older than everything in its source folder, and holding
// exactly its files, is still good; one that fails the check (cut off, from an
// older run, damaged) is packed again.
bool IsArchiveCurrent(const std::string &strArchive, const std::string &strSource, bool bSkip7z)
{
    time_t tArchive = ModificationTime(strArchive);
    FolderTimes tTimes;
    // The cheap checks come first, and ArchiveHoldsFolder runs only when the times already pass.
    // If NewestTime fails, the archive is not current.
    return tArchive != 0 && NewestTime(strSource, tTimes) && tArchive >= tTimes.tNewestWrite &&
           ArchiveHoldsFolder(strArchive, strSource, bSkip7z);
}

std::string ArchivePath(const std::string &strRoot, const std::string &strGuid, const std::string &strKind,
                        int32_t nNodeId)
{
    // Example: kind "depth" for node 3 gives ArchiveFolder + "depth_" + NodeFolderName(3) + ".7z".
    return ArchiveFolder(strRoot, strGuid) + strKind + "_" + NodeFolderName(nNodeId) + ".7z";
}

// The caller's callback with the packer's stop rule; a missing callback never stops.
struct Reporter {
    PackProgressCallback pfn;
    void *pContext;
    bool operator()(int nKind, int64_t nCount, const std::string &strValue) const
    {
        // A true result from the callback means go on.
        return pfn == nullptr || pfn(nKind, nCount, strValue, pContext);
    }
};

// Ready: the archive exists and is handed on. Failed: it is skipped but packing goes on. Stop: the
// callback returned false.
enum class PackStep { Ready, Failed, Stop };

PackStep PackNodeKind(const std::string &strSource, const std::string &strArchive, const ArchiveKind &tKind,
                      const Reporter &report)
{
    if (IsArchiveCurrent(strArchive, strSource, tKind.bSkip7z))
        return PackStep::Ready;
    // The progress dot is reported only when a kind is actually packed, not when an archive is
    // reused.
    if (!report(PACK_PROGRESS_TEXT, 0, "."))
        return PackStep::Stop;
    std::vector<std::string> vSwitches;
    if (tKind.bSkip7z)
        vSwitches.push_back("-xr!*.7z");
    std::string strError;
    if (Run7zAdd(strArchive, {strSource}, vSwitches, strError))
        return PackStep::Ready;
    // The archive is not handed on: the upload then counts fewer archives than
    // announced and ends as incomplete, and the project is not registered.
    if (!report(PACK_PROGRESS_TEXT, 0, "\n打包失败: " + strArchive + " (" + strError + ")\n"))
        return PackStep::Stop;
    return PackStep::Failed;
}

PackStep RefuseUnfused(const std::string &strArchive, const Reporter &report)
{
    // The older archive is removed so that a later run never finds it and treats it as current.
    std::remove(strArchive.c_str());
    if (!report(PACK_PROGRESS_TEXT, 0, "\n打包失败: " + strArchive + " (融合失败)\n"))
        return PackStep::Stop;
    return PackStep::Failed;
}

} // namespace

std::vector<std::string> ProjectArchivePaths(const CProject &project, int32_t nNodeId)
{
    std::vector<std::string> vPaths;
    const std::string strGuid = project.GetGuid();
    const std::vector<ArchiveKind> vKinds = NodeArchiveKinds(project.GetProjectInfo());
    for (const NodeInfo &tNode : project.GetNodeList()) {
        // -1 keeps every node. An unknown id still yields base.7z alone.
        if (nNodeId != -1 && tNode.node_id != nNodeId)
            continue;
        for (const ArchiveKind &tKind : vKinds)
            vPaths.push_back(ArchivePath(project.GetProjectRoot(), strGuid, tKind.strArchive, tNode.node_id));
    }
    vPaths.push_back(ArchiveFolder(project.GetProjectRoot(), strGuid) + "base.7z");
    return vPaths;
}

bool CProject::CompressData(int32_t nNodeId, std::vector<std::string> &vArchives, PackProgressCallback pfnCallback,
                            void *pContext)
{
    const Reporter report{pfnCallback, pContext};
    const std::string strGuid = GetGuid();
    // The archive folder must exist before 7z writes into it.
    MakeFoldersForPath(ArchiveFolder(m_strProjectRoot, strGuid));
    std::vector<NodeInfo> vNodes = GetNodeList();
    if (nNodeId != -1) {
        NodeInfo tNode;
        // An unknown node returns false before any callback.
        if (!GetNode(nNodeId, tNode))
            return false;
        vNodes = {tNode};
    }
    const ProjectInfo tInfo = GetProjectInfo();
    const std::vector<ArchiveKind> vKinds = NodeArchiveKinds(tInfo);
    const int64_t nCount = static_cast<int64_t>(vNodes.size());
    // The total is four archives per node plus base.7z, plus one color2 per node when the second
    // camera has images. Example: 3 nodes with color2 give 12 + 1 + 3 = 16.
    report(PACK_PROGRESS_TOTAL, 4 * nCount + 1 + (tInfo.second_camera_image_count != 0 ? nCount : 0), "");
    for (const NodeInfo &tNode : vNodes) {
        // EnfuseColorImage also returns false when its callback asks to stop. The next report call
        // then decides whether to go on.
        bool bFused = tInfo.single_exposure ||
                      EnfuseColorImage(NodeDataFolder(m_strProjectRoot, strGuid, "color", tNode.node_id),
                                       NodeDataFolder(m_strProjectRoot, strGuid, "color_enfused", tNode.node_id),
                                       GetImagePositions(), pfnCallback, pContext);
        if (!report(PACK_PROGRESS_TEXT, 0, "\n打包采集点\n"))
            return false;
        for (const ArchiveKind &tKind : vKinds) {
            std::string strArchive = ArchivePath(m_strProjectRoot, strGuid, tKind.strArchive, tNode.node_id);
            std::string strSource = NodeDataFolder(m_strProjectRoot, strGuid, tKind.strSource, tNode.node_id);
            // An incomplete fused folder must not become an archive that counts
            // as ready; an older archive of it is not current either.
            PackStep eStep = !bFused && tKind.strArchive == "color_enfused"
                                 ? RefuseUnfused(strArchive, report)
                                 : PackNodeKind(strSource, strArchive, tKind, report);
            if (eStep == PackStep::Stop)
                return false;
            // Skipped kinds are not added, so vArchives can end up shorter than the announced
            // total.
            if (eStep == PackStep::Failed)
                continue;
            vArchives.push_back(strArchive);
            if (!report(PACK_PROGRESS_ARCHIVE, 0, strArchive))
                return false;
        }
    }
    const std::string strFolder = GetProjectFolder();
    const std::string strBase = ArchiveFolder(m_strProjectRoot, strGuid) + "base.7z";
    // A failure of base.7z ends the run with false, even though vArchives already holds the node
    // archives.
    if (!Pack7zFiles({GetProjectFilePath(), strFolder + "/input/base/*.js", strFolder + "/input/base/*.log"},
                     strBase)) {
        report(PACK_PROGRESS_TEXT, 0, "\n打包失败: " + strBase + "\n");
        return false;
    }
    vArchives.push_back(strBase);
    report(PACK_PROGRESS_FINAL, 0, strBase);
    return true;
}
