// A full scan of a "Canon6D Mark II" node on the simulator, checked the way the
// console will use it: status lines, notifications, summary, files on the
// device, and the download with the real psftp and OpenSSH sftp clients.
#include "app/file_utils.h"
#include "devsim_test_util.h"
#include "netns_env.h"
#include "project/sweep_plan.h"
#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

// The project id of every scan here; NodeDir and all remote paths are built from it.
const char *GUID = "5f3a9c1e2b7d4a60";
// Small images and 1.5 s scans keep each full scan short.
const std::vector<std::string> SMALL_IMAGES = {"--scan-seconds", "1.5",          "--image-size",
                                               "64x48",          "--depth-size", "32x24"};

// Returns the byte size of a file, or -1 when stat fails; -1 is read as "absent".
long long SizeOf(const std::string &strPath)
{
    struct stat st {
    };
    return stat(strPath.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Counts regular files whose extension equals strExt, dot included (".png"). A missing folder
// gives 0, because the error_code overload ends the iteration instead of throwing.
int CountFiles(const std::string &strFolder, const std::string &strExt)
{
    int n = 0;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(strFolder, ec))
        n += e.is_regular_file() && e.path().extension() == strExt;
    return n;
}

// Each test gets a fresh temporary folder and a running simulator. The expected positions and
// counts come from parsing the same CanonParam() that the scans are started with.
class DevsimScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp ends the test before it starts a device outside the device network.
        ASSERT_TRUE(InDeviceNetwork()) << "run under " << NetnsRunScript();
        std::vector<std::string> vArgs = SMALL_IMAGES;
        // --ground-truth makes the simulator write truth.txt. The first test looks for a line in
        // it with the guid and node 1.
        vArgs.insert(vArgs.end(), {"--ground-truth", m_tDir.Sub("truth.txt")});
        ASSERT_TRUE(m_tDev.Start(m_tDir.Sub("device"), vArgs)) << m_tDev.Log();
        m_tPlan = ParseSweepParam(CanonParam(), nullptr);
    }
    // Stopping must succeed on every test; the message points at the SIGTERM handling.
    void TearDown() override { EXPECT_TRUE(m_tDev.Stop()) << "no clean end on SIGTERM\n" << m_tDev.Log(); }

    // Scans node 1 to its end and returns the status lines.
    std::vector<std::string> ScanNode()
    {
        // EXPECT, not ASSERT, is used because the helper returns a value; a failed start still
        // returns whatever FollowScan reports.
        Json::Value tReply;
        EXPECT_TRUE(StartDeviceScan(m_tDev, GUID, 1, CanonParam(), tReply));
        EXPECT_EQ(tReply["result"].asString(), "ok") << tReply.toStyledString();
        return FollowScan(m_tDev, GUID, 1);
    }
    // Node 1's folder on the device, with the simulator home as prefix.
    std::string NodeDir() const { return m_tDev.Home() + "/project/" + GUID + "/input/location_01"; }

    TempDir m_tDir;
    DevsimProcess m_tDev;
    SweepPlan m_tPlan;
};

TEST_F(DevsimScan, StatusLinesSummaryAndFilesAgree)
{
    Json::Value tReply, tBusy;
    ASSERT_TRUE(StartDeviceScan(m_tDev, GUID, 1, CanonParam(), tReply));
    EXPECT_EQ(tReply["result"].asString(), "ok");
    // savepath is given relative to the device home, unlike NodeDir, which adds the home in front.
    EXPECT_EQ(tReply["savepath"].asString(), std::string("/project/") + GUID + "/input/location_01");
    EXPECT_FALSE(tReply["devsn"].asString().empty());
    EXPECT_FALSE(tReply["devver"].asString().empty());
    EXPECT_FALSE(tReply["devmac"].asString().empty());
    // Starting node 2 while node 1 runs gets an answer, but its result must not be ok.
    ASSERT_TRUE(StartDeviceScan(m_tDev, GUID, 2, CanonParam(), tBusy));
    EXPECT_NE(tBusy["result"].asString(), "ok") << "a second start while scanning must be refused";

    std::vector<std::string> vLines = FollowScan(m_tDev, GUID, 1);
    ASSERT_FALSE(vLines.empty());
    EXPECT_EQ(vLines.back(), "0#100#Scan Finished");
    std::set<ImagePosition> setNotified;
    int nLastPercent = -1;
    // The last line is left out here because it is compared exactly above.
    for (size_t i = 0; i + 1 < vLines.size(); ++i) {
        std::vector<std::string> vFields = SplitText(vLines[i], '#');
        ASSERT_EQ(vFields.size(), 3u) << vLines[i];
        if (vFields[0] == "0") {
            int nPercent = std::stoi(vFields[1]);
            // Progress lines (type 0) must rise strictly and stay below 100 until the last line.
            EXPECT_GT(nPercent, nLastPercent);
            EXPECT_LT(nPercent, 100) << "only the final line may carry 100";
            nLastPercent = nPercent;
        }
        if (vFields[0] != "4")
            continue;
        // Notification lines (type 4) carry "h,v,words" in their third field. The position is
        // stored as (v, h) to match the plan's set.
        std::vector<std::string> vNotify = SplitText(vFields[2], ',');
        ASSERT_EQ(vNotify.size(), 3u) << vLines[i];
        int h = std::stoi(vNotify[0]), v = std::stoi(vNotify[1]);
        EXPECT_TRUE(setNotified.insert({v, h}).second) << "position notified twice: " << vLines[i];
        // The second camera fires once per stop, at the middle level.
        std::string strWords = v == 0 ? "color color2 depth depth2 align" : "color depth depth2 align";
        EXPECT_EQ(vNotify[2], strWords) << vLines[i];
        std::string strStem = "h" + std::to_string(h) + "_v" + std::to_string(v);
        // Files named in a notification must already be on disk when the notification arrives.
        EXPECT_GT(SizeOf(NodeDir() + "/color/" + strStem + "_color.jpg"), 0) << "notified before written";
        EXPECT_GT(SizeOf(NodeDir() + "/zip/" + strStem + "_depth.png.vesk"), 0);
    }
    EXPECT_EQ(setNotified, m_tPlan.setPositions);

    // The summary lists every image file with its size on the device.
    std::ifstream tSummary(NodeDir() + "/location_01.js");
    ASSERT_TRUE(tSummary.good());
    std::map<std::string, int> mapKinds;
    std::string strLine;
    while (std::getline(tSummary, strLine)) {
        std::vector<std::string> vFields = SplitText(strLine, ',');
        ASSERT_EQ(vFields.size(), 3u) << strLine;
        // depth2 entries sit in the zip folder on the device; every other kind sits in a folder of
        // its own name.
        std::string strFolder = vFields[0] == "depth2" ? "zip" : vFields[0];
        EXPECT_EQ(SizeOf(NodeDir() + "/" + strFolder + "/" + vFields[1]), std::stoll(vFields[2])) << strLine;
        ++mapKinds[vFields[0]];
    }
    // Colour counts come from the plan; depth, depth2 and align each count one file per position.
    std::map<std::string, int> mapExpected = {{"color", m_tPlan.nCountOfColorImage},
                                              {"color2", m_tPlan.nCountOfSecondCameraImage},
                                              {"depth", m_tPlan.nCountOfPosition},
                                              {"depth2", m_tPlan.nCountOfPosition},
                                              {"align", m_tPlan.nCountOfPosition}};
    EXPECT_EQ(mapKinds, mapExpected);
    EXPECT_NE(ReadTextFile(m_tDir.Sub("truth.txt")).find(std::string(GUID) + " 1 "), std::string::npos);
}

// The console's batch for one position kind: lcd, cd, mget NAME*.
std::string MgetLines(const std::string &strLocal, const std::string &strRemote, const std::string &strName)
{
    // Creates the local folder for lcd and returns three batch lines. The trailing * makes mget
    // match the name as a prefix, so h0_v0_depth.png also picks up h0_v0_depth.png.vesk.
    fs::create_directories(strLocal);
    return "lcd " + strLocal + "\ncd " + strRemote + "\nmget " + strName + "*\n";
}

TEST_F(DevsimScan, PsftpFetchesTheNodeAsTheConsoleDoes)
{
    std::vector<std::string> vLines = ScanNode();
    ASSERT_FALSE(vLines.empty());
    ASSERT_EQ(vLines.back(), "0#100#Scan Finished");
    std::string strLocal = m_tDir.Sub("project/" + std::string(GUID) + "/input");
    std::string strRemote = std::string("/project/") + GUID + "/input/location_01";
    // One image kind: local folder, remote folder, file suffix, and whether it exists only at
    // level 0.
    struct Kind {
        const char *pszLocal, *pszRemote, *pszSuffix;
        bool bOnlyLevel0;
    };
    const Kind vKinds[] = {{"color", "color", "_color.jpg", false},
                           {"color2", "color2", "_color.jpg", true},
                           {"depth", "depth", "_depth_0.png", false},
                           {"depth2", "zip", "_depth.png", false},
                           {"align", "align", "_align.jpg", false}};
    std::string strBatch;
    // ImagePosition is (v, h): p.first is the level and p.second the heading.
    for (const ImagePosition &p : m_tPlan.setPositions) {
        for (const Kind &k : vKinds) {
            if (k.bOnlyLevel0 && p.first != 0)
                continue;
            std::string strName = "h" + std::to_string(p.second) + "_v" + std::to_string(p.first) + k.pszSuffix;
            // One lcd/cd/mget group for each position and kind.
            strBatch += MgetLines(strLocal + "/" + k.pszLocal + "/location_01", strRemote + "/" + k.pszRemote, strName);
        }
    }
    // The summary goes to the base folder last, and exit then ends the psftp session.
    strBatch += MgetLines(strLocal + "/base", strRemote, "location_01.js") + "exit\n";
    fs::create_directories(m_tDir.Sub("home"));
    ClientRun tRun = RunPsftp(m_tDev, strBatch, m_tDir.Sub("home"));
    ASSERT_EQ(tRun.nExit, 0) << tRun.strOutput;

    // The console takes the local name from 9 characters after "=>".
    std::set<std::string> setFetched;
    for (const std::string &strOut : SplitText(tRun.strOutput, '\n')) {
        size_t nArrow = strOut.find("=>");
        // Lines are skipped unless more than 10 characters follow the start of "=>"; the name is
        // taken from 9 characters past the arrow to the line's end.
        if (nArrow != std::string::npos && strOut.size() > nArrow + 10)
            setFetched.insert(strOut.substr(nArrow + 9));
    }
    EXPECT_TRUE(setFetched.count("h60_v-40_depth.png.vesk")) << tRun.strOutput;
    EXPECT_TRUE(setFetched.count("location_01.js"));
    EXPECT_EQ(CountFiles(strLocal + "/color/location_01", ".jpg"), m_tPlan.nCountOfColorImage);
    EXPECT_EQ(CountFiles(strLocal + "/color2/location_01", ".jpg"), m_tPlan.nCountOfSecondCameraImage);
    EXPECT_EQ(CountFiles(strLocal + "/depth/location_01", ".png"), m_tPlan.nCountOfPosition);
    EXPECT_EQ(CountFiles(strLocal + "/depth2/location_01", ".png"), m_tPlan.nCountOfPosition);
    // Through the prefix mget, the depth2 folder receives both the .png and the .vesk for each
    // position.
    EXPECT_EQ(CountFiles(strLocal + "/depth2/location_01", ".vesk"), m_tPlan.nCountOfPosition);
    EXPECT_EQ(ReadTextFile(strLocal + "/base/location_01.js"), ReadTextFile(NodeDir() + "/location_01.js"));

    // "-y": the colour image's head is stored permuted; the console's restore gives a picture back.
    std::string strColor = strLocal + "/color/location_01/h120_v0_color.jpg";
    // Stored permuted, the fetched colour file does not decode. After the restore it decodes at
    // the 64x48 set by --image-size.
    EXPECT_TRUE(cv::imread(strColor).empty());
    RestoreImageCopy(strColor, m_tDir.Sub("restored.jpg"));
    cv::Mat tColor = cv::imread(m_tDir.Sub("restored.jpg"));
    EXPECT_EQ(tColor.cols, 64);
    EXPECT_EQ(tColor.rows, 48);
    // Depth stays 16-bit unsigned at the --depth-size width of 32.
    cv::Mat tDepth = cv::imread(strLocal + "/depth/location_01/h120_v0_depth_0.png", cv::IMREAD_UNCHANGED);
    EXPECT_EQ(tDepth.type(), CV_16U);
    EXPECT_EQ(tDepth.cols, 32);

    // The archive unpacks (as the console does it) to the position's frames.
    std::string strDepth2 = strLocal + "/depth2/location_01";
    // 7z x extracts into the -o folder and -y answers every prompt yes. The archive must hold 32
    // frame PNGs, the first equal to the position's depth2 png.
    ClientRun tUnpack = RunShell("7z x " + strDepth2 + "/h120_v0_depth.png.vesk -o" + strDepth2 + " -y");
    ASSERT_EQ(tUnpack.nExit, 0) << tUnpack.strOutput;
    EXPECT_EQ(CountFiles(strDepth2 + "/h120_v0_frames", ".png"), 32);
    EXPECT_EQ(ReadTextFile(strDepth2 + "/h120_v0_frames/frame_000.png"),
              ReadTextFile(strDepth2 + "/h120_v0_depth.png"));
}

TEST_F(DevsimScan, OpenSshSftpListsFetchesAndPutsFirmware)
{
    ASSERT_EQ(ScanNode().back(), "0#100#Scan Finished");
    std::string strHome = m_tDir.Sub("home");
    fs::create_directories(strHome);
    // 70000 bytes, compared afterwards with the size that lands in upgrade.
    WriteTextFile(m_tDir.Sub("fw.bin"), std::string(70000, 'F'));
    // One batch lists zip, fetches the summary, puts firmware into /upgrade, and tries a put into
    // the node's colour folder.
    std::string strBatch = std::string("cd /project/") + GUID + "/input/location_01\n" + "ls zip\n" +
                           "get location_01.js " + m_tDir.Sub("got.js") + "\n" + "put " + m_tDir.Sub("fw.bin") +
                           " /upgrade/abc.gpg\n" + "put " + m_tDir.Sub("fw.bin") + " color/evil.jpg\n" + "bye\n";
    ClientRun tRun = RunOpenSshSftp(m_tDev, strBatch, strHome);
    EXPECT_NE(tRun.strOutput.find("h0_v0_depth.png.vesk"), std::string::npos) << tRun.strOutput;
    EXPECT_EQ(ReadTextFile(m_tDir.Sub("got.js")), ReadTextFile(NodeDir() + "/location_01.js"));
    EXPECT_EQ(SizeOf(m_tDev.Home() + "/upgrade/abc.gpg"), 70000);
    // The scan data are the device's: writes outside "upgrade/" are refused.
    EXPECT_EQ(SizeOf(NodeDir() + "/color/evil.jpg"), -1);
    // The text is searched without its first letter, so both "Permission" and "permission" match.
    EXPECT_NE(tRun.strOutput.find("ermission denied"), std::string::npos) << tRun.strOutput;
}

TEST_F(DevsimScan, RegetResumesAFileCutOffByADroppedConnection)
{
    // The fixture's device is replaced by one with larger colour images and an sftp-drop fault on
    // one file at 3000, the limit the partial size is checked against below.
    ASSERT_TRUE(m_tDev.Stop());
    ASSERT_TRUE(m_tDev.Start(m_tDir.Sub("device"), {"--scan-seconds", "1", "--image-size", "320x240", "--depth-size",
                                                    "32x24", "--fault", "sftp-drop:color/h60_v0_color.jpg@3000"}));
    ASSERT_EQ(ScanNode().back(), "0#100#Scan Finished");
    std::string strRemote = std::string("/project/") + GUID + "/input/location_01/color";
    std::string strLocal = m_tDir.Sub("dl"), strHome = m_tDir.Sub("home");
    fs::create_directories(strHome);
    std::string strFull = NodeDir() + "/color/h60_v0_color.jpg";
    // The file must exceed twice the 3000 cut, so the first fetch cannot complete.
    ASSERT_GT(SizeOf(strFull), 6000) << "the test needs a file larger than the cut";

    ClientRun tFirst = RunPsftp(m_tDev, MgetLines(strLocal, strRemote, "h60_v0_color.jpg") + "exit\n", strHome);
    // The dropped connection must give a nonzero exit and leave a partial local file of 1 to 3000
    // bytes.
    EXPECT_NE(tFirst.nExit, 0) << tFirst.strOutput;
    long long nPartial = SizeOf(strLocal + "/h60_v0_color.jpg");
    EXPECT_GT(nPartial, 0) << tFirst.strOutput;
    EXPECT_LE(nPartial, 3000);

    // reget continues the partial local file. The result must equal the whole device file, and the
    // simulator log must record the fault.
    ClientRun tSecond =
        RunPsftp(m_tDev, "lcd " + strLocal + "\ncd " + strRemote + "\nreget h60_v0_color.jpg\nexit\n", strHome);
    EXPECT_EQ(tSecond.nExit, 0) << tSecond.strOutput;
    EXPECT_EQ(ReadTextFile(strLocal + "/h60_v0_color.jpg"), ReadTextFile(strFull));
    EXPECT_NE(m_tDev.Log().find("fault sftp-drop"), std::string::npos);
}

TEST_F(DevsimScan, WithoutNagleEveryFileArrivesWhole)
{
    // Restarted on the same home with --sftp-nodelay added.
    ASSERT_TRUE(m_tDev.Stop());
    std::vector<std::string> vArgs = SMALL_IMAGES;
    vArgs.push_back("--sftp-nodelay");
    ASSERT_TRUE(m_tDev.Start(m_tDir.Sub("device"), vArgs)) << m_tDev.Log();
    ASSERT_EQ(ScanNode().back(), "0#100#Scan Finished");
    std::string strLocal = m_tDir.Sub("dl"), strHome = m_tDir.Sub("home");
    fs::create_directories(strHome);
    ClientRun tRun =
        RunPsftp(m_tDev, "get -r " + NodeDir().substr(m_tDev.Home().size()) + " " + strLocal + "\nexit\n", strHome);
    ASSERT_EQ(tRun.nExit, 0) << tRun.strOutput;
    int nFiles = 0;
    // Every regular file under the node folder, at any depth, must arrive byte-identical.
    for (const auto &e : fs::recursive_directory_iterator(NodeDir())) {
        if (!e.is_regular_file())
            continue;
        std::string strRelative = fs::relative(e.path(), NodeDir()).string();
        EXPECT_EQ(ReadTextFile(strLocal + "/" + strRelative), ReadTextFile(e.path().string())) << strRelative;
        ++nFiles;
    }
    // More than four files per position are required, so a nearly empty download cannot pass.
    EXPECT_GT(nFiles, m_tPlan.nCountOfPosition * 4);
}

} // namespace
