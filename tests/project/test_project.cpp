// CProject: creation and opening on disk, ids, nodes and their relations,
// marks, saving and closing.
#include "project/atomic_file.h"
#include "project/fixed_text.h"
#include "project/folder_remover.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "project/project_paths.h"
#include "project/sweep_plan.h"
#include "temp_dir.h"

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// A start directory with calibration files and a data directory, made the
// current directory as the console does at start.
class ProjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(m_szOldDir, sizeof(m_szOldDir)), nullptr);
        ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
        ASSERT_TRUE(WriteTextFile("device/intrinsics.txt", "fx=1\n"));
        ASSERT_TRUE(WriteTextFile("device/extrinsics_3X6.txt", "six\n"));
        ASSERT_TRUE(WriteTextFile("device/extrinsics_3X8.txt", "eight\n"));
        fs::create_directories("device/sub");
    }
    void TearDown() override
    {
        // Node removals run in the background. Waiting here keeps them from still working in the
        // temporary directory after the test has ended.
        WaitForBackgroundRemovals(10000);
        ASSERT_EQ(chdir(m_szOldDir), 0);
    }

    // Creates a project under m_strRoot with a fixed name, operator, description and customer id.
    // EXPECT rather than ASSERT lets a failed creation be reported while the test still gets the
    // object back.
    std::unique_ptr<CProject> Create(const std::string &strParam = "-Cxtion3: -mhc0")
    {
        auto p = std::make_unique<CProject>(m_strRoot);
        EXPECT_TRUE(p->CreateNew("样板间", "op", "desp", strParam, "C-1"));
        return p;
    }
    // Opens a project folder by its name under m_strRoot. That name need not equal the guid stored
    // inside: CopiedFolderKeepsWritingIntoItself opens "copy".
    std::unique_ptr<CProject> Reopen(const std::string &strGuid)
    {
        auto p = std::make_unique<CProject>(m_strRoot);
        EXPECT_TRUE(p->Open(strGuid));
        return p;
    }
    // Adds a node at (x - 48, y) so that it lands on (x, y), in the given scene.
    int32_t NodeAt(CProject &p, int32_t x, int32_t y, int32_t nScene = 0)
    {
        // AddNode files the node into the current scene, so the scene is set first.
        p.SetCurrentSceneId(nScene);
        NodeInfo t;
        // AddNode adds 48 to x. AddNode(t, 100, 200) gives x = 148 in
        // IdsCountUpAndReuseTheLastFreed.
        return p.AddNode(t, x - 48, y);
    }

    TempDir m_dir;
    // The project root sits two levels below the temporary directory. OpenFailures puts a project
    // file into its sibling "data/outside".
    std::string m_strRoot = m_dir.Sub("data/project");
    char m_szOldDir[4096] = {};
};

TEST_F(ProjectTest, CreateMakesFoldersFirstSceneAndCalibration)
{
    // Template 1 gives six horizontal sweeps of 18 image positions each, so image_count is 6 x 18
    // = 108.
    auto p = Create(SweepParamTemplates()[1].strParam); // six horizontal sweeps
    const std::string strGuid = p->GetGuid();
    // The guid is six digits, four digits and a three-digit counter. With no id.tmp yet, the
    // counter starts at 001.
    EXPECT_TRUE(std::regex_match(strGuid, std::regex(R"(\d{6}-\d{4}-001)"))) << strGuid;
    EXPECT_TRUE(p->IsNewProject());
    const std::string strFolder = m_strRoot + "/" + strGuid;
    for (const char *pszKind :
         {"align", "color", "color2", "color_enfused", "depth", "depth2", "depth3", "ir", "device", "base", "log"})
        EXPECT_TRUE(fs::is_directory(strFolder + "/input/" + pszKind)) << pszKind;
    EXPECT_EQ(ReadTextFile(strFolder + "/input/device/intrinsics.txt"), "fx=1\n");
    // The six-sweep parameter makes CreateNew copy extrinsics_3X6.txt under the name
    // extrinsics_motor.txt.
    EXPECT_EQ(ReadTextFile(strFolder + "/input/device/extrinsics_motor.txt"), "six\n");
    // Only files are copied from the start directory's device folder, not its subfolders.
    EXPECT_FALSE(fs::exists(strFolder + "/input/device/sub"));

    ProjectInfo t = p->GetProjectInfo();
    EXPECT_STREQ(t.guid, strGuid.c_str());
    EXPECT_STREQ(t.oper_ver, "2.9.2");
    // A new project's creation and update times are the same text.
    EXPECT_STREQ(t.ctime, t.utime);
    EXPECT_STREQ(t.customer_project_id, "C-1");
    EXPECT_EQ(t.scene_count, 1);
    EXPECT_EQ(t.hsweep_count, 6);
    EXPECT_EQ(t.image_count, 108);
    SceneInfo tScene;
    ASSERT_TRUE(p->GetScene(0, tScene));
    EXPECT_STREQ(tScene.name, "场景1");
    EXPECT_STREQ(tScene.desp, "默认场景");

    // what was saved opens again
    ProjectContent tFile;
    // Reads the file from disk apart from the object, so this checks what CreateNew actually
    // saved.
    ASSERT_TRUE(LoadProjectFile(strFolder + "/project.js", tFile));
    EXPECT_STREQ(tFile.tInfo.name, "样板间");
    EXPECT_EQ(tFile.tInfo.image_count, 108);
    EXPECT_EQ(tFile.mapScenes.size(), 1u);
}

TEST_F(ProjectTest, ExtrinsicsFollowTheSweepCount)
{
    struct Case {
        std::string strParam;
        const char *pszExpected; // nullptr: no extrinsics_motor.txt
    };
    const Case aCases[] = {
        {" -Cxtion3: -mhc0,hc45x7", "eight\n"},
        {" -Cxtion3: -mhc0,hc60x5", "six\n"},
        {" -Cxtion3: -mhc0,hc90x3", nullptr},
        {"default", nullptr},
    };
    // Each case creates a separate project in the same root. Only the presence and content of
    // extrinsics_motor.txt depend on the parameter string.
    for (const Case &c : aCases) {
        auto p = Create(c.strParam);
        std::string strMotor = p->GetProjectFolder() + "/input/device/extrinsics_motor.txt";
        if (c.pszExpected == nullptr) {
            EXPECT_FALSE(fs::exists(strMotor)) << c.strParam;
        } else {
            EXPECT_EQ(ReadTextFile(strMotor), c.pszExpected) << c.strParam;
        }
    }
}

TEST_F(ProjectTest, GuidSkipsFoldersThatExist)
{
    auto p1 = Create();
    // Removing the counter makes the next guid candidate repeat the first one. CreateNew must then
    // move on to a guid whose folder does not exist yet.
    unlink("id.tmp"); // the counter starts again, as on another machine's copy
    auto p2 = Create();
    EXPECT_NE(p1->GetGuid(), p2->GetGuid());
    ProjectContent t;
    // The first project's file still carries its own guid, so the second creation did not write
    // into the first folder.
    ASSERT_TRUE(LoadProjectFile(p1->GetProjectFilePath(), t));
    EXPECT_STREQ(t.tInfo.guid, p1->GetGuid().c_str());
}

// A process killed while it creates a project leaves no project folder
// without project.js in the list, and the next creation removes what the
// killed one left (its hidden folder, its "id.tmp" and "project.js" side files).
TEST_F(ProjectTest, CreationKilledHalfwayLeavesNothingVisibleAndIsTidiedNextTime)
{
    // Static so the hook lambda, which captures nothing, sees the target that CreateAndGetKilled
    // sets before each fork.
    static std::string s_strKillAt;
    // The hook receives each side-file path an atomic write uses. The process kills itself with
    // SIGKILL as soon as the path contains the target, so no cleanup code of its own runs.
    SetAtomicWriteHook([](const std::string &strTempPath) {
        if (strTempPath.find(s_strKillAt) != std::string::npos)
            kill(getpid(), SIGKILL);
    });
    // Lists the names in a folder that start with a prefix. An empty prefix lists everything.
    auto Listing = [](const std::string &strFolder, const std::string &strPrefix) {
        std::vector<std::string> v;
        for (const auto &e : fs::directory_iterator(strFolder))
            if (e.path().filename().string().rfind(strPrefix, 0) == 0)
                v.push_back(e.path().filename());
        return v;
    };
    auto CreateAndGetKilled = [this](const char *pszKillAt) {
        s_strKillAt = pszKillAt;
        // Creation runs in a child process so the kill ends only the child. If the hook never
        // fires, the child exits normally.
        pid_t pid = fork();
        if (pid == 0) {
            CProject p(m_strRoot);
            p.CreateNew("killed", "op", "", "-mhc0", "");
            _exit(0);
        }
        int nStatus = 0;
        // True only when the child ended by a signal, that is, when the hook met the target path.
        return pid > 0 && waitpid(pid, &nStatus, 0) == pid && WIFSIGNALED(nStatus);
    };
    // Killed while writing project.js: only a hidden folder is left, no project.
    ASSERT_TRUE(CreateAndGetKilled("/project.js.tmp-"));
    // The root holds exactly one entry, and it is the hidden ".creating-" folder, so no project
    // appears in the list.
    EXPECT_EQ(Listing(m_strRoot, "").size(), 1u);
    EXPECT_EQ(Listing(m_strRoot, ".creating-").size(), 1u);
    // Killed while writing the id counter: the next creation removed the
    // hidden folder first; the counter's side file is left.
    ASSERT_TRUE(CreateAndGetKilled("id.tmp.tmp-"));
    // Reset before Create below, so the parent's own writes are not killed.
    SetAtomicWriteHook(nullptr);
    EXPECT_TRUE(Listing(m_strRoot, "").empty());
    EXPECT_EQ(Listing(".", "id.tmp.tmp-").size(), 1u);

    // A normal creation leaves only its own folder in the root. It also removes the counter's
    // leftover side file from the current directory.
    auto p = Create();
    for (const auto &e : fs::directory_iterator(m_strRoot))
        EXPECT_EQ(e.path().filename(), p->GetGuid());
    for (const auto &e : fs::directory_iterator("."))
        EXPECT_NE(e.path().filename().string().rfind("id.tmp.tmp-", 0), 0u) << e.path();
    ProjectContent t;
    EXPECT_TRUE(LoadProjectFile(p->GetProjectFilePath(), t));
}

TEST_F(ProjectTest, StaleSaveSideFilesAreRemovedButALiveWritersAreKept)
{
    auto p = Create();
    const std::string strFolder = p->GetProjectFolder();
    // The pid part names the writing process. A number above any possible pid counts as a dead
    // writer.
    const std::string strDead = strFolder + "/project.js.tmp-999999999-aaaaaa"; // beyond pid_max
    // This process is alive, so its side file is kept whatever its age.
    const std::string strLive = strFolder + "/project.js.tmp-" + std::to_string(getpid()) + "-bbbbbb";
    const std::string strOld = strFolder + "/project.js.tmp-cccccc"; // older name without a pid
    const std::string strNew = strFolder + "/project.js.tmp-dddddd";
    for (const std::string &s : {strDead, strLive, strOld, strNew})
        ASSERT_TRUE(WriteTextFile(s, "{"));
    // Side files without a pid are judged by age: five minutes back counts as stale, a file just
    // written does not.
    const auto tOld = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    fs::last_write_time(strOld, tOld);
    // The result is the number of files removed: the dead-pid file and the old pid-less file.
    EXPECT_EQ(RemoveStaleProjectSideFiles(m_strRoot), 2);
    EXPECT_FALSE(fs::exists(strDead));
    EXPECT_FALSE(fs::exists(strOld));
    EXPECT_TRUE(fs::exists(strLive));
    EXPECT_TRUE(fs::exists(strNew));
}

TEST_F(ProjectTest, DefaultParametersCountNothingUntilOpened)
{
    // With "default", nothing is known about sweeps at creation. Counts stay zero and no expected
    // files exist.
    auto p = Create("default");
    ProjectInfo t = p->GetProjectInfo();
    EXPECT_EQ(t.image_count, 0);
    EXPECT_EQ(t.hsweep_count, 0);
    EXPECT_TRUE(p->GetExpectedFiles().empty());
    std::string strGuid = p->GetGuid();
    // Destroying the object closes the project before a new object opens it again.
    p.reset();
    p = Reopen(strGuid);
    EXPECT_FALSE(p->IsNewProject());
    EXPECT_EQ(p->GetProjectInfo().image_count, 0);
    // After opening, a default project lists five expected files. The keys join the folder kind
    // and the file name with an underscore and come out in map order.
    ExpectedFileTable mapExpected = p->GetExpectedFiles();
    std::vector<std::string> vKeys;
    for (const auto &[strKey, tEntry] : mapExpected)
        vKeys.push_back(strKey);
    EXPECT_EQ(vKeys, (std::vector<std::string>{"align_align.jpg", "color_color.jpg", "color_color_2.jpg",
                                               "color_color_3.jpg", "depth_depth_0.png"}));
}

TEST_F(ProjectTest, OpenParsesDeviceParametersForDefault)
{
    auto p = Create("default");
    // The new device parameters reach the file only through the save on close below.
    p->SetDevParam(SweepParamTemplates()[1].strParam);
    std::string strGuid = p->GetGuid();
    p.reset(); // dirty: saved on close
    p = Reopen(strGuid);
    // Opening parses the stored device parameters. The default project now counts template 1's 18
    // positions and 108 images.
    EXPECT_EQ(p->GetProjectInfo().image_count, 108);
    EXPECT_EQ(p->GetImagePositions().size(), 18u);
    ExpectedFileTable mapExpected = p->GetExpectedFiles();
    EXPECT_EQ(mapExpected.size(), 5u); // single exposure, second camera, depth frames
    // Keys carry the folder kind, so color2 and depth2 entries appear. The exposure-suffixed
    // color_color_2.jpg seen for default parameters is gone.
    EXPECT_EQ(mapExpected.count("color2_color.jpg"), 1u);
    EXPECT_EQ(mapExpected.count("depth2_depth.png"), 1u);
    EXPECT_EQ(mapExpected.count("color_color_2.jpg"), 0u);
}

TEST_F(ProjectTest, OpenFailures)
{
    CProject p(m_strRoot);
    // A failed open leaves the object as it was: a new project with no nodes.
    EXPECT_FALSE(p.Open("no-such-project"));
    EXPECT_TRUE(p.IsNewProject());
    EXPECT_TRUE(p.GetNodeList().empty());
    ASSERT_TRUE(WriteTextFile(m_dir.Sub("data/outside/project.js"), "{\"name\":\"x\"}\n"));
    // A relative name that leaves the root is refused even though a readable project.js exists
    // there. An empty name is refused as well.
    EXPECT_FALSE(p.Open("../outside"));
    EXPECT_FALSE(p.Open(""));
}

TEST_F(ProjectTest, CopiedFolderKeepsWritingIntoItself)
{
    auto p = Create();
    std::string strGuid = p->GetGuid();
    p.reset();
    // The copy keeps the stored guid but lives in a folder named "copy".
    fs::copy(m_strRoot + "/" + strGuid, m_strRoot + "/copy", fs::copy_options::recursive);
    p = Reopen("copy");
    EXPECT_STREQ(p->GetProjectInfo().guid, strGuid.c_str());
    int32_t nId = NodeAt(*p, 0, 0);
    // The new node's folders are made in the folder the project was opened from, never in the one
    // its guid names.
    EXPECT_TRUE(p->Save(false));
    EXPECT_TRUE(fs::is_directory(m_strRoot + "/copy/input/color/" + NodeFolderName(nId)));
    EXPECT_FALSE(fs::exists(m_strRoot + "/" + strGuid + "/input/color/" + NodeFolderName(nId)));
}

TEST_F(ProjectTest, IdsCountUpAndReuseTheLastFreed)
{
    auto p = Create();
    NodeInfo t;
    CopyFixedText(t.desp, "tmpl");
    t.type = NODE_TYPE_STAIRS;
    t.status = NODE_STATUS_DONE;
    // AddNode writes the new id, parent and position back into t and resets type and status. desp
    // is kept.
    EXPECT_EQ(p->AddNode(t, 100, 200), 1);
    EXPECT_EQ(t.node_id, 1);
    EXPECT_EQ(t.pnode_id, 0);
    EXPECT_EQ(t.x, 148);
    EXPECT_EQ(t.y, 200);
    EXPECT_EQ(t.type, NODE_TYPE_NORMAL);
    EXPECT_EQ(t.status, NODE_STATUS_READY);
    EXPECT_STREQ(t.desp, "tmpl");
    // Each new node takes the previously added node as its parent and gets the next sequence
    // number.
    EXPECT_EQ(p->AddNode(t, 0, 0), 2);
    EXPECT_EQ(t.pnode_id, 1);
    EXPECT_EQ(t.sequence, 1);
    EXPECT_EQ(p->AddNode(t, 0, 0), 3);
    // Freeing the largest id lets the next AddNode take it again.
    EXPECT_TRUE(p->RemoveNode(3));
    EXPECT_EQ(p->AddNode(t, 0, 0), 3);
    // Freeing an id below the largest leaves a gap. The next id is one past the current largest.
    EXPECT_TRUE(p->RemoveNode(2));
    EXPECT_EQ(p->AddNode(t, 0, 0), 4); // a gap below the largest id stays
    // A removed id cannot be removed a second time.
    EXPECT_FALSE(p->RemoveNode(2));

    SceneInfo tScene;
    // Scene ids continue after the first scene, id 0, made by CreateNew.
    EXPECT_EQ(p->AddScene(tScene), 1);
    EXPECT_EQ(p->GetProjectInfo().scene_count, 2);
    MarkInfo tMark;
    tMark.r = 40.0f;
    // Mark ids start at 1 and are written back into the record.
    EXPECT_EQ(p->AddMark(tMark), 1);
    EXPECT_EQ(tMark.mark_id, 1);
    EXPECT_EQ(p->AddMark(tMark), 2);
    EXPECT_TRUE(p->IsDirty());
}

TEST_F(ProjectTest, NodeFoldersMadeAndRemoved)
{
    auto p = Create();
    const std::string strFolder = p->GetProjectFolder();
    int32_t nId = NodeAt(*p, 0, 0);
    // The node is made current so the test can see RemoveNode clear the selection.
    p->SetCurrentNodeId(nId);
    // Adding a node makes a location_01 folder in every node kind, plus output folders for the
    // node and for scene 0.
    for (const std::string &strKind : NodeKindFolders())
        EXPECT_TRUE(fs::is_directory(strFolder + "/input/" + strKind + "/location_01")) << strKind;
    EXPECT_TRUE(fs::is_directory(strFolder + "/output/location_01"));
    EXPECT_TRUE(fs::is_directory(strFolder + "/output/scene_00"));
    ASSERT_TRUE(WriteTextFile(strFolder + "/input/color/location_01/h0_v0_color.jpg", "old"));
    ASSERT_TRUE(WriteTextFile(strFolder + "/input/base/location_01/keep.txt", "base"));

    // Removal deletes the node's data in the background. The checks below show that it does not
    // reach folders made later under the same name.
    ASSERT_TRUE(p->RemoveNode(nId));
    EXPECT_EQ(p->GetCurrentNodeId(), -1);
    // the id comes back at once; the removal of the old data must not touch the new folders
    EXPECT_EQ(NodeAt(*p, 0, 0), nId);
    ASSERT_TRUE(WriteTextFile(strFolder + "/input/color/location_01/h0_v0_color.jpg", "new"));
    // True once every queued removal has finished within the limit.
    ASSERT_TRUE(WaitForBackgroundRemovals(10000));
    EXPECT_EQ(ReadTextFile(strFolder + "/input/color/location_01/h0_v0_color.jpg"), "new");
    // The file in the base kind's location folder survives the removal.
    EXPECT_EQ(ReadTextFile(strFolder + "/input/base/location_01/keep.txt"), "base");
    // After the background work, nothing but the new location_01 remains in the color kind.
    for (const auto &entry : fs::directory_iterator(strFolder + "/input/color"))
        EXPECT_EQ(entry.path().filename(), "location_01");
}

TEST_F(ProjectTest, ClearNodeDataEmptiesDownloadedKinds)
{
    auto p = Create();
    const std::string strGuid = p->GetGuid();
    int32_t nId = NodeAt(*p, 0, 0);
    // Each kind gets a nested file, so clearing must also remove subfolders, not only files.
    for (const char *pszKind : {"align", "depth", "color", "depth2", "color2", "ir", "color_enfused"})
        ASSERT_TRUE(WriteTextFile(NodeDataFolder(m_strRoot, strGuid, pszKind, nId) + "/sub/f.bin", "x"));
    ASSERT_TRUE(WriteTextFile(NodeSummaryFile(m_strRoot, strGuid, nId), "{}"));
    ASSERT_TRUE(WriteTextFile(NodeLogFile(m_strRoot, strGuid, nId), "log"));
    // The summary is made read-only for its owner. It is still removed below, since removing a
    // file depends on the folder's permissions.
    fs::permissions(NodeSummaryFile(m_strRoot, strGuid, nId), fs::perms::owner_read);

    p->ClearNodeData(nId);
    // These five kinds are emptied but kept as folders.
    for (const char *pszKind : {"align", "depth", "color", "depth2", "color2"}) {
        std::string strFolder = NodeDataFolder(m_strRoot, strGuid, pszKind, nId);
        EXPECT_TRUE(fs::is_directory(strFolder)) << pszKind;
        EXPECT_TRUE(fs::is_empty(strFolder)) << pszKind;
    }
    // These two kinds are left alone by ClearNodeData.
    for (const char *pszKind : {"ir", "color_enfused"})
        EXPECT_TRUE(fs::exists(NodeDataFolder(m_strRoot, strGuid, pszKind, nId) + "/sub/f.bin")) << pszKind;
    // The summary file is removed, while the log file stays.
    EXPECT_FALSE(fs::exists(NodeSummaryFile(m_strRoot, strGuid, nId)));
    EXPECT_TRUE(fs::exists(NodeLogFile(m_strRoot, strGuid, nId)));
}

TEST_F(ProjectTest, NodeQueriesByScene)
{
    auto p = Create();
    // ids 1..5 in scenes 0, 1, 0, 1, 1
    for (int32_t nScene : {0, 1, 0, 1, 1})
        NodeAt(*p, 0, 0, nScene);
    NodeInfo t;
    struct Case {
        int32_t nNode;
        int32_t nExpectedPrev; // 0: none
        bool bLast;
    };
    // With the scenes above, node 3's previous node in scene 0 is 1, and node 3 is last there.
    // Node 5 follows 4 in scene 1 and is last. Unknown node 9 has neither.
    const Case aCases[] = {{1, 0, false}, {2, 0, false}, {3, 1, true}, {4, 2, false}, {5, 4, true}, {9, 0, false}};
    for (const Case &c : aCases) {
        bool bFound = p->FindPrevNodeInScene(c.nNode, t);
        EXPECT_EQ(bFound, c.nExpectedPrev != 0) << c.nNode;
        if (bFound) {
            EXPECT_EQ(t.node_id, c.nExpectedPrev) << c.nNode;
        }
        EXPECT_EQ(p->IsLastNodeInScene(c.nNode), c.bLast) << c.nNode;
    }
    EXPECT_EQ(p->CountNodesInScene(0), 2);
    EXPECT_EQ(p->CountNodesInScene(1), 3);
    EXPECT_EQ(p->CountNodesInScene(7), 0);

    // The lock is held across the loop so the nodes stay unchanged while the returned pointers are
    // read.
    CProjectLockGuard lock(ProjectLock());
    std::vector<int32_t> vIds;
    CProject::NodeIterator it;
    for (const NodeInfo *pNode = p->FirstNodeOfScene(it, 1); pNode != nullptr; pNode = p->NextNodeOfScene(it, 1))
        vIds.push_back(pNode->node_id);
    EXPECT_EQ(vIds, (std::vector<int32_t>{2, 4, 5}));
    // A scene without nodes yields nothing, both from First and from Next.
    EXPECT_EQ(p->FirstNodeOfScene(it, 9), nullptr);
    EXPECT_EQ(p->NextNodeOfScene(it, 9), nullptr);
}

TEST_F(ProjectTest, AreNodesDone)
{
    auto p = Create();
    // With no nodes at all, -1, which asks about every node, gives false.
    EXPECT_FALSE(p->AreNodesDone(-1));
    NodeAt(*p, 0, 0);
    NodeAt(*p, 0, 0);
    p->SetNodeStatus(1, NODE_STATUS_DONE);
    EXPECT_TRUE(p->AreNodesDone(1));
    EXPECT_FALSE(p->AreNodesDone(2));
    // -1 gives false while node 2 is not done. An unknown id gives false too.
    EXPECT_FALSE(p->AreNodesDone(-1));
    EXPECT_FALSE(p->AreNodesDone(7));
    p->SetNodeStatus(2, NODE_STATUS_DONE);
    // Once every node is done, -1 gives true.
    EXPECT_TRUE(p->AreNodesDone(-1));
}

struct NearestCase {
    const char *pszName;
    std::vector<std::array<int32_t, 3>> vNodes; // x, y, scene; ids count from 1, node 1 is the reference
    std::vector<int32_t> vExpected;
};

// Names each test instance by its case name in the test output.
void PrintTo(const NearestCase &c, std::ostream *pOs)
{
    *pOs << c.pszName;
}

class NearestNodes : public ProjectTest, public testing::WithParamInterface<NearestCase>
{
};

TEST_P(NearestNodes, AsTheLayoutEditingExpects)
{
    auto p = Create();
    // Nodes are added in the listed order, so the first triple becomes node 1, the reference for
    // FindNearestNodes.
    for (const auto &a : GetParam().vNodes)
        NodeAt(*p, a[0], a[1], a[2]);
    int32_t aOut[5] = {};
    // Fills at most five ids, nearest first, and returns how many were written.
    int32_t nCount = p->FindNearestNodes(1, aOut, 5);
    EXPECT_EQ(std::vector<int32_t>(aOut, aOut + nCount), GetParam().vExpected);
}

// Squared distances from node 1 decide the order. In nearest_first, nodes 2, 3 and 4 lie at 90000,
// 10000 and 40000, giving 3, 4, 2. In ties_in_id_order, three nodes tie at 2500 behind node 5 at
// 100 and keep id order. In wrapped_square, 50000 squared is 2,500,000,000, which wraps to
// -1,794,967,296 in 32 bits, so node 2 counts as nearest.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestNodes,
    testing::Values(
        NearestCase{"nearest_first", {{0, 0, 0}, {300, 0, 0}, {100, 0, 0}, {0, 200, 0}}, {3, 4, 2}},
        NearestCase{"other_scenes_left_out", {{0, 0, 0}, {10, 0, 1}, {20, 0, 0}}, {3}},
        NearestCase{"ties_in_id_order", {{0, 0, 0}, {0, 50, 0}, {50, 0, 0}, {0, -50, 0}, {10, 0, 0}}, {5, 2, 3, 4}},
        NearestCase{"at_most_five",
                    {{0, 0, 0}, {70, 0, 0}, {10, 0, 0}, {60, 0, 0}, {20, 0, 0}, {50, 0, 0}, {30, 0, 0}, {40, 0, 0}},
                    {3, 5, 7, 6, 4}}, // 40 arrives when the threshold has fallen below its 1600
        // 4472^2 is over the first threshold of 5 x 4,000,000
        NearestCase{"far_nodes_never_kept", {{0, 0, 0}, {4473, 0, 0}, {100, 0, 0}}, {3}},
        // the threshold falls with what is kept: 3900 is nearer than 4000 but arrives after it
        NearestCase{"threshold_shrinks", {{0, 0, 0}, {1000, 0, 0}, {4000, 0, 0}, {3900, 0, 0}}, {2, 3}},
        // squares wrap in 32 bits, as the layout editing always computed them
        // (and the negative budget then keeps every later node out)
        NearestCase{"wrapped_square", {{0, 0, 0}, {50000, 0, 0}, {100, 0, 0}}, {2}},
        NearestCase{"alone", {{0, 0, 0}}, {}}),
    [](const testing::TestParamInfo<NearestCase> &i) { return std::string(i.param.pszName); });

TEST_F(ProjectTest, NearestNodesOfUnknownNode)
{
    auto p = Create();
    int32_t aOut[5] = {};
    // An id without a node gives a count of zero.
    EXPECT_EQ(p->FindNearestNodes(3, aOut, 5), 0);
}

TEST_F(ProjectTest, DoorNodeRules)
{
    auto p = Create();
    // Each NodeAt takes the previous node as parent, so node n points at n - 1.
    for (int i = 0; i < 4; ++i)
        NodeAt(*p, 0, 0); // pnode ids 0, 1, 2, 3
    NodeInfo t;
    ASSERT_TRUE(p->GetNode(4, t));
    t.pnode_id = 1;
    p->SetNode(4, t); // nodes 2 and 4 now point at node 1
    // Node 1 now has two nodes pointing at it, which rules it out as a door node. Nodes with one
    // or no node pointing at them may be door nodes.
    EXPECT_FALSE(p->CanBeDoorNode(1));
    EXPECT_TRUE(p->CanBeDoorNode(2));
    EXPECT_TRUE(p->CanBeDoorNode(4));

    ASSERT_TRUE(p->GetNode(2, t));
    t.type = NODE_TYPE_DOOR;
    p->SetNode(2, t); // node 3 points at door node 2
    struct Case {
        int32_t nTarget, nPointing;
        bool bAllowed;
    };
    const Case aCases[] = {
        {2, 3, true},  // the node that already points at it
        {2, 4, false}, // a second node may not
        {1, 3, true},  // not a door node
        {9, 3, true},  // unknown target
    };
    // A door node accepts only the node that already points at it. Targets that are not door
    // nodes, or do not exist, accept any node.
    for (const Case &c : aCases)
        EXPECT_EQ(p->CanPointAt(c.nTarget, c.nPointing), c.bAllowed) << c.nTarget << "<-" << c.nPointing;
}

TEST_F(ProjectTest, SettlingSaveFailsInterruptedNodes)
{
    auto p = Create();
    const int32_t aStatus[] = {NODE_STATUS_READY,         NODE_STATUS_ON_SCANNING, NODE_STATUS_DONE,
                               NODE_STATUS_ON_CONNECTION, NODE_STATUS_FAILED,      NODE_STATUS_ON_DOWNLOADING};
    // Expected status values after a settling save, one per entry of aStatus. The scanning and
    // downloading nodes end with the same value as the failed one.
    const int32_t aSettled[] = {0, 4, 2, 3, 4, 4};
    for (int32_t nStatus : aStatus)
        p->SetNodeStatus(NodeAt(*p, 0, 0), nStatus);
    // A save without settling writes statuses as they are: node 2 stays scanning in the file.
    ASSERT_TRUE(p->Save(false));
    ProjectContent tFile;
    ASSERT_TRUE(LoadProjectFile(p->GetProjectFilePath(), tFile));
    EXPECT_EQ(tFile.mapNodes[2].status, NODE_STATUS_ON_SCANNING);
    // Settling changes both the statuses in memory and those written to the file.
    ASSERT_TRUE(p->Save(true));
    ASSERT_TRUE(LoadProjectFile(p->GetProjectFilePath(), tFile));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p->GetNodeStatus(i + 1), aSettled[i]) << i + 1;
        EXPECT_EQ(tFile.mapNodes[i + 1].status, aSettled[i]) << i + 1;
    }
}

TEST_F(ProjectTest, FailedNodeAndUploadStatusAreStored)
{
    auto p = Create();
    int32_t nId = NodeAt(*p, 0, 0);
    NodeInfo t;
    p->GetNode(nId, t);
    // An error value set beforehand. The file then holds 536870912, so MarkNodeFailed does not
    // keep the earlier 3.
    t.error = 0x3;
    p->SetNode(nId, t);
    EXPECT_TRUE(p->MarkNodeFailed(nId));
    // For an unknown id, marking fails and the status query returns -1.
    EXPECT_FALSE(p->MarkNodeFailed(99));
    EXPECT_EQ(p->GetNodeStatus(99), -1);
    // After this call and the save, upload_time is found filled in.
    p->SetUploadStatus(3);
    p->SetDeviceIdentity("SN0123456789ABCDEFG", "v1", "aa:bb");
    ASSERT_TRUE(p->Save(false));
    std::string strText = ReadTextFile(p->GetProjectFilePath());
    EXPECT_NE(strText.find("\"error\":536870912"), std::string::npos);
    EXPECT_NE(strText.find("\"upload_status\":3"), std::string::npos);
    EXPECT_NE(strText.find("\"dev_id\":\"SN0123456789ABC\""), std::string::npos); // 15 characters
    EXPECT_NE(strText.find("\"dev_mac\":\"aa:bb\""), std::string::npos);
    EXPECT_NE(p->GetProjectInfo().upload_time[0], '\0');
}

TEST_F(ProjectTest, DeviceIdentityStaysWithItsProject)
{
    auto pOther = Create();
    const std::string strOther = pOther->GetGuid();
    pOther.reset();
    auto p = Create();
    p->SetDeviceIdentity("SN-A", "v1", "aa:bb");
    // Opening another project drops the identity set for the previous one, so the other project's
    // saved file has no dev_id.
    ASSERT_TRUE(p->Open(strOther)); // the same object switches projects
    ASSERT_TRUE(p->Save(false));
    EXPECT_STREQ(p->GetProjectInfo().dev_id, "");
    EXPECT_EQ(ReadTextFile(p->GetProjectFilePath()).find("SN-A"), std::string::npos);
}

TEST_F(ProjectTest, CloseSavesOnlyDirtyOpenProjects)
{
    auto p = Create();
    const std::string strGuid = p->GetGuid();
    const std::string strPath = p->GetProjectFilePath();
    p.reset(); // the first scene made it dirty: saved again
    struct Case {
        const char *pszName;
        bool bChange, bClosed, bWritten;
    };
    const Case aCases[] = {
        {"unchanged", false, false, false},
        {"changed", true, false, true},
        {"changed_but_closed", true, true, false},
    };
    const std::string strSaved = ReadTextFile(strPath);
    // Each case restores the saved file, reopens it, may change it, then deletes project.js before
    // closing. The file comes back only if closing wrote it.
    for (const Case &c : aCases) {
        ASSERT_TRUE(WriteTextFile(strPath, strSaved));
        auto q = Reopen(strGuid);
        if (c.bChange)
            NodeAt(*q, 0, 0);
        // A project marked closed is not written on close, even when dirty.
        q->SetClosed(c.bClosed);
        fs::remove(strPath);
        q.reset();
        EXPECT_EQ(fs::exists(strPath), c.bWritten) << c.pszName;
    }
}

// A project whose folder was deleted (in the project manager) while it was
// open is never written again: neither by a save nor when it is let go.
TEST_F(ProjectTest, ADeletedProjectIsNotBroughtBack)
{
    const std::string strGuid = Create()->GetGuid();
    const std::string strFolder = m_strRoot + "/" + strGuid;
    // Runs once for a project opened from disk and once for one created in this object. Both have
    // their folder deleted while dirty.
    for (bool bCreatedHere : {false, true}) {
        SCOPED_TRACE(bCreatedHere ? "created" : "opened");
        std::unique_ptr<CProject> p = bCreatedHere ? Create() : Reopen(strGuid);
        const std::string strOwnFolder = m_strRoot + "/" + p->GetGuid();
        NodeAt(*p, 10, 10); // dirty
        fs::remove_all(strOwnFolder);
        // Once the folder is gone, saves fail, settling or not, rather than make it again.
        EXPECT_FALSE(p->Save(false));
        EXPECT_FALSE(p->Save(true));
        p.reset();
        // Destroying the dirty object does not bring the folder back either.
        EXPECT_FALSE(fs::exists(strOwnFolder));
    }
    // The first iteration's folder also stayed gone through the second iteration.
    EXPECT_FALSE(fs::exists(strFolder));
}

TEST_F(ProjectTest, WriteNodeLogReplacesTheFile)
{
    auto p = Create();
    int32_t nId = NodeAt(*p, 0, 0);
    // Each write replaces the whole log. The stored text ends with a newline.
    EXPECT_TRUE(p->WriteNodeLog(nId, "first\nlines"));
    EXPECT_TRUE(p->WriteNodeLog(nId, "second"));
    EXPECT_EQ(ReadTextFile(NodeLogFile(m_strRoot, p->GetGuid(), nId)), "second\n");
}

TEST_F(ProjectTest, LongTextIsCutOnCharacters)
{
    std::string strName;
    // 40 characters of three bytes each make 120 bytes.
    for (int i = 0; i < 40; ++i)
        strName += "场";
    CProject p(m_strRoot);
    ASSERT_TRUE(p.CreateNew(strName, "op", "", "default", ""));
    // The name field keeps at most 63 bytes, here exactly 21 whole characters.
    EXPECT_EQ(std::string(p.GetProjectInfo().name), strName.substr(0, 63));
}

TEST_F(ProjectTest, ConcurrentChangesAndSavesKeepAReadableFile)
{
    auto p = Create();
    for (int i = 0; i < 50; ++i)
        NodeAt(*p, i, 0);
    // The worker changes statuses while the main thread saves, settling every other time. Every
    // save must still succeed.
    std::thread tWorker([&p] {
        for (int i = 0; i < 2000; ++i)
            p->SetNodeStatus(1 + i % 50, i % 6);
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(p->Save(i % 2 == 0));
    tWorker.join();
    // After the worker stops, a last save must hold all 50 nodes and match memory for node 50.
    ASSERT_TRUE(p->Save(false));
    ProjectContent tFile;
    ASSERT_TRUE(LoadProjectFile(p->GetProjectFilePath(), tFile));
    EXPECT_EQ(tFile.mapNodes.size(), 50u);
    EXPECT_EQ(tFile.mapNodes[50].status, p->GetNodeStatus(50));
}

TEST(DownloadQueue, ProducersAndTakerLoseNothing)
{
    CDownloadQueue queue;
    std::vector<DownloadRequest> vTaken;
    // h tags each request with its producer, 1 or 2, so ordering can be checked per producer.
    auto produce = [&queue](int16_t h) {
        for (int i = 0; i < 1000; ++i)
            queue.Append(DownloadRequest{DOWNLOAD_KIND_POSITION, i, DOWNLOAD_BIT_COLOR, h, 0});
    };
    std::thread t1(produce, 1), t2(produce, 2);
    std::vector<DownloadRequest> vBatch;
    // Polls until all 2000 requests are taken. TakeAll returns false when nothing is queued.
    while (vTaken.size() < 2000) {
        if (queue.TakeAll(vBatch))
            vTaken.insert(vTaken.end(), vBatch.begin(), vBatch.end());
    }
    t1.join();
    t2.join();
    // With the producers joined and everything taken, TakeAll reports nothing and leaves the batch
    // empty.
    EXPECT_FALSE(queue.TakeAll(vBatch));
    EXPECT_TRUE(vBatch.empty());
    // each producer's requests stay in order
    int aNext[3] = {0, 0, 0};
    for (const DownloadRequest &r : vTaken)
        EXPECT_EQ(r.nNodeId, aNext[r.h]++);
}

TEST(DownloadQueue, ReplaceAndClear)
{
    CDownloadQueue queue;
    queue.Append(DownloadRequest{DOWNLOAD_KIND_SUMMARY, 1, 0, 0, 0});
    // ReplaceAll drops the pending summary request and keeps the new ones in the given order.
    queue.ReplaceAll(
        {DownloadRequest{DOWNLOAD_KIND_POSITION, 2, 1, 30, -40}, DownloadRequest{DOWNLOAD_KIND_POSITION, 3, 2, 60, 0}});
    std::vector<DownloadRequest> v;
    ASSERT_TRUE(queue.TakeAll(v));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].nNodeId, 2);
    EXPECT_EQ(v[0].v, -40);
    queue.Append(DownloadRequest{});
    // Clear empties the queue whatever it held.
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.TakeAll(v));
}

} // namespace
