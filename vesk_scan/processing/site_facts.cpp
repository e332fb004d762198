#include "processing/site_facts.h"

#include "app/regular_file.h"
#include "processing/archive_paths.h"
#include "processing/map_text.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/transfer_record.h"

#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

namespace
{

std::string FileName(const std::string &strPath)
{
    return std::filesystem::path(strPath).filename().string();
}

// The record's local hop, and the files it names still on disk at their size.
std::string VerifiedState(const std::string &strInput, const Json::Value &jsEntry)
{
    const Json::Value &jsDevice = jsEntry[TRANSFER_HOP_DEVICE];
    const Json::Value &jsLocal = jsEntry[TRANSFER_HOP_LOCAL];
    if (!jsDevice.isObject() || !jsLocal.isObject())
        return "not yet";
    if (jsDevice["state"].asString() != "ok")
        return jsDevice["state"].asString();
    if (jsLocal["state"].asString() != "ok")
        return jsLocal["state"].asString();
    const Json::Value &jsFiles = jsLocal["files"];
    if (!jsFiles.isObject() || jsFiles.empty())
        return "not yet";
    for (auto it = jsFiles.begin(); it != jsFiles.end(); ++it) {
        struct stat tStat {
        };
        if (stat((strInput + it.name()).c_str(), &tStat) != 0)
            return "missing";
        if (tStat.st_size != (*it)["size"].asInt64())
            return "changed";
    }
    return "ok";
}

// On some target every one of the node's archives arrived verified.
bool UploadedState(const Json::Value &jsEntry, const std::vector<std::string> &vArchives)
{
    const Json::Value &jsServer = jsEntry[TRANSFER_HOP_SERVER];
    if (!jsServer.isObject() || vArchives.empty())
        return false;
    for (auto itTarget = jsServer.begin(); itTarget != jsServer.end(); ++itTarget) {
        const Json::Value &jsArchives = (*itTarget)["archives"];
        bool bAll = jsArchives.isObject();
        for (const std::string &strName : vArchives)
            bAll = bAll && jsArchives[strName]["state"].asString() == "ok";
        if (bAll)
            return true;
    }
    return false;
}

struct ScenePlacements {
    std::map<int32_t, MapPlacement> mapPlaced; // x, y in millimetres
    std::map<int32_t, uint32_t> mapAlerts;
    std::string strPlanImage;
    double dMmPerPixel = 0;
};

ScenePlacements ReadPlacements(const CProject &project, int32_t nSceneId)
{
    ScenePlacements t;
    const std::string strFolder = SceneOutputFolder(project.GetProjectRoot(), project.GetGuid(), nSceneId);
    std::string strText;
    if (ReadRegularFile(strFolder + "out_thumb_info.txt", strText) == FileReadResult::Ok)
        t.dMmPerPixel = ParseMapScale(strText);
    if (ReadRegularFile(strFolder + "map.txt", strText) == FileReadResult::Ok)
        for (const MapPlacement &p : ParseProjectionMap(strText, 1.0, 0, 0))
            t.mapPlaced[p.nNode] = p;
    if (ReadRegularFile(strFolder + "out_alerts.txt", strText) == FileReadResult::Ok)
        for (const NodeAlert &a : ParseNodeAlerts(strText))
            t.mapAlerts[a.nNode] = a.nFlags;
    if (std::filesystem::is_regular_file(strFolder + "out_thumb.png"))
        t.strPlanImage = strFolder + "out_thumb.png";
    return t;
}

SiteNodeFacts NodeFacts(const NodeInfo &tNode, const Json::Value &jsEntry, const std::string &strInput,
                        const std::vector<std::string> &vArchives, const ScenePlacements &tPlaced)
{
    SiteNodeFacts t;
    t.nNodeId = tNode.node_id;
    t.nLinkId = tNode.standalone ? -1 : tNode.pnode_id;
    t.nStatus = tNode.status;
    t.nType = tNode.type;
    t.strVerified = VerifiedState(strInput, jsEntry);
    t.bUploaded = UploadedState(jsEntry, vArchives);
    auto it = tPlaced.mapPlaced.find(tNode.node_id);
    if (it != tPlaced.mapPlaced.end()) {
        // Parsed at one millimetre per pixel: whole millimetres, y down.
        t.bPlaced = true;
        t.dX = it->second.x / 1000.0;
        t.dY = -it->second.y / 1000.0;
        t.dMatchShare = it->second.fShare;
    }
    auto itAlert = tPlaced.mapAlerts.find(tNode.node_id);
    t.nAlerts = itAlert == tPlaced.mapAlerts.end() ? 0 : itAlert->second;
    return t;
}

} // namespace

std::vector<SiteSceneFacts> GatherSiteFacts(const CProject &project)
{
    const Json::Value jsRecord = ReadTransferRecord(project.GetProjectFolder());
    const std::string strInput = project.GetProjectFolder() + "/input/";
    // The archives each node's upload makes, by record entry.
    std::map<std::string, std::vector<std::string>> mapArchives;
    for (const std::string &strPath : ProjectArchivePaths(project, -1)) {
        const std::string strName = FileName(strPath);
        mapArchives[TransferEntryOfArchive(strName)].push_back(strName);
    }
    std::vector<SiteSceneFacts> vScenes;
    std::map<int32_t, size_t> mapSceneIndex;
    std::map<int32_t, ScenePlacements> mapPlacements;
    for (const SceneInfo &tScene : project.GetSceneList()) {
        mapSceneIndex[tScene.scene_id] = vScenes.size();
        SiteSceneFacts t;
        t.nSceneId = tScene.scene_id;
        t.strName = tScene.name;
        const ScenePlacements &tPlaced = mapPlacements[tScene.scene_id] = ReadPlacements(project, tScene.scene_id);
        t.strPlanImage = tPlaced.strPlanImage;
        t.dMmPerPixel = tPlaced.dMmPerPixel;
        vScenes.push_back(std::move(t));
    }
    for (const MarkInfo &tMark : project.GetMarkList()) {
        auto it = mapSceneIndex.find(tMark.scene_id);
        if (it != mapSceneIndex.end() && tMark.type >= MARK_TYPE_DOOR && tMark.type <= MARK_TYPE_MIRROR)
            ++vScenes[it->second].nMarks;
    }
    for (const NodeInfo &tNode : project.GetNodeList()) {
        auto it = mapSceneIndex.find(tNode.scene_id);
        if (it == mapSceneIndex.end())
            continue; // a node of no scene cannot be shown or walked again
        const std::string strEntry = NodeFolderName(tNode.node_id);
        vScenes[it->second].vNodes.push_back(
            NodeFacts(tNode, jsRecord[strEntry], strInput, mapArchives[strEntry], mapPlacements[tNode.scene_id]));
    }
    return vScenes;
}

SiteCheck RunSiteCheck(const CProject &project)
{
    return CheckSite(GatherSiteFacts(project));
}
