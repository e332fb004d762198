/*
 * Gathers the facts the site check judges, per scene and per node, from an open project.
 * GatherSiteFacts parses the transfer record once, in place, with rapidjson. It groups the
 * project's archive names by the record entry each belongs to, and reads each scene's projection
 * outputs through ReadPlacements. It then counts the marks per scene and builds each node's facts
 * with NodeFacts, which asks VerifiedState and UploadedState about that node's record entry. A
 * single CFolderNames is shared by all nodes, so each input folder is listed at most once per
 * gathering.
 */
#include "processing/site_facts.h"

#include "app/regular_file.h"
#include "processing/archive_paths.h"
#include "processing/map_text.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/transfer_record.h"

#include <dirent.h>
#include <filesystem>
#include <map>
#include <memory>
#include <rapidjson/document.h>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace
{

std::string FileName(const std::string &strPath)
{
    return std::filesystem::path(strPath).filename().string();
}

using JsonValue = rapidjson::Value;

// The member of an object, or null.
const JsonValue *Member(const JsonValue *p, const char *pszName)
{
    if (p == nullptr || !p->IsObject())
        return nullptr;
    const auto it = p->FindMember(pszName);
    return it == p->MemberEnd() ? nullptr : &it->value;
}

std::string StateOf(const JsonValue *pHop)
{
    // A missing or non-string state gives an empty string, which never equals "ok".
    const JsonValue *p = Member(pHop, "state");
    return p != nullptr && p->IsString() ? std::string(p->GetString(), p->GetStringLength()) : "";
}

// The names in a folder, read once: a listing per node folder is much
// cheaper than a stat per file (a project holds tens of thousands).
class CFolderNames
{
public:
    // The first request for a folder lists it; later requests return the cached set. References to
    // elements of an unordered_map stay valid when later inserts rehash it, so callers may keep
    // the returned pointer across further calls.
    const std::unordered_set<std::string> &Names(const std::string &strFolder)
    {
        auto it = m_mapFolders.find(strFolder);
        if (it == m_mapFolders.end())
            it = m_mapFolders.emplace(strFolder, List(strFolder)).first;
        return it->second;
    }

private:
    static std::unordered_set<std::string> List(const std::string &strFolder)
    {
        std::unordered_set<std::string> setNames;
        // The deleter closes the directory on every return path. A folder that cannot be opened
        // gives an empty set, so every file in it then reads as missing.
        std::unique_ptr<DIR, int (*)(DIR *)> pDir(opendir(strFolder.c_str()), closedir);
        if (pDir == nullptr)
            return setNames;
        while (const dirent *pEntry = readdir(pDir.get()))
            setNames.insert(pEntry->d_name);
        return setNames;
    }
    std::unordered_map<std::string, std::unordered_set<std::string>> m_mapFolders;
};

// The record's device and local hops, and every file the local hop names
// still in its folder. Sizes and CRCs are checked again by "project verify".
std::string VerifiedState(const std::string &strInput, const JsonValue *pEntry, CFolderNames &folders)
{
    const JsonValue *pDevice = Member(pEntry, TRANSFER_HOP_DEVICE);
    const JsonValue *pLocal = Member(pEntry, TRANSFER_HOP_LOCAL);
    // A record entry that lacks either hop, or has one that is not an object, is treated as not
    // yet verified.
    if (pDevice == nullptr || pLocal == nullptr || !pDevice->IsObject() || !pLocal->IsObject())
        return "not yet";
    // Any device state other than "ok", including an empty one, is returned as it is, and the
    // local hop is not looked at.
    if (StateOf(pDevice) != "ok")
        return StateOf(pDevice);
    if (StateOf(pLocal) != "ok")
        return StateOf(pLocal);
    const JsonValue *pFiles = Member(pLocal, "files");
    // A local hop with no files listed gives "not yet", not "ok".
    if (pFiles == nullptr || !pFiles->IsObject() || pFiles->MemberCount() == 0)
        return "not yet";
    // A node's files lie in a few folders, one after the other in the record.
    std::string strLastFolder = "\n";
    const std::unordered_set<std::string> *pNames = nullptr;
    for (auto it = pFiles->MemberBegin(); it != pFiles->MemberEnd(); ++it) {
        const std::string_view svFile(it->name.GetString(), it->name.GetStringLength());
        const size_t nSlash = svFile.rfind('/');
        // For "d/a.bin" the folder is "d" and the name is "a.bin". Without a slash the folder is
        // empty, so the input folder itself is listed. nSlash + 1 wraps from npos to 0, so the
        // whole name is looked up.
        const std::string_view svFolder =
            nSlash == std::string_view::npos ? std::string_view() : svFile.substr(0, nSlash);
        // The folder is looked up again only when it changes from the previous file; a folder that
        // comes back later is served from the cache.
        if (pNames == nullptr || svFolder != strLastFolder) {
            strLastFolder = svFolder;
            pNames = &folders.Names(strInput + strLastFolder);
        }
        // The first file not found in its folder decides the result.
        if (pNames->count(std::string(svFile.substr(nSlash + 1))) == 0)
            return "missing";
    }
    return "ok";
}

// On some target every one of the node's archives arrived verified.
bool UploadedState(const JsonValue *pEntry, const std::vector<std::string> &vArchives)
{
    // One target must hold every archive of the node as "ok". For example, with archives A and B,
    // where one target has only A and another has only B, the result is false. An empty archive
    // list is also false.
    const JsonValue *pServer = Member(pEntry, TRANSFER_HOP_SERVER);
    if (pServer == nullptr || !pServer->IsObject() || vArchives.empty())
        return false;
    for (auto itTarget = pServer->MemberBegin(); itTarget != pServer->MemberEnd(); ++itTarget) {
        const JsonValue *pArchives = Member(&itTarget->value, "archives");
        // A target without "archives" starts at false, so none of its lookups can make it count.
        bool bAll = pArchives != nullptr;
        for (const std::string &strName : vArchives)
            bAll = bAll && StateOf(Member(pArchives, strName.c_str())) == "ok";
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

// Any output file that is missing leaves its field at the default. The map is parsed at a scale of
// 1.0 with a 0-by-0 layout, so its positions stay in the map's own millimetres and do not depend
// on the screen.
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
    // The top-view image is recorded only if it exists as a regular file.
    if (std::filesystem::is_regular_file(strFolder + "out_thumb.png"))
        t.strPlanImage = strFolder + "out_thumb.png";
    return t;
}

SiteNodeFacts NodeFacts(const NodeInfo &tNode, const JsonValue *pEntry, const std::string &strInput,
                        CFolderNames &folders, const std::vector<std::string> &vArchives,
                        const ScenePlacements &tPlaced)
{
    SiteNodeFacts t;
    t.nNodeId = tNode.node_id;
    // A standalone node gets link -1, so the report draws no line from it.
    t.nLinkId = tNode.standalone ? -1 : tNode.pnode_id;
    t.nStatus = tNode.status;
    t.nType = tNode.type;
    t.strVerified = VerifiedState(strInput, pEntry, folders);
    t.bUploaded = UploadedState(pEntry, vArchives);
    auto it = tPlaced.mapPlaced.find(tNode.node_id);
    if (it != tPlaced.mapPlaced.end()) {
        // Parsed at one millimetre per pixel: whole millimetres, y down.
        t.bPlaced = true;
        // Millimetres become metres, and y is flipped to point up: a map point (2500, 1200)
        // becomes (2.5, -1.2).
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
    // The record grows with every file of every node: rapidjson reads it in
    // a fraction of the time a tree of Json::Value takes.
    std::string strRecord;
    rapidjson::Document docRecord;
    // ParseInsitu writes into strRecord, which is declared before docRecord and so outlives it. A
    // record that was not read leaves the document null, so pRecord is null and every node comes
    // out "not yet" and not uploaded.
    if (ReadRegularFile(TransferRecordPath(project.GetProjectFolder()), strRecord) == FileReadResult::Ok)
        docRecord.ParseInsitu(strRecord.data());
    const JsonValue *pRecord = docRecord.HasParseError() || !docRecord.IsObject() ? nullptr : &docRecord;
    CFolderNames folders;
    const std::string strInput = project.GetProjectFolder() + "/input/";
    // The archives each node's upload makes, by record entry.
    std::map<std::string, std::vector<std::string>> mapArchives;
    // Each archive name is filed under the record entry it belongs to.
    for (const std::string &strPath : ProjectArchivePaths(project, -1)) {
        const std::string strName = FileName(strPath);
        mapArchives[TransferEntryOfArchive(strName)].push_back(strName);
    }
    std::vector<SiteSceneFacts> vScenes;
    std::map<int32_t, size_t> mapSceneIndex;
    std::map<int32_t, ScenePlacements> mapPlacements;
    for (const SceneInfo &tScene : project.GetSceneList()) {
        // The index is taken before push_back, so it is the position the scene's facts get in
        // vScenes.
        mapSceneIndex[tScene.scene_id] = vScenes.size();
        SiteSceneFacts t;
        t.nSceneId = tScene.scene_id;
        t.strName = tScene.name;
        // The reference points into a std::map, whose elements do not move when later scenes are
        // inserted.
        const ScenePlacements &tPlaced = mapPlacements[tScene.scene_id] = ReadPlacements(project, tScene.scene_id);
        t.strPlanImage = tPlaced.strPlanImage;
        t.dMmPerPixel = tPlaced.dMmPerPixel;
        vScenes.push_back(std::move(t));
    }
    for (const MarkInfo &tMark : project.GetMarkList()) {
        auto it = mapSceneIndex.find(tMark.scene_id);
        // Counts only marks whose type lies from MARK_TYPE_DOOR to MARK_TYPE_MIRROR by value, and
        // only those in a listed scene.
        if (it != mapSceneIndex.end() && tMark.type >= MARK_TYPE_DOOR && tMark.type <= MARK_TYPE_MIRROR)
            ++vScenes[it->second].nMarks;
    }
    for (const NodeInfo &tNode : project.GetNodeList()) {
        auto it = mapSceneIndex.find(tNode.scene_id);
        if (it == mapSceneIndex.end())
            continue; // a node of no scene cannot be shown or walked again
        const std::string strEntry = NodeFolderName(tNode.node_id);
        // operator[] gives an empty archive list to a node that has none, which makes
        // UploadedState return false for it.
        vScenes[it->second].vNodes.push_back(NodeFacts(tNode, Member(pRecord, strEntry.c_str()), strInput, folders,
                                                       mapArchives[strEntry], mapPlacements[tNode.scene_id]));
    }
    return vScenes;
}

SiteCheck RunSiteCheck(const CProject &project)
{
    return CheckSite(GatherSiteFacts(project));
}
