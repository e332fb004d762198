// Whole node scans against vesk-devsim in the private network: from the scan
// button's message to the node's final status, with the real psftp, and the
// faults the device and the network can throw at the session.
#include "app/file_utils.h"
#include "device/device_link.h"
#include "device/headless_scan_screen.h"
#include "device/metadata_download.h"
#include "device/node_verify.h"
#include "device/session_messages.h"
#include "device_test_config.h"
#include "devsim_process.h"
#include "netns_env.h"
#include "project/project.h"
#include "project/project_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>

namespace
{

using Events = std::vector<std::pair<int, int32_t>>;

// 1, 4, 7 and then only 7s: a download that was running when the node failed
// reports the failed node once more.
bool StartedThenStopped(const std::vector<int> &vIds)
{
    if (vIds.size() < 3 || vIds[0] != 1 || vIds[1] != 4)
        return false;
    return std::all_of(vIds.begin() + 2, vIds.end(), [](int n) { return n == NODE_EVENT_STOPPED; });
}

std::vector<int> EventIds(const Events &v)
{
    std::vector<int> vIds;
    for (const auto &e : v)
        vIds.push_back(e.first);
    return vIds;
}

class ScanE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!InDeviceNetwork())
            GTEST_SKIP() << "needs the private device network (scripts/netns-run)";
    }
    // Starts the simulator with small pictures plus vFaults, and a project
    // with the device's own parameters and node 1.
    // fnBeforeProject runs once the test's folders exist, before the project is made.
    void StartDevice(const std::vector<std::string> &vExtra, bool bRuntimeDownload = true,
                     const std::function<void()> &fnBeforeProject = {})
    {
        DeviceConfigValues tValues;
        tValues.bRuntimeDownload = bRuntimeDownload;
        m_pConfig = std::make_unique<DeviceTestConfig>(tValues);
        if (fnBeforeProject)
            fnBeforeProject();
        std::vector<std::string> vArgs = {"--scan-seconds", "3", "--image-size", "64x48", "--depth-size", "32x24"};
        vArgs.insert(vArgs.end(), vExtra.begin(), vExtra.end());
        ASSERT_TRUE(m_device.Start(m_pConfig->Root() + "/device", vArgs)) << m_device.Log();
        m_pProject = std::make_unique<CProject>(m_pConfig->ProjectRoot());
        ASSERT_TRUE(m_pProject->CreateNew("e2e", "tester", "", "default", ""));
        NodeInfo tNode;
        m_pProject->SetCurrentNodeId(m_pProject->AddNode(tNode, 400, 300));
        m_screen.fnOnNodeEvent = [this](int nEvent, int32_t nNode) {
            m_vStatusAtEvent.emplace_back(nEvent, m_pProject->GetNodeStatus(nNode));
        };
        m_screen.fnOnProgress = [this](WPARAM wParam, LPARAM lParam) {
            if (wParam == PROGRESS_DOWNLOAD)
                m_nLastDownloadPercent = static_cast<int>(lParam);
        };
        m_screen.Open(m_pProject.get());
    }
    // Presses the scan button and runs the main screen until the node has
    // ended and the project is idle again.
    bool ScanNode(int nTimeoutMs = 90000)
    {
        m_screen.Host().PostToMain(VESKMSG_PROJECT_CTRL, 0, 0);
        return Pump([this] { return NodeEnded(); }, nTimeoutMs);
    }
    bool Pump(const std::function<bool()> &fnDone, int nTimeoutMs) { return m_screen.Host().Pump(fnDone, nTimeoutMs); }
    bool NodeEnded()
    {
        int32_t nStatus = m_pProject->GetNodeStatus(1);
        return (nStatus == NODE_STATUS_DONE || nStatus == NODE_STATUS_FAILED) &&
               m_pProject->GetActivity() == PROJECT_ACTIVITY_IDLE && !m_screen.Session().IsScanThreadBusy();
    }
    std::string Info() { return m_screen.Info().GetText(); }
    bool NodeVerifiesOnDisk()
    {
        std::vector<DownloadRequest> vRequests;
        std::vector<std::string> vNames;
        std::string strText;
        return VerifyNodeContent(*m_pProject, 1, vRequests, vNames, strText) &&
               CheckNodeFileCounts(*m_pProject, 1, strText);
    }
    // Where the download bar was left: the share of the node's files that
    // are on disk and whole.
    void ExpectBarAtTheRealShare() { EXPECT_EQ(m_nLastDownloadPercent, NodeDownloadShare(*m_pProject, 1)); }
    void TearDown() override
    {
        m_screen.Shutdown();
        if (m_device.Pid() > 0)
            m_device.Stop();
        if (!m_strMounted.empty()) {
            EXPECT_EQ(umount2(m_strMounted.c_str(), MNT_DETACH), 0) << strerror(errno);
        }
    }

    std::unique_ptr<DeviceTestConfig> m_pConfig;
    DevsimProcess m_device;
    std::unique_ptr<CProject> m_pProject;
    CHeadlessScanScreen m_screen;
    std::vector<std::pair<int, int32_t>> m_vStatusAtEvent; // (event, node status when it arrived)
    int m_nLastDownloadPercent = -1;
    std::string m_strMounted; // a small file system of the test's own
};

} // namespace

TEST_F(ScanE2E, WholeNodeEndsDoneWithItsFilesVerified)
{
    StartDevice({});
    ASSERT_TRUE(ScanNode()) << Info();
    EXPECT_EQ(m_pProject->GetNodeStatus(1), NODE_STATUS_DONE) << Info();
    EXPECT_EQ(EventIds(m_screen.NodeEvents()), (std::vector<int>{1, 4, 5, 11, 8})) << Info();
    EXPECT_EQ(m_vStatusAtEvent[1].second, NODE_STATUS_ON_SCANNING);
    EXPECT_EQ(m_vStatusAtEvent[2].second, NODE_STATUS_ON_DOWNLOADING);
    EXPECT_EQ(m_vStatusAtEvent[3].second, NODE_STATUS_DONE);
    EXPECT_TRUE(NodeVerifiesOnDisk());
    EXPECT_GT(m_pProject->GetProjectInfo().position_count, 0);
    EXPECT_NE(Info().find("Final Verify Result:ok\n"), std::string::npos);
    // The node log holds the panel's text; the project file the final status.
    std::string strLog = ReadTextFile(NodeLogFile(m_pConfig->ProjectRoot(), m_pProject->GetGuid(), 1));
    EXPECT_NE(strLog.find("Progress:100,"), std::string::npos);
    EXPECT_NE(strLog.find("Final Verify Result:ok"), std::string::npos);
    CProject reread(m_pConfig->ProjectRoot());
    ASSERT_TRUE(reread.Open(m_pProject->GetGuid()));
    EXPECT_EQ(reread.GetNodeStatus(1), NODE_STATUS_DONE);
    EXPECT_STREQ(reread.GetProjectInfo().dev_id, "VS2024000118");
    EXPECT_EQ(m_screen.SimilarPairIndex(), -1); // the device turned: no warning
    EXPECT_TRUE(m_screen.BoxTexts().empty());
}

TEST_F(ScanE2E, WithoutRuntimeDownloadPositionsWaitForTheFinalLine)
{
    StartDevice({}, false);
    size_t nColorAtFinish = 99;
    m_screen.fnOnNodeEvent = [&](int nEvent, int32_t) {
        if (nEvent != NODE_EVENT_FINISHED)
            return;
        auto pListing = ListFolder(NodeDataFolder(m_pConfig->ProjectRoot(), m_pProject->GetGuid(), "color", 1), 1);
        nColorAtFinish = pListing ? pListing->vFiles.size() : 0;
    };
    ASSERT_TRUE(ScanNode()) << Info();
    EXPECT_EQ(nColorAtFinish, 0u);
    EXPECT_EQ(m_pProject->GetNodeStatus(1), NODE_STATUS_DONE) << Info();
    EXPECT_TRUE(NodeVerifiesOnDisk());
}

TEST_F(ScanE2E, MotorPortErrorFailsTheNodeAndConfirmsTheStop)
{
    StartDevice({"--fault", "error:7@30"});
    ASSERT_TRUE(ScanNode()) << Info();
    NodeInfo tNode;
    ASSERT_TRUE(m_pProject->GetNode(1, tNode));
    EXPECT_EQ(tNode.status, NODE_STATUS_FAILED);
    EXPECT_EQ(tNode.error, 0x40u);
    ASSERT_EQ(m_screen.BoxTexts().size(), 1u);
    EXPECT_EQ(m_screen.BoxTexts()[0].find(" 扫描过程中检测到设备电机通讯端口故障"), 0u);
    EXPECT_TRUE(StartedThenStopped(EventIds(m_screen.NodeEvents()))) << Info();
    EXPECT_NE(Info().find("扫描过程相机或电机发生问题,内容可能缺失!\n"), std::string::npos);
    EXPECT_NE(m_device.Log().find("command API_stop"), std::string::npos);
}

TEST_F(ScanE2E, DeviceThatStopsAnsweringFailsTheNodeWithoutStop)
{
    StartDevice({"--fault", "status-refuse@30"});
    ASSERT_TRUE(ScanNode()) << Info();
    NodeInfo tNode;
    ASSERT_TRUE(m_pProject->GetNode(1, tNode));
    EXPECT_EQ(tNode.status, NODE_STATUS_FAILED);
    EXPECT_EQ(tNode.error, NODE_ERROR_ABORTED);
    EXPECT_EQ(EventIds(m_screen.NodeEvents()).back(), NODE_EVENT_NOT_STARTED);
    EXPECT_NE(Info().find("Connect to device failed, please check network connection!\n"), std::string::npos);
    EXPECT_EQ(m_device.Log().find("command API_stop"), std::string::npos);
}

TEST_F(ScanE2E, OperatorStopFreesAScanThreadHeldByTheDevice)
{
    StartDevice({"--fault", "status-hold@30"});
    m_screen.Host().PostToMain(VESKMSG_PROJECT_CTRL, 0, 0);
    // Wait until a status query hangs on the device, then press stop.
    ASSERT_TRUE(Pump([this] { return m_device.Log().find("are held from now") != std::string::npos; }, 30000))
        << m_device.Log();
    Pump([] { return false; }, 1500);
    ASSERT_TRUE(m_screen.Session().IsScanThreadBusy());
    m_screen.Host().PostToMain(VESKMSG_PROJECT_CTRL, 0, 0);
    ASSERT_TRUE(Pump([this] { return NodeEnded(); }, 15000)) << Info();
    EXPECT_EQ(m_pProject->GetNodeStatus(1), NODE_STATUS_FAILED);
    std::vector<int> vIds = EventIds(m_screen.NodeEvents());
    EXPECT_NE(std::find(vIds.begin(), vIds.end(), NODE_EVENT_STOP_ASKED), vIds.end());
    EXPECT_EQ(vIds.back(), NODE_EVENT_STOPPED);
    EXPECT_NE(Info().find("Info:terminate scanning cause user stop operation\n"), std::string::npos);
    ExpectBarAtTheRealShare();
    EXPECT_LT(m_nLastDownloadPercent, 100);
}

TEST_F(ScanE2E, SftpDropMidFileIsResumed)
{
    StartDevice({"--fault", "sftp-drop:h90_v0_color.jpg"});
    ASSERT_TRUE(ScanNode()) << Info();
    EXPECT_EQ(m_pProject->GetNodeStatus(1), NODE_STATUS_DONE) << Info();
    EXPECT_NE(Info().find("asyncExec dl_error"), std::string::npos) << Info(); // the drop failed a run
    EXPECT_TRUE(NodeVerifiesOnDisk());
}

// A file that never arrives whole (missing on the device, or of another size
// than its summary says) is fetched again on each of three passes, then the
// node fails with the file named.
struct BadFileCase {
    const char *pszName;
    const char *pszFault;
    const char *pszFile;
};

void PrintTo(const BadFileCase &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

class ScanE2EBadFile : public ScanE2E, public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P(ScanE2EBadFile, FailsTheNodeAfterThreePasses)
{
    StartDevice({"--fault", GetParam().pszFault});
    ASSERT_TRUE(ScanNode()) << Info();
    EXPECT_EQ(m_pProject->GetNodeStatus(1), NODE_STATUS_FAILED);
    EXPECT_EQ(m_screen.Session().GetDownloadRetryCount(), 3);
    EXPECT_NE(Info().find(std::string(GetParam().pszFile) + "\n"), std::string::npos) << Info();
    EXPECT_NE(Info().find("Final Verify Result:error,scanning terminate\n"), std::string::npos) << Info();
    EXPECT_EQ(EventIds(m_screen.NodeEvents()).back(), NODE_EVENT_DOWNLOAD_FAILED);
    // One file of the node is missing or cut: the bar stops just short of 100.
    ExpectBarAtTheRealShare();
    EXPECT_GE(m_nLastDownloadPercent, 90);
    EXPECT_LT(m_nLastDownloadPercent, 100);
}

INSTANTIATE_TEST_SUITE_P(Table, ScanE2EBadFile,
                         ::testing::Values(BadFileCase{"MissingFile", "missing:h0_v0_depth_0.png", "h0_v0_depth_0.png"},
                                           BadFileCase{"ShortFile", "wrong-size:h90_v0_align.jpg", "h90_v0_align.jpg"}),
                         [](const ::testing::TestParamInfo<BadFileCase> &i) { return std::string(i.param.pszName); });

TEST_F(ScanE2E, FinalLineWithoutFinishedFailsTheNode)
{
    StartDevice({"--fault", "no-finished"});
    ASSERT_TRUE(ScanNode()) << Info();
    EXPECT_EQ(m_pProject->GetNodeStatus(1), NODE_STATUS_FAILED);
    EXPECT_TRUE(StartedThenStopped(EventIds(m_screen.NodeEvents()))) << Info();
    EXPECT_TRUE(m_screen.BoxTexts().empty()); // no known error group: no box
}

// The tablet's disk fills up while the node downloads: the operator hears
// that the disk is full (not a time-out), no pass is retried in vain, and
// what arrived stays on disk. The data folder is a tmpfs of the test's own
// mount namespace, too small for the node.
TEST_F(ScanE2E, FullDiskIsNamedAndWhatArrivedStays)
{
    if (!InPrivateMountNamespace())
        GTEST_SKIP() << "needs a private mount namespace (scripts/netns-run)";
    StartDevice({"--image-size", "640x480", "--depth-size", "320x240"}, true, [this] {
        const std::string strRoot = m_pConfig->ProjectRoot();
        ASSERT_TRUE(MakeFoldersForPath(strRoot + "/"));
        ASSERT_EQ(mount("tmpfs", strRoot.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=640k"), 0) << strerror(errno);
        m_strMounted = strRoot;
    });
    // The files on disk when the operator is asked, with their sizes.
    std::map<std::string, uint64_t> mapAtQuestion;
    auto onDisk = [this] {
        std::map<std::string, uint64_t> map;
        for (const char *pszKind : {"color", "color2", "depth", "align"}) {
            auto pListing = ListFolder(NodeDataFolder(m_pConfig->ProjectRoot(), m_pProject->GetGuid(), pszKind, 1), 1);
            if (pListing)
                for (const FolderEntry &t : pListing->vFiles)
                    map[std::string(pszKind) + "/" + t.strName] = FileSize(t.strPath);
        }
        return map;
    };
    std::vector<std::string> vQuestions;
    m_screen.Host().SetAsker([&](const std::string &strText, const char *, UINT) {
        vQuestions.push_back(strText);
        mapAtQuestion = onDisk();
        return static_cast<int>(IDCANCEL);
    });
    ASSERT_TRUE(ScanNode()) << Info();
    ASSERT_EQ(vQuestions.size(), 1u) << Info();
    EXPECT_EQ(vQuestions[0], DL_DISK_FULL_QUESTION);
    EXPECT_NE(Info().find("Error:tablet disk full"), std::string::npos) << Info();
    EXPECT_EQ(Info().find("metadata download timeout - redownload"), std::string::npos) << Info();
    EXPECT_EQ(m_pProject->GetNodeStatus(1), NODE_STATUS_FAILED);
    // The give-up's event follows the node's status.
    EXPECT_TRUE(Pump(
        [this] {
            const std::vector<int> vIds = EventIds(m_screen.NodeEvents());
            return std::find(vIds.begin(), vIds.end(), NODE_EVENT_DOWNLOAD_FAILED) != vIds.end();
        },
        10000));
    // Some files arrived before the disk was full; none of them went away.
    EXPECT_GT(mapAtQuestion.size(), 2u);
    const std::map<std::string, uint64_t> mapAtEnd = onDisk();
    for (const auto &[strName, nSize] : mapAtQuestion) {
        auto it = mapAtEnd.find(strName);
        ASSERT_NE(it, mapAtEnd.end()) << strName << " was deleted";
        EXPECT_GE(it->second, nSize) << strName << " shrank";
    }
    ExpectBarAtTheRealShare();
    EXPECT_LT(m_nLastDownloadPercent, 100);
}
