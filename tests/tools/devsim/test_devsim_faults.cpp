// Each injected fault of the simulator shows up as described in its --help.
#include "devsim_test_util.h"
#include "netns_env.h"
#include "temp_dir.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace
{

// Every case starts and follows this project id, so NodeDir, ListedSize and the status queries all
// point at the same scan and folder.
const char *GUID = "faultguid01";
// Twelve positions (default device parameters), 1.5 s per scan.
const std::vector<std::string> QUICK = {"--scan-seconds", "1.5", "--image-size", "48x32", "--depth-size", "24x16"};

// Returns the byte size of a file, or -1 when stat fails; the checks below read -1 as "the file is
// not there".
long long SizeOf(const std::string &strPath)
{
    struct stat st {
    };
    return stat(strPath.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The device-side folder of node 1 under the simulator's home. It must match the guid and node
// number that Scan starts with.
std::string NodeDir(const DevsimProcess &tDev)
{
    return tDev.Home() + "/project/" + GUID + "/input/location_01";
}

// The size the summary lists for a file, -1 when it is not listed.
long long ListedSize(const DevsimProcess &tDev, const std::string &strName)
{
    // Each summary line is split on commas. Only a line with exactly three fields whose middle
    // field equals the name counts, and the first such line wins. std::stoll throws if that third
    // field is not a number.
    for (const std::string &strLine : SplitText(ReadTextFile(NodeDir(tDev) + "/location_01.js"), '\n')) {
        std::vector<std::string> v = SplitText(strLine, ',');
        if (v.size() == 3 && v[1] == strName)
            return std::stoll(v[2]);
    }
    return -1;
}

// Starts node 1 with an empty parameter string, then follows the status to its end. EXPECT, not
// ASSERT, is used because the helper returns a value, so FollowScan still runs after a failed
// start.
std::vector<std::string> Scan(const DevsimProcess &tDev)
{
    Json::Value tReply;
    EXPECT_TRUE(StartDeviceScan(tDev, GUID, 1, "", tReply));
    EXPECT_EQ(tReply["result"].asString(), "ok");
    return FollowScan(tDev, GUID, 1);
}

// A scan counts as finished only when the last line starts with "0#100#" and also contains
// "Finished". The no-finished fault produces the first without the second.
bool Finished(const std::vector<std::string> &v)
{
    return !v.empty() && v.back().rfind("0#100#", 0) == 0 && v.back().find("Finished") != std::string::npos;
}

// Status queries with a short time limit until the scan ends: counts the
// queries that got no answer.
int QueriesWithoutAnswer(const DevsimProcess &tDev, std::vector<std::string> &vLines)
{
    int nFailed = 0;
    Json::Int64 nOffset = 0;
    // At most 200 rounds of at least 100 ms each bound the loop, so a scan that never finishes
    // ends the loop instead of hanging the test.
    for (int i = 0; i < 200 && !Finished(vLines); ++i) {
        Json::Value tRequest = DeviceCommand("API_querystatus2"), tReply;
        // The offset from the last answer is sent back, so each answer carries only lines not yet
        // seen. After a failed query the offset stays unchanged, so no line is skipped.
        tRequest["guid"] = GUID, tRequest["no"] = 1, tRequest["offset"] = nOffset;
        std::string strError;
        // The last argument, 400, is the short time limit. A query held by the fault therefore
        // counts as failed instead of waiting out the hold.
        if (PostDeviceCommand(tDev.Ports().strAddr, tDev.Ports().nScan, tRequest, tReply, strError, 400)) {
            nOffset = tReply["offset"].asInt64();
            for (const Json::Value &v : tReply["info"])
                vLines.push_back(v.asString());
        } else {
            ++nFailed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nFailed;
}

// One injected fault: a test name, the extra command-line arguments that inject it, and the check
// that runs against the started simulator.
struct FaultCase {
    const char *pszName;
    std::vector<std::string> vFault;
    std::function<void(DevsimProcess &)> fnCheck;
};

// Lets gtest print a case by its name alone in failure messages.
std::ostream &operator<<(std::ostream &os, const FaultCase &c)
{
    return os << c.pszName;
}

const FaultCase CASES[] = {
    {"ErrorLineAtPercent",
     {"--fault", "error:7@30"},
     [](DevsimProcess &d) {
         std::vector<std::string> v = Scan(d);
         ASSERT_TRUE(Finished(v));
         // Index of the line with error code 7. It equals v.size() when the line is absent, which
         // the next assertion rejects.
         size_t nError = std::find(v.begin(), v.end(), "2#7#device error 7") - v.begin();
         ASSERT_LT(nError, v.size());
         for (size_t i = 0; i < v.size(); ++i) {
             std::vector<std::string> f = SplitText(v[i], '#');
             // Every progress line (type 0) at 30 percent or more must come after the error line,
             // which ties the error to the moment progress reaches 30.
             if (f[0] == "0" && std::stoi(f[1]) >= 30) {
                 EXPECT_GT(i, nError) << "the error line comes before progress reaches 30: " << v[i];
             }
         }
     }},
    {"AbortAtPercent",
     {"--fault", "abort@40"},
     [](DevsimProcess &d) {
         std::vector<std::string> v = Scan(d);
         ASSERT_FALSE(v.empty());
         // rfind(prefix, 0) == 0 is a starts-with test: the last line must report -100 percent.
         EXPECT_EQ(v.back().rfind("0#-100#", 0), 0u) << v.back();
         EXPECT_EQ(SizeOf(NodeDir(d) + "/location_01.js"), -1) << "a failed scan leaves no summary";
     }},
    {"FinalLineWithoutFinished",
     {"--fault", "no-finished"},
     [](DevsimProcess &d) {
         std::vector<std::string> v = Scan(d);
         ASSERT_FALSE(v.empty());
         EXPECT_EQ(v.back().rfind("0#100#", 0), 0u);
         EXPECT_EQ(v.back().find("Finished"), std::string::npos);
     }},
    {"ListedButMissing",
     {"--fault", "missing:h90_v0_depth_0.png"},
     [](DevsimProcess &d) {
         ASSERT_TRUE(Finished(Scan(d)));
         // The summary still lists the file with a positive size while the file itself is absent.
         // The same position's v40 depth file exists, so only the named file is missing.
         EXPECT_GT(ListedSize(d, "h90_v0_depth_0.png"), 0);
         EXPECT_EQ(SizeOf(NodeDir(d) + "/depth/h90_v0_depth_0.png"), -1);
         EXPECT_GT(SizeOf(NodeDir(d) + "/depth/h90_v40_depth_0.png"), 0);
     }},
    {"WrongSize",
     {"--fault", "wrong-size:color/h0_v0_color_2.jpg"},
     [](DevsimProcess &d) {
         ASSERT_TRUE(Finished(Scan(d)));
         long long nListed = ListedSize(d, "h0_v0_color_2.jpg");
         EXPECT_GT(nListed, 0);
         // The stored size must be half the listed size under integer division; for example, a
         // listed 1001 bytes means 500 on disk.
         EXPECT_EQ(SizeOf(NodeDir(d) + "/color/h0_v0_color_2.jpg"), nListed / 2);
     }},
    {"LateFile",
     {"--fault", "late:h270_v-40_align.jpg:3"},
     [](DevsimProcess &d) {
         ASSERT_TRUE(Finished(Scan(d)));
         std::string strPath = NodeDir(d) + "/align/h270_v-40_align.jpg";
         // Checked right after the scan finishes. The file must then appear within about 6 s (60
         // polls of 100 ms) with exactly the listed size.
         EXPECT_EQ(SizeOf(strPath), -1) << "notified and listed, but not there yet";
         for (int i = 0; i < 60 && SizeOf(strPath) < 0; ++i)
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
         EXPECT_EQ(SizeOf(strPath), ListedSize(d, "h270_v-40_align.jpg"));
     }},
    {"StartRefused",
     {"--fault", "start-refuse"},
     [](DevsimProcess &d) {
         Json::Value tReply;
         ASSERT_TRUE(StartDeviceScan(d, GUID, 1, "", tReply));
         // The start request gets an answer, but its result is not ok and its val carries a
         // string.
         EXPECT_NE(tReply["result"].asString(), "ok");
         EXPECT_TRUE(tReply["val"].isString());
     }},
    {"StatusQueriesHeld",
     {"--fault", "status-hold@30:1.5"},
     [](DevsimProcess &d) {
         Json::Value tReply;
         ASSERT_TRUE(StartDeviceScan(d, GUID, 1, "", tReply));
         std::vector<std::string> v;
         // At least one query timed out during the hold, the scan still finished, and the port
         // kept accepting connections. That last part tells a hold from a refusal.
         EXPECT_GE(QueriesWithoutAnswer(d, v), 1);
         EXPECT_TRUE(Finished(v)) << "queries answer again after the hold";
         EXPECT_TRUE(TcpPortAnswers(d.Ports().strAddr, d.Ports().nScan)) << "held, not refused";
     }},
    {"ScanPortRefused",
     {"--fault", "status-refuse@30:1.5"},
     [](DevsimProcess &d) {
         Json::Value tReply;
         ASSERT_TRUE(StartDeviceScan(d, GUID, 1, "", tReply));
         bool bRefused = false;
         // Polls the scan port for up to about 2.5 s (50 × 50 ms) until a connection is refused.
         // Afterwards the port must answer again within 5000, and the scan must still reach its
         // end.
         for (int i = 0; i < 50 && !bRefused; ++i) {
             bRefused = !TcpPortAnswers(d.Ports().strAddr, d.Ports().nScan);
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
         }
         EXPECT_TRUE(bRefused);
         EXPECT_TRUE(WaitForTcpPort(d.Ports().strAddr, d.Ports().nScan, 5000));
         EXPECT_TRUE(Finished(FollowScan(d, GUID, 1)));
     }},
    {"SlowReplies",
     {"--fault", "slow:400"},
     [](DevsimProcess &d) {
         Json::Value tReply;
         std::string strError;
         auto tStart = std::chrono::steady_clock::now();
         ASSERT_TRUE(PostDeviceCommand(d.Ports().strAddr, d.Ports().nSystem, DeviceCommand("API_get_version"), tReply,
                                       strError));
         // The round trip to the system port must take at least the 400 given to the slow fault.
         EXPECT_GE(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(400));
         EXPECT_EQ(tReply["result"].asString(), "ok");
     }},
    {"UpgradeRefused",
     {"--fault", "upgrade-refuse"},
     [](DevsimProcess &d) {
         // The firmware file is written into the device's upgrade folder first, so the request
         // names a file that exists.
         ASSERT_TRUE(WriteTextFile(d.Home() + "/upgrade/0123456789abcdef.gpg", "firmware"));
         Json::Value tRequest = DeviceCommand("API_upgrade"), tReply;
         tRequest["param"] = "0123456789abcdef.gpg,5d41402abc4b2a76b9719d911017c592";
         std::string strError;
         ASSERT_TRUE(PostDeviceCommand(d.Ports().strAddr, d.Ports().nSystem, tRequest, tReply, strError));
         EXPECT_NE(tReply["result"].asString(), "ok");
         EXPECT_FALSE(tReply["val"].asString().empty());
     }},
};

class DevsimFault : public ::testing::TestWithParam<FaultCase>
{
};

// Each case gets its own temporary home and simulator process. The fault arguments are appended
// after QUICK, and the simulator must stop cleanly after the check.
TEST_P(DevsimFault, ShowsUp)
{
    // The simulator is reached inside the device network. Outside it the test stops at once and
    // names the script to run it under.
    ASSERT_TRUE(InDeviceNetwork()) << "run under " << NetnsRunScript();
    TempDir tDir;
    DevsimProcess tDev;
    std::vector<std::string> vArgs = QUICK;
    vArgs.insert(vArgs.end(), GetParam().vFault.begin(), GetParam().vFault.end());
    ASSERT_TRUE(tDev.Start(tDir.Sub("device"), vArgs)) << tDev.Log();
    GetParam().fnCheck(tDev);
    EXPECT_TRUE(tDev.Stop()) << tDev.Log();
}

// Test names come from pszName, so each case reads as Faults/DevsimFault.ShowsUp/<name>.
INSTANTIATE_TEST_SUITE_P(Faults, DevsimFault, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<FaultCase> &i) { return std::string(i.param.pszName); });

} // namespace
