/*
 * CProject holds one open project in memory: its info, scenes, marks and nodes, the image
 * positions and expected file names derived from the sweep parameter, the downloaded-file set and
 * the device link. Its accessors take the process-wide project lock, while disk writes happen
 * outside it. CreateNew and Open reset the state, set the device URL and parse the sweep
 * parameter. Content setters mark the project dirty, and Save writes a snapshot numbered so that
 * an older one never replaces a newer file. The destructor saves a dirty project that is not
 * closed.
 */
#include "project/project.h"

#include "app/config.h"
#include "app/debug_trace.h"
#include "app/file_utils.h"
#include "project/atomic_file.h"
#include "project/delete_project.h"
#include "project/fixed_text.h"
#include "project/json_file.h"
#include "project/project_guid.h"
#include "project/project_lock.h"
#include "project/project_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool PathExists(const std::string &strPath)
{
    struct stat st {
    };
    return lstat(strPath.c_str(), &st) == 0;
}

// A guid whose folder already exists would mix two projects in one folder (two
// processes sharing "id.tmp", or a counter file that was reset): take the next.
std::string MakeUnusedGuid(const std::string &strProjectRoot)
{
    std::string strGuid = MakeProjectGuid();
    // After 1000 taken guids, the last one made is returned as it is.
    for (int i = 0; i < 1000 && PathExists(ProjectFolder(strProjectRoot, strGuid)); ++i)
        strGuid = MakeProjectGuid();
    return strGuid;
}

// A guid names one folder directly below the project root.
bool IsFolderName(const std::string &strGuid)
{
    // Control characters never: the name reaches psftp batch files and command lines.
    return !strGuid.empty() && strGuid != "." && strGuid != ".." && strGuid.find('/') == std::string::npos &&
           std::none_of(strGuid.begin(), strGuid.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Hidden by the leading dot; RemoveStaleProjectSideFiles recognises these folders by this prefix
// and reads the pid that follows it.
const char *const STAGING_PREFIX = ".creating-";

// The hidden folder a new project is built in before it is renamed into place.
std::string StagingFolderName(const std::string &strGuid)
{
    // Pid 4321 and guid "g" give ".creating-4321-g", which IsWriterGone can test after the creator
    // has died.
    return STAGING_PREFIX + std::to_string(getpid()) + "-" + strGuid;
}

} // namespace

int RemoveStaleProjectSideFiles(const std::string &strProjectRoot)
{
    std::unique_ptr<FolderNode> pListing = ListFolder(strProjectRoot, 2);
    if (!pListing)
        return 0;
    int nRemoved = 0;
    const std::string strPrefix = STAGING_PREFIX;
    for (const FolderNode &tFolder : pListing->vFolders) {
        if (tFolder.strName.compare(0, strPrefix.size(), strPrefix) == 0) {
            // strtol reads the pid after the prefix. A name without digits yields 0, which
            // IsWriterGone never reports as gone, so such a folder is kept.
            if (IsWriterGone(strtol(tFolder.strName.c_str() + strPrefix.size(), nullptr, 10)) &&
                DeleteProjectFolder(strProjectRoot, tFolder.strName)) {
                DebugTrace("Removed half-made project %s\n", tFolder.strPath.c_str());
                ++nRemoved;
            }
        } else if (!tFolder.strName.empty() && tFolder.strName[0] != '.') {
            nRemoved += RemoveStaleSideFiles(tFolder.strPath, "project.js");
        }
    }
    return nRemoved;
}

// Copies the counts and flags of a parsed sweep parameter into the info; ParseParams keeps the
// positions and the expected files separately.
void ApplySweepPlan(ProjectInfo &tInfo, const SweepPlan &tPlan)
{
    tInfo.y_flag = tPlan.bYFlag;
    tInfo.single_exposure = tPlan.bSingleExposure;
    tInfo.hsweep_count = tPlan.nCountOfHSweep;
    tInfo.image_count = tPlan.nCountOfImage;
    tInfo.dynamic_depth_frame_count = tPlan.nCountOfDynamicDepthFrame;
    tInfo.color_image_count = tPlan.nCountOfColorImage;
    tInfo.position_count = tPlan.nCountOfPosition;
    tInfo.second_camera_image_count = tPlan.nCountOfSecondCameraImage;
}

CProject::CProject(std::string strProjectRoot)
    : m_strProjectRoot(strProjectRoot.empty() ? GetConfig().GetProjectRoot() : std::move(strProjectRoot))
{
}

CProject::~CProject()
{
    // The dirty test and the utime stamp happen under the lock. Save takes the lock itself, so it
    // runs after the guard is released.
    bool bSave = false;
    {
        CProjectLockGuard lock(ProjectLock());
        bSave = m_bDirty && !m_bClosed;
        if (bSave)
            CopyFixedText(m_content.tInfo.utime, NowText());
    }
    if (bSave)
        Save(false);
    {
        CProjectLockGuard lock(ProjectLock());
        m_pDeviceLink.reset();
    }
    m_downloadQueue.Clear();
}

// Called with the lock held by CreateNew and Open. It clears everything from any previous project
// and marks the project as new and not on disk.
void CProject::ResetState(const std::string &strGuid)
{
    m_strGuid = strGuid;
    m_bNewProject = true;
    m_bDirty = false;
    m_bClosed = false;
    m_bOnDisk = false;
    m_nCurrentNodeId = -1;
    m_nCurrentSceneId = 0;
    m_eActivity = PROJECT_ACTIVITY_IDLE;
    // The device identity of a scan belongs to the project it was made for.
    m_strDeviceSerial.clear();
    m_strDeviceVersion.clear();
    m_strDeviceMac.clear();
    m_content = ProjectContent();
    m_setPositions.clear();
    m_mapExpectedFiles.clear();
    m_setDownloaded.clear();
}

// The URL is built outside the lock, and only the assignment is locked.
void CProject::CreateDeviceLink()
{
    // The link's client is made by the device code on first use of this endpoint.
    std::string strUrl = "http://" + GetConfig().GetDeviceAddress() + ":" + GetConfig().GetDeviceControlPort();
    CProjectLockGuard lock(ProjectLock());
    m_strDeviceUrl = std::move(strUrl);
}

bool CProject::CreateNew(const std::string &strName, const std::string &strCreator, const std::string &strDesp,
                         const std::string &strSweepParam, const std::string &strCustomerProjectId)
{
    // Staging folders and temporary project files left by ended processes are cleared before a new
    // project is made.
    RemoveStaleProjectSideFiles(m_strProjectRoot);
    std::string strGuid = MakeUnusedGuid(m_strProjectRoot);
    // Built under a hidden name and renamed into place when complete: a crash
    // meanwhile leaves no half-made project in the list, only a hidden folder
    // that the next creation removes.
    const std::string strStaging = StagingFolderName(strGuid);
    std::string strParam;
    {
        CProjectLockGuard lock(ProjectLock());
        // m_strGuid is the staging name until the rename, so Save and CopyDeviceFiles write into
        // the hidden folder, while t.guid already holds the final guid.
        ResetState(strStaging);
        ProjectInfo &t = m_content.tInfo;
        t.scene_count = 1;
        CopyFixedText(t.guid, strGuid);
        CopyFixedText(t.ctime, NowText());
        CopyFixedText(t.utime, t.ctime);
        CopyFixedText(t.creator, strCreator);
        CopyFixedText(t.name, strName);
        CopyFixedText(t.desp, strDesp);
        CopyFixedText(t.customer_project_id, strCustomerProjectId);
        CopyFixedText(t.sweep_param, strSweepParam);
        CopyFixedText(t.oper_ver, OPERATOR_VERSION);
        // Copied out so that ParseParams, which takes the lock itself, runs after the guard ends.
        // It reads the stored text, which has already been cut to the field's size.
        strParam = t.sweep_param;
    }
    CreateDeviceLink();
    // The default parameter is not parsed, so the plan stays as ResetState left it.
    if (strParam != SWEEP_PARAM_DEFAULT)
        ParseParams(strParam);
    SceneInfo tScene;
    CopyFixedText(tScene.name, "场景1");
    CopyFixedText(tScene.desp, "默认场景");
    AddScene(tScene);
    // m_bOnDisk is still false here, so Save does not require an existing folder and creates the
    // staging folders itself.
    bool bSaved = Save(false);
    // Device files are copied whether or not the save worked; only the rename decides the result.
    CopyDeviceFiles(GetProjectInfo().hsweep_count);
    const std::string strStagingPath = ProjectFolder(m_strProjectRoot, strStaging);
    // The rename happens only after a successful save, so a project placed here has its project
    // file. A failed save or rename removes the staging folder.
    bool bPlaced = bSaved && rename(strStagingPath.c_str(), ProjectFolder(m_strProjectRoot, strGuid).c_str()) == 0;
    if (!bPlaced) {
        DebugTrace("Create project %s failed: %s\n", strGuid.c_str(), strerror(errno));
        DeleteProjectFolder(m_strProjectRoot, strStaging);
    }
    // m_strGuid switches to the final guid in every case; m_bOnDisk is true only when the folder
    // was placed.
    CProjectLockGuard lock(ProjectLock());
    m_strGuid = strGuid;
    m_bOnDisk = bPlaced;
    return bPlaced;
}

bool CProject::Open(const std::string &strGuid)
{
    std::string strParam;
    bool bLoaded = false;
    {
        CProjectLockGuard lock(ProjectLock());
        ResetState(strGuid);
        // Tested before any path is built, so a guid such as ".." or "a/b" never reaches the file
        // system and simply fails to load.
        if (IsFolderName(strGuid))
            RemoveStaleSideFiles(ProjectFolder(m_strProjectRoot, strGuid), "project.js");
        ProjectContent tContent;
        // Loaded into a local and moved in only on success, so a failed load leaves the reset
        // content in place.
        bLoaded = IsFolderName(strGuid) && LoadProjectFile(ProjectFilePath(m_strProjectRoot, strGuid), tContent);
        if (bLoaded) {
            m_content = std::move(tContent);
            // The folder is the project's identity on disk: a copied or renamed
            // project folder must not write into the folder its file names.
            if (strcmp(m_content.tInfo.guid, strGuid.c_str()) != 0)
                DebugTrace("Project folder %s holds guid <%s>\n", strGuid.c_str(), m_content.tInfo.guid);
            // An empty stored guid is filled from the folder name. A different non-empty guid is
            // only logged, and m_strGuid keeps naming the folder.
            if (m_content.tInfo.guid[0] == '\0')
                CopyFixedText(m_content.tInfo.guid, strGuid);
        }
        // A project that failed to load counts as new and not on disk, so a later Save makes its
        // folder without checking that it exists.
        m_bNewProject = !bLoaded;
        m_bOnDisk = bLoaded;
        const ProjectInfo &t = m_content.tInfo;
        // When the sweep parameter is the default, the stored dev_param decides the plan.
        strParam = strcmp(t.sweep_param, SWEEP_PARAM_DEFAULT) == 0 ? t.dev_param : t.sweep_param;
    }
    CreateDeviceLink();
    ParseParams(strParam);
    return bLoaded;
}

void CProject::CopyDeviceFiles(int32_t nHSweepCount) const
{
    const std::string strTarget = DeviceFolder(GetProjectFolder());
    // Every file of the "device" folder, relative to the working directory, is copied; failures
    // are logged and skipped.
    if (std::unique_ptr<FolderNode> pListing = ListFolder("device", 1)) {
        for (const FolderEntry &tFile : pListing->vFiles) {
            CopyResult eResult = CopyFileChecked(tFile.strPath, strTarget + tFile.strName);
            if (eResult != CopyResult::Ok)
                DebugTrace("Copy %s: %s\n", tFile.strPath.c_str(), CopyResultText(eResult));
        }
    }
    // Only 6 or 8 horizontal sweeps have a motor extrinsics file: 8 copies extrinsics_3X8.txt as
    // extrinsics_motor.txt, and any other count copies nothing.
    const char *pszExtrinsics = nHSweepCount == 6   ? "device/extrinsics_3X6.txt"
                                : nHSweepCount == 8 ? "device/extrinsics_3X8.txt"
                                                    : nullptr;
    if (pszExtrinsics != nullptr) {
        CopyResult eResult = CopyFileChecked(pszExtrinsics, strTarget + "extrinsics_motor.txt");
        if (eResult != CopyResult::Ok)
            DebugTrace("Copy %s: %s\n", pszExtrinsics, CopyResultText(eResult));
    }
}

std::string CProject::GetGuid() const
{
    CProjectLockGuard lock(ProjectLock());
    return m_strGuid;
}

std::string CProject::GetProjectFolder() const
{
    return ProjectFolder(m_strProjectRoot, GetGuid());
}

std::string CProject::GetProjectFilePath() const
{
    return ProjectFilePath(m_strProjectRoot, GetGuid());
}

// Each generated getter returns a copy taken under the project lock, so callers hold no reference
// into shared state.
#define VESK_LOCKED_GETTER(type, name, member)                                                                         \
    type CProject::name() const                                                                                        \
    {                                                                                                                  \
        CProjectLockGuard lock(ProjectLock());                                                                         \
        return member;                                                                                                 \
    }
// Setters generated this way do not mark the project dirty.
#define VESK_LOCKED_SETTER(type, name, member)                                                                         \
    void CProject::name(type value)                                                                                    \
    {                                                                                                                  \
        CProjectLockGuard lock(ProjectLock());                                                                         \
        member = value;                                                                                                \
    }

VESK_LOCKED_GETTER(bool, IsNewProject, m_bNewProject)
VESK_LOCKED_GETTER(bool, IsDirty, m_bDirty)
VESK_LOCKED_GETTER(bool, IsClosed, m_bClosed)
VESK_LOCKED_SETTER(bool, SetClosed, m_bClosed)
VESK_LOCKED_GETTER(int32_t, GetCurrentNodeId, m_nCurrentNodeId)
VESK_LOCKED_SETTER(int32_t, SetCurrentNodeId, m_nCurrentNodeId)
VESK_LOCKED_GETTER(int32_t, GetCurrentSceneId, m_nCurrentSceneId)
VESK_LOCKED_SETTER(int32_t, SetCurrentSceneId, m_nCurrentSceneId)
VESK_LOCKED_GETTER(ProjectActivity, GetActivity, m_eActivity)
VESK_LOCKED_SETTER(ProjectActivity, SetActivity, m_eActivity)
VESK_LOCKED_GETTER(ProjectInfo, GetProjectInfo, m_content.tInfo)
VESK_LOCKED_GETTER(ImagePositionSet, GetImagePositions, m_setPositions)
VESK_LOCKED_GETTER(ExpectedFileTable, GetExpectedFiles, m_mapExpectedFiles)
VESK_LOCKED_GETTER(size_t, CountDownloadedFiles, m_setDownloaded.size())
VESK_LOCKED_GETTER(std::shared_ptr<CDeviceLink>, GetDeviceLink, m_pDeviceLink)
VESK_LOCKED_SETTER(std::shared_ptr<CDeviceLink>, SetDeviceLink, m_pDeviceLink)

void CProject::SetDeviceIdentity(const std::string &strSerial, const std::string &strVersion, const std::string &strMac)
{
    CProjectLockGuard lock(ProjectLock());
    m_strDeviceSerial = strSerial;
    m_strDeviceVersion = strVersion;
    m_strDeviceMac = strMac;
}

void CProject::SetDevParam(const std::string &strDevParam)
{
    CProjectLockGuard lock(ProjectLock());
    CopyFixedText(m_content.tInfo.dev_param, strDevParam);
    m_bDirty = true;
}

bool CProject::AddDownloadedFile(const std::string &strName)
{
    CProjectLockGuard lock(ProjectLock());
    // true only when the name was not yet in the set; a duplicate changes nothing.
    return m_setDownloaded.insert(strName).second;
}

bool CProject::IsFileDownloaded(const std::string &strName) const
{
    CProjectLockGuard lock(ProjectLock());
    return m_setDownloaded.count(strName) != 0;
}

bool CProject::RemoveDownloadedFile(const std::string &strName)
{
    CProjectLockGuard lock(ProjectLock());
    return m_setDownloaded.erase(strName) != 0;
}

void CProject::ClearDownloadedFiles()
{
    CProjectLockGuard lock(ProjectLock());
    m_setDownloaded.clear();
}

int32_t CProject::AddScene(const SceneInfo &tScene)
{
    CProjectLockGuard lock(ProjectLock());
    auto &mapScenes = m_content.mapScenes;
    // Ids continue after the highest one in use: scenes 0 and 3 give 4 next, and an empty map
    // starts at 0. Any scene_id the caller passed is overwritten, and scene_count follows the map
    // size.
    int32_t nId = mapScenes.empty() ? 0 : mapScenes.rbegin()->first + 1;
    SceneInfo tStored = tScene;
    tStored.scene_id = nId;
    mapScenes[nId] = tStored;
    m_content.tInfo.scene_count = static_cast<int32_t>(mapScenes.size());
    m_bDirty = true;
    return nId;
}

bool CProject::GetScene(int32_t nSceneId, SceneInfo &tScene) const
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapScenes.find(nSceneId);
    if (it == m_content.mapScenes.end())
        return false;
    tScene = it->second;
    return true;
}

bool CProject::SetScene(int32_t nSceneId, const SceneInfo &tScene)
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapScenes.find(nSceneId);
    if (it == m_content.mapScenes.end())
        return false;
    // The whole record is stored, including whatever scene_id tScene carries; the map key stays
    // nSceneId.
    it->second = tScene;
    m_bDirty = true;
    return true;
}

int32_t CProject::AddMark(MarkInfo &tMark)
{
    CProjectLockGuard lock(ProjectLock());
    auto &mapMarks = m_content.mapMarks;
    // Mark ids start at 1 and follow the highest one; the id is also written back into the
    // caller's tMark.
    tMark.mark_id = mapMarks.empty() ? 1 : mapMarks.rbegin()->first + 1;
    mapMarks[tMark.mark_id] = tMark;
    m_bDirty = true;
    return tMark.mark_id;
}

bool CProject::GetMark(int32_t nMarkId, MarkInfo &tMark) const
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapMarks.find(nMarkId);
    if (it == m_content.mapMarks.end())
        return false;
    tMark = it->second;
    return true;
}

bool CProject::SetMark(int32_t nMarkId, const MarkInfo &tMark)
{
    CProjectLockGuard lock(ProjectLock());
    auto it = m_content.mapMarks.find(nMarkId);
    if (it == m_content.mapMarks.end())
        return false;
    it->second = tMark;
    m_bDirty = true;
    return true;
}

// Walks the marks in id order, skipping those of other scenes. It takes no lock itself, and the
// returned pointer points into the stored map.
const MarkInfo *CProject::FirstMarkOfScene(MarkIterator &it, int32_t nSceneId) const
{
    it = m_content.mapMarks.begin();
    while (it != m_content.mapMarks.end() && it->second.scene_id != nSceneId)
        ++it;
    return it == m_content.mapMarks.end() ? nullptr : &it->second;
}

const MarkInfo *CProject::NextMarkOfScene(MarkIterator &it, int32_t nSceneId) const
{
    // An iterator already at the end stays there, so further calls keep returning nullptr.
    if (it == m_content.mapMarks.end())
        return nullptr;
    do
        ++it;
    while (it != m_content.mapMarks.end() && it->second.scene_id != nSceneId);
    return it == m_content.mapMarks.end() ? nullptr : &it->second;
}

// Copies the records into a vector in ascending id order, so the list getters hand out snapshots.
template <typename Record> static std::vector<Record> Values(const std::map<int32_t, Record> &mapRecords)
{
    std::vector<Record> v;
    v.reserve(mapRecords.size());
    for (const auto &[nId, tRecord] : mapRecords)
        v.push_back(tRecord);
    return v;
}

VESK_LOCKED_GETTER(std::vector<SceneInfo>, GetSceneList, Values(m_content.mapScenes))
VESK_LOCKED_GETTER(std::vector<NodeInfo>, GetNodeList, Values(m_content.mapNodes))
VESK_LOCKED_GETTER(std::vector<MarkInfo>, GetMarkList, Values(m_content.mapMarks))

void CProject::SetUploadStatus(int32_t nStatus)
{
    CProjectLockGuard lock(ProjectLock());
    m_content.tInfo.upload_status = nStatus;
    CopyFixedText(m_content.tInfo.upload_time, NowText());
    m_bDirty = true;
}

void CProject::ParseParams(const std::string &strParam)
{
    SweepPlan tPlan = ParseSweepParam(strParam);
    DebugTrace("nCountOfHSweep=%d,nCountOfImage=%d,nCountOfDynamicDepthFrame=%d\n", tPlan.nCountOfHSweep,
               tPlan.nCountOfImage, tPlan.nCountOfDynamicDepthFrame);
    CProjectLockGuard lock(ProjectLock());
    ApplySweepPlan(m_content.tInfo, tPlan);
    m_setPositions = std::move(tPlan.setPositions);
    // The expected files depend on exposure, second camera and dynamic depth, so they are rebuilt
    // on every parse, with the lock held.
    RebuildExpectedFiles(tPlan.bSingleExposure, tPlan.bSecondCamera, tPlan.nCountOfDynamicDepthFrame);
}

// Keys are the folder plus the suffix: "color" with "_color_2.jpg" gives "color_color_2.jpg", and
// "color2" with "_color.jpg" gives "color2_color.jpg", which stays distinct from
// "color_color.jpg".
void CProject::RebuildExpectedFiles(bool bSingleExposure, bool bSecondCamera, int32_t nDynamicDepth)
{
    m_mapExpectedFiles.clear();
    auto add = [this](const char *pszFolder, const char *pszSuffix) {
        m_mapExpectedFiles[std::string(pszFolder) + pszSuffix] = {pszFolder, pszSuffix};
    };
    add("align", "_align.jpg");
    add("color", "_color.jpg");
    if (!bSingleExposure) {
        add("color", "_color_2.jpg");
        add("color", "_color_3.jpg");
    }
    add("depth", "_depth_0.png");
    if (bSecondCamera)
        add("color2", "_color.jpg");
    if (nDynamicDepth != 0)
        add("depth2", "_depth.png");
}

bool CProject::Save(bool bSettle)
{
    Json::Value jsProject;
    std::string strGuid;
    uint64_t nSequence = 0;
    bool bOnDisk = false;
    {
        CProjectLockGuard lock(ProjectLock());
        bOnDisk = m_bOnDisk;
        ProjectInfo &t = m_content.tInfo;
        // Device identity fields are overwritten only when known, capped at 15, 127 and 63 bytes;
        // an empty value keeps what was loaded.
        if (!m_strDeviceSerial.empty())
            CopyFixedText(t.dev_id, m_strDeviceSerial, 15);
        if (!m_strDeviceVersion.empty())
            CopyFixedText(t.dev_ver, m_strDeviceVersion, 127);
        if (!m_strDeviceMac.empty())
            CopyFixedText(t.dev_mac, m_strDeviceMac, 63);
        for (auto &[nId, tNode] : m_content.mapNodes) {
            // With bSettle, nodes still scanning or downloading become failed in memory as well as
            // in the snapshot.
            if (bSettle && (tNode.status == NODE_STATUS_ON_SCANNING || tNode.status == NODE_STATUS_ON_DOWNLOADING))
                tNode.status = NODE_STATUS_FAILED;
        }
        jsProject = ProjectToJson(m_content);
        strGuid = m_strGuid;
        nSequence = ++m_nSaveSequence;
    }
    // Folders and file outside the project lock, so other threads are not held
    // up by the disk. Saves from two threads write in the order of their
    // snapshots; an older snapshot never replaces a newer file.
    std::lock_guard<std::mutex> saveLock(m_saveMutex);
    // Thread A takes snapshot 5 and thread B takes 6; B writes first. A then finds 5 < 6 and
    // returns true without writing, because newer content is already on disk.
    if (nSequence < m_nWrittenSequence)
        return true;
    const std::string strPath = ProjectFilePath(m_strProjectRoot, strGuid);
    struct stat st {
    };
    // Only a project known to be on disk is checked; a new or staging project has no folder yet
    // and gets one below.
    if (bOnDisk && (stat(ProjectFolder(m_strProjectRoot, strGuid).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        // Deleted under us: writing would bring back an empty shell of it.
        DebugTrace("Project folder %s is gone: not saved\n", strGuid.c_str());
        return false;
    }
    MakeFoldersForPath(strPath);
    for (const std::string &strKind : SaveKindFolders())
        MakeFoldersForPath(ProjectFolder(m_strProjectRoot, strGuid) + "/input/" + strKind + "/");
    if (!WriteJsonFile(strPath, jsProject))
        return false;
    // Updated only after a successful write, so a failed save does not stop a later attempt by an
    // older snapshot.
    m_nWrittenSequence = nSequence;
    return true;
}

bool CProject::WriteNodeLog(int32_t nNodeId, const std::string &strText)
{
    // The node log is replaced whole, with a line end appended, after its folders are made.
    std::string strPath = NodeLogFile(m_strProjectRoot, GetGuid(), nNodeId);
    MakeFoldersForPath(strPath);
    return WriteFileAtomic(strPath, strText + "\n");
}
