// The open scanning project ("模型"): its header, scenes, scan nodes and layout
// marks, and the working objects the scan, download and verification code use
// while it is open. Every operation takes the project lock for its own access.
#pragma once

#include "project/download_queue.h"
#include "project/pack_progress.h"
#include "project/project_file.h"
#include "project/project_types.h"
#include "project/sweep_plan.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CDeviceLink; // the client of the device's JSON commands, made by the device code

// Key (folder name + file suffix) → (folder name, file suffix): the files every
// image position must have.
using ExpectedFileTable = std::map<std::string, std::pair<std::string, std::string>>;

class CProject
{
public:
    // strProjectRoot: data directory + "/project"; empty takes the configuration's.
    explicit CProject(std::string strProjectRoot = "");
    // Saves (with a fresh utime) when dirty and not closed.
    ~CProject();
    CProject(const CProject &) = delete;
    CProject &operator=(const CProject &) = delete;

    // Makes a new project on disk: guid, header, first scene "场景1", save
    // (which makes the folders) and the device calibration copy, all in a
    // hidden folder that is renamed into place at the end. false when the
    // project file could not be written or the folder not placed.
    bool CreateNew(const std::string &strName, const std::string &strCreator, const std::string &strDesp,
                   const std::string &strSweepParam, const std::string &strCustomerProjectId);
    // Loads the project of that folder; false (and the new-project flag set,
    // the project empty) when its project.js cannot be read.
    bool Open(const std::string &strGuid);

    const std::string &GetProjectRoot() const { return m_strProjectRoot; }
    std::string GetGuid() const;
    std::string GetProjectFolder() const;
    std::string GetProjectFilePath() const;
    bool IsNewProject() const;
    bool IsDirty() const;
    bool IsClosed() const;
    void SetClosed(bool bClosed);
    int32_t GetCurrentNodeId() const;
    void SetCurrentNodeId(int32_t nNodeId);
    int32_t GetCurrentSceneId() const;
    void SetCurrentSceneId(int32_t nSceneId);
    ProjectActivity GetActivity() const;
    void SetActivity(ProjectActivity eActivity);
    // From the device's reply to a scan start; copied into the header on save.
    void SetDeviceIdentity(const std::string &strSerial, const std::string &strVersion, const std::string &strMac);
    // The device's own parameters, cached when the project uses "default".
    void SetDevParam(const std::string &strDevParam);

    ProjectInfo GetProjectInfo() const;

    int32_t AddScene(const SceneInfo &tScene);
    bool GetScene(int32_t nSceneId, SceneInfo &tScene) const;
    bool SetScene(int32_t nSceneId, const SceneInfo &tScene);

    int32_t AddNode(NodeInfo &tTemplate, int32_t x, int32_t y);
    bool RemoveNode(int32_t nNodeId);
    bool GetNode(int32_t nNodeId, NodeInfo &tNode) const;
    bool SetNode(int32_t nNodeId, const NodeInfo &tNode);
    // Changes the node in place under the project lock, so that an edit of
    // some fields never rolls back others (the status) that a scan or a
    // download set meanwhile; false for an unknown node.
    bool UpdateNode(int32_t nNodeId, const std::function<void(NodeInfo &)> &fnEdit);
    bool SetNodeStatus(int32_t nNodeId, int32_t nStatus);
    int32_t GetNodeStatus(int32_t nNodeId) const; // -1 for an unknown node
    bool MarkNodeFailed(int32_t nNodeId);
    bool FindPrevNodeInScene(int32_t nNodeId, NodeInfo &tNode) const;
    bool IsLastNodeInScene(int32_t nNodeId) const;
    int32_t CountNodesInScene(int32_t nSceneId) const;
    bool AreNodesDone(int32_t nNodeId = -1) const;

    // Iteration over the stored records of a scene in ascending id order. The
    // pointers are valid only while the caller holds the project lock.
    using NodeIterator = std::map<int32_t, NodeInfo>::const_iterator;
    using MarkIterator = std::map<int32_t, MarkInfo>::const_iterator;
    const NodeInfo *FirstNodeOfScene(NodeIterator &it, int32_t nSceneId) const;
    const NodeInfo *NextNodeOfScene(NodeIterator &it, int32_t nSceneId) const;
    const MarkInfo *FirstMarkOfScene(MarkIterator &it, int32_t nSceneId) const;
    const MarkInfo *NextMarkOfScene(MarkIterator &it, int32_t nSceneId) const;

    // Up to n (always 5) nodes of the same scene nearest to the node, nearest
    // first, ties in ascending id order; returns their number.
    int32_t FindNearestNodes(int32_t nNodeId, int32_t *pOut, int32_t n) const;
    bool CanBeDoorNode(int32_t nNodeId) const;
    bool CanPointAt(int32_t nTargetId, int32_t nPointingId) const;

    int32_t AddMark(MarkInfo &tMark);
    bool GetMark(int32_t nMarkId, MarkInfo &tMark) const;
    bool SetMark(int32_t nMarkId, const MarkInfo &tMark);

    // Copies of all records in ascending id order.
    std::vector<SceneInfo> GetSceneList() const;
    std::vector<NodeInfo> GetNodeList() const;
    std::vector<MarkInfo> GetMarkList() const;

    void ClearNodeData(int32_t nNodeId);
    bool WriteNodeLog(int32_t nNodeId, const std::string &strText);
    void SetUploadStatus(int32_t nStatus);
    // Writes project.js atomically. bSettle turns interrupted scans (scanning,
    // downloading) into failed nodes first. false when the file could not be
    // written (the previous file is then intact).
    bool Save(bool bSettle);
    void ParseParams(const std::string &strParam);

    ImagePositionSet GetImagePositions() const;
    ExpectedFileTable GetExpectedFiles() const;
    // Bare names of the files already fetched from the device; true when new.
    bool AddDownloadedFile(const std::string &strName);
    bool IsFileDownloaded(const std::string &strName) const;
    size_t CountDownloadedFiles() const;
    // A file asked for again (it may have arrived cut short) leaves the set;
    // a new scan of a node starts with an empty set.
    bool RemoveDownloadedFile(const std::string &strName);
    void ClearDownloadedFiles();

    // Packing for upload (processing/compress_data.cpp): fuses each chosen
    // node's colour exposures and packs its data folders and the project
    // files into zipdata/. nNodeId -1 packs every node. A node archive that
    // cannot be made whole (7z failed, or a colour position not fused) is
    // reported as text and never as ready, so the upload ends incomplete.
    // true when base.7z was made; false for an unknown node, a stop asked by
    // the callback, or a failed base.7z.
    bool CompressData(int32_t nNodeId, std::vector<std::string> &vArchives, PackProgressCallback pfnCallback,
                      void *pContext);
    // Fuses the three exposures of every position (processing/enfuse_color_image.cpp).
    // false when a position could not be fused (or the callback asked to stop).
    bool EnfuseColorImage(const std::string &strSource, const std::string &strTarget,
                          const ImagePositionSet &setPositions, PackProgressCallback pfnCallback, void *pContext);
    // Node positions (layout pixels) and angles from the scene's map.txt and
    // scale (processing/projection_map.cpp); not marked dirty. false without
    // nodes or without a positive scale.
    bool ApplyProjectionMap(int nWidth, int nHeight, int32_t nSceneId);

    CDownloadQueue &GetDownloadQueue() { return m_downloadQueue; }
    // "http://" + device address + ":" + device command port.
    const std::string &GetDeviceUrl() const { return m_strDeviceUrl; }
    std::shared_ptr<CDeviceLink> GetDeviceLink() const;
    void SetDeviceLink(std::shared_ptr<CDeviceLink> pLink);

private:
    void ResetState(const std::string &strGuid);
    void CreateDeviceLink();
    void CopyDeviceFiles(int32_t nHSweepCount) const;
    void RebuildExpectedFiles(bool bSingleExposure, bool bSecondCamera, int32_t nDynamicDepth);
    void MakeNodeFolders(const std::string &strGuid, int32_t nNodeId, int32_t nSceneId) const;

    const std::string m_strProjectRoot;
    std::string m_strGuid;
    bool m_bNewProject = true;
    bool m_bDirty = false;
    bool m_bClosed = false;
    // The folder was read or placed: a save never makes it again once it
    // is gone (deleted in the project manager).
    bool m_bOnDisk = false;
    int32_t m_nCurrentNodeId = -1;
    int32_t m_nCurrentSceneId = 0;
    ProjectActivity m_eActivity = PROJECT_ACTIVITY_IDLE;
    std::string m_strDeviceSerial, m_strDeviceVersion, m_strDeviceMac;
    ProjectContent m_content;
    ImagePositionSet m_setPositions;
    ExpectedFileTable m_mapExpectedFiles;
    std::set<std::string> m_setDownloaded;
    std::string m_strDeviceUrl;
    std::shared_ptr<CDeviceLink> m_pDeviceLink;
    CDownloadQueue m_downloadQueue;
    uint64_t m_nSaveSequence = 0; // under the project lock
    std::mutex m_saveMutex;
    uint64_t m_nWrittenSequence = 0; // under m_saveMutex
};

// Removes what killed writers left below the project root: hidden half-made
// project folders of processes that have ended, and stale "project.js.tmp-*"
// files in the project folders. Returns how many were removed.
int RemoveStaleProjectSideFiles(const std::string &strProjectRoot);

// Stores the counts and flags of a parse in the header's derived fields.
void ApplySweepPlan(ProjectInfo &tInfo, const SweepPlan &tPlan);
