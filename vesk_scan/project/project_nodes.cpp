// CProject: scan nodes, their layout relations and their folders.
#include "app/debug_trace.h"
#include "app/file_utils.h"
#include "project/folder_remover.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "project/project_paths.h"

#include <unistd.h>

namespace
{

// The node's squared distance as the layout editing has always computed it:
// 32-bit integer arithmetic (wrapping), then converted to float.
float SquaredDistance(const NodeInfo &a, const NodeInfo &b)
{
    uint32_t dx = static_cast<uint32_t>(a.x) - static_cast<uint32_t>(b.x);
    uint32_t dy = static_cast<uint32_t>(a.y) - static_cast<uint32_t>(b.y);
    return static_cast<float>(static_cast<int32_t>(dx * dx + dy * dy));
}

} // namespace

// Stores a copy of tTemplate as a new node of the current scene and writes the stored values back
// into tTemplate; the folders are made after the lock is released. Example: with nodes 1, 2 and 5,
// the new node gets id 6, sequence 3 and pnode_id 5.
int32_t CProject::AddNode(NodeInfo &tTemplate, int32_t x, int32_t y)
{
    NodeInfo tStored = tTemplate;
    std::string strGuid;
    {
        CProjectLockGuard lock(ProjectLock());
        auto &mapNodes = m_content.mapNodes;
        // The map is ordered by id, so rbegin holds the largest; the id of a removed node comes
        // back only if it was the largest.
        tStored.node_id = mapNodes.empty() ? 1 : mapNodes.rbegin()->first + 1;
        tStored.sequence = static_cast<int32_t>(mapNodes.size());
        tStored.scene_id = m_nCurrentSceneId;
        // Points at the id just below, whether or not a node with that id exists.
        tStored.pnode_id = tStored.node_id - 1;
        tStored.type = NODE_TYPE_NORMAL;
        tStored.status = NODE_STATUS_READY;
        // The sum is taken as uint32_t, so it wraps rather than overflowing signed arithmetic.
        tStored.x = static_cast<int32_t>(static_cast<uint32_t>(x) + 48u);
        tStored.y = y;
        mapNodes[tStored.node_id] = tStored;
        m_bDirty = true;
        strGuid = m_strGuid;
    }
    tTemplate = tStored;
    MakeNodeFolders(strGuid, tStored.node_id, tStored.scene_id);
    return tStored.node_id;
}

void CProject::MakeNodeFolders(const std::string &strGuid, int32_t nNodeId, int32_t nSceneId) const
{
    for (const std::string &strKind : NodeKindFolders())
        MakeFoldersForPath(NodeDataFolder(m_strProjectRoot, strGuid, strKind, nNodeId) + "/");
    MakeFoldersForPath(NodeOutputFolder(m_strProjectRoot, strGuid, nNodeId));
    MakeFoldersForPath(SceneOutputFolder(m_strProjectRoot, strGuid, nSceneId));
}

// Returns false and changes nothing when no node has that id; removing the current node leaves no
// current node (-1).
bool CProject::RemoveNode(int32_t nNodeId)
{
    std::string strGuid;
    {
        CProjectLockGuard lock(ProjectLock());
        if (m_content.mapNodes.erase(nNodeId) == 0)
            return false;
        if (m_nCurrentNodeId == nNodeId)
            m_nCurrentNodeId = -1;
        m_bDirty = true;
        strGuid = m_strGuid;
    }
    // The node's "base" files and its output folders stay.
    for (const std::string &strKind : RemovedKindFolders())
        RemoveFolderInBackground(NodeDataFolder(m_strProjectRoot, strGuid, strKind, nNodeId));
    return true;
}

bool CProject::GetNode(int32_t nNodeId, NodeInfo &tNode) const
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapNodes.find(nNodeId);
    if (it == m_content.mapNodes.end())
        return false;
    tNode = it->second;
    return true;
}

bool CProject::SetNode(int32_t nNodeId, const NodeInfo &tNode)
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapNodes.find(nNodeId);
    if (it == m_content.mapNodes.end())
        return false;
    // Replaces the whole record, which stays under key nNodeId whatever node_id tNode carries.
    it->second = tNode;
    m_bDirty = true;
    return true;
}

bool CProject::UpdateNode(int32_t nNodeId, const std::function<void(NodeInfo &)> &fnEdit)
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapNodes.find(nNodeId);
    if (it == m_content.mapNodes.end())
        return false;
    // fnEdit runs with the project lock held; the lock is recursive, so fnEdit may call other
    // project operations. The node is marked dirty even if fnEdit changed nothing.
    fnEdit(it->second);
    m_bDirty = true;
    return true;
}

bool CProject::SetNodeStatus(int32_t nNodeId, int32_t nStatus)
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapNodes.find(nNodeId);
    if (it == m_content.mapNodes.end())
        return false;
    it->second.status = nStatus;
    m_bDirty = true;
    return true;
}

int32_t CProject::GetNodeStatus(int32_t nNodeId) const
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapNodes.find(nNodeId);
    return it == m_content.mapNodes.end() ? -1 : it->second.status;
}

bool CProject::MarkNodeFailed(int32_t nNodeId)
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapNodes.find(nNodeId);
    if (it == m_content.mapNodes.end())
        return false;
    it->second.status = NODE_STATUS_FAILED;
    it->second.error = NODE_ERROR_ABORTED;
    m_bDirty = true;
    return true;
}

// Finds the node with the next smaller id in the same scene by walking back through the id-ordered
// map; false when the node is missing or first in its scene.
bool CProject::FindPrevNodeInScene(int32_t nNodeId, NodeInfo &tNode) const
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapNodes.find(nNodeId);
    if (it == m_content.mapNodes.end())
        return false;
    const int32_t nSceneId = it->second.scene_id;
    while (it != m_content.mapNodes.begin()) {
        --it;
        if (it->second.scene_id == nSceneId) {
            tNode = it->second;
            return true;
        }
    }
    return false;
}

// An id with no node also gives false, the same answer as when a later node shares the scene.
bool CProject::IsLastNodeInScene(int32_t nNodeId) const
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapNodes.find(nNodeId);
    if (it == m_content.mapNodes.end())
        return false;
    const int32_t nSceneId = it->second.scene_id;
    for (++it; it != m_content.mapNodes.end(); ++it) {
        if (it->second.scene_id == nSceneId)
            return false;
    }
    return true;
}

int32_t CProject::CountNodesInScene(int32_t nSceneId) const
{
    CProjectLockGuard lock(ProjectLock());
    int32_t nCount = 0;
    for (const auto &[nId, tNode] : m_content.mapNodes)
        nCount += tNode.scene_id == nSceneId ? 1 : 0;
    return nCount;
}

// An nNodeId of -1 asks about every node. An empty project is never done, and a missing single
// node is not done.
bool CProject::AreNodesDone(int32_t nNodeId) const
{
    CProjectLockGuard lock(ProjectLock());
    const auto &mapNodes = m_content.mapNodes;
    if (mapNodes.empty())
        return false;
    if (nNodeId != -1) {
        auto it = mapNodes.find(nNodeId);
        return it != mapNodes.end() && it->second.status == NODE_STATUS_DONE;
    }
    for (const auto &[nId, tNode] : mapNodes) {
        if (tNode.status != NODE_STATUS_DONE)
            return false;
    }
    return true;
}

// Takes no lock: the caller must hold ProjectLock across this call and the NextNodeOfScene calls
// that continue with it, since erasing the node it points at would invalidate it.
const NodeInfo *CProject::FirstNodeOfScene(NodeIterator &it, int32_t nSceneId) const
{
    it = m_content.mapNodes.begin();
    while (it != m_content.mapNodes.end() && it->second.scene_id != nSceneId)
        ++it;
    return it == m_content.mapNodes.end() ? nullptr : &it->second;
}

const NodeInfo *CProject::NextNodeOfScene(NodeIterator &it, int32_t nSceneId) const
{
    // Past the end stays past the end, so calls after the last node keep returning nullptr.
    if (it == m_content.mapNodes.end())
        return nullptr;
    do
        ++it;
    while (it != m_content.mapNodes.end() && it->second.scene_id != nSceneId);
    return it == m_content.mapNodes.end() ? nullptr : &it->second;
}

// Writes up to n ids of other nodes in the same scene into pOut, nearest first, and returns how
// many; pOut must hold n entries.
int32_t CProject::FindNearestNodes(int32_t nNodeId, int32_t *pOut, int32_t n) const
{
    CProjectLockGuard lock(ProjectLock());
    auto itSelf = m_content.mapNodes.find(nNodeId);
    if (itSelf == m_content.mapNodes.end() || n <= 0)
        return 0;
    const NodeInfo &tSelf = itSelf->second;
    // A running budget of distances: the threshold T is the mean of what is
    // kept, with 4,000,000 per free place, so far nodes stop being considered.
    std::multimap<float, int32_t> mapNearest;
    // S is the sum of the kept distances plus 4,000,000 per free place, and T is S over the number
    // kept. With n = 2, distances 1e6 then 3e6 give T 5e6 then 2e6. A third distance of 1.5e6
    // replaces 3e6, S becomes 2.5e6 and T becomes 1.25e6.
    float S = static_cast<float>(n) * 4000000.0f;
    float T = S;
    for (const auto &[nId, tNode] : m_content.mapNodes) {
        if (nId == nNodeId || tNode.scene_id != tSelf.scene_id)
            continue;
        float d = SquaredDistance(tNode, tSelf);
        if (!(d < T))
            continue;
        // Inserting at upper_bound puts equal distances in arrival order, so the earlier id comes
        // first and survives a drop.
        mapNearest.insert(mapNearest.upper_bound(d), {d, nId});
        if (static_cast<int32_t>(mapNearest.size()) > n) {
            // After the insert, position n holds the largest kept distance. If the new one is the
            // largest, it drops itself and S is unchanged.
            auto itDrop = std::next(mapNearest.begin(), n);
            S = S + d - itDrop->first;
            mapNearest.erase(itDrop);
        } else {
            S = S + d - 4000000.0f;
        }
        T = S / static_cast<float>(mapNearest.size());
    }
    int32_t nCount = 0;
    for (const auto &[d, nId] : mapNearest)
        pOut[nCount++] = nId;
    return nCount;
}

// A node may become a door while fewer than two nodes name it as pnode_id.
bool CProject::CanBeDoorNode(int32_t nNodeId) const
{
    CProjectLockGuard lock(ProjectLock());
    int nPointing = 0;
    for (const auto &[nId, tNode] : m_content.mapNodes)
        nPointing += tNode.pnode_id == nNodeId ? 1 : 0;
    return nPointing < 2;
}

// True when the target is missing or is not a door; a door accepts no pointing node other than
// nPointingId.
bool CProject::CanPointAt(int32_t nTargetId, int32_t nPointingId) const
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapNodes.find(nTargetId);
    if (it == m_content.mapNodes.end() || it->second.type != NODE_TYPE_DOOR)
        return true;
    for (const auto &[nId, tNode] : m_content.mapNodes) {
        if (nId != nPointingId && tNode.pnode_id == nTargetId)
            return false;
    }
    return true;
}

// Empties the cleared kinds by deleting and remaking each folder, then removes the summary file.
// The result of unlink is not checked, so a missing summary is not an error.
void CProject::ClearNodeData(int32_t nNodeId)
{
    const std::string strGuid = GetGuid();
    for (const std::string &strKind : ClearedKindFolders()) {
        std::string strFolder = NodeDataFolder(m_strProjectRoot, strGuid, strKind, nNodeId);
        DebugTrace("Del<%s>\n", strFolder.c_str());
        DeleteTree(strFolder, true, false);
        MakeFolder(strFolder);
    }
    std::string strSummary = NodeSummaryFile(m_strProjectRoot, strGuid, nNodeId);
    unlink(strSummary.c_str());
}
