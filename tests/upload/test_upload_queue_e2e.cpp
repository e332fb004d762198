// The upload queue across a kill: veskctl killed in the middle of a two-node
// upload leaves its entry in uploads.json; "veskctl upload --resume" sends
// only what is missing, empties the queue, and the project verifies against
// the target. Also the bandwidth limit and the speed shown while it holds.
#include "device/node_journey.h"
#include "project/json_file.h"
#include "upload_test_env.h"
#include "veskctl_process.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace
{

bool WaitFor(const std::function<bool()> &fnDone, int nSeconds)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    while (!fnDone()) {
        if (std::chrono::steady_clock::now() > tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

Json::Value QueueFile(const std::string &strStartDir)
{
    Json::Value js;
    ReadJsonFile(strStartDir + "/xdg/ns/uploads.json", js);
    return js;
}

ino_t Inode(const std::string &strPath)
{
    struct stat st {
    };
    return stat(strPath.c_str(), &st) == 0 ? st.st_ino : 0;
}

int CountParts(const std::string &strLog, const std::string &strName)
{
    int n = 0;
    for (size_t nPos = 0; (nPos = strLog.find(strName, nPos)) != std::string::npos; ++nPos) {
        const size_t nEnd = strLog.find('\n', nPos);
        if (strLog.substr(nPos, nEnd - nPos).find(" 200 UploadPart") != std::string::npos)
            ++n;
    }
    return n;
}

struct Route {
    const char *pszTo;
    bool bOss;
};

} // namespace

TEST(UploadQueue, AKilledUploadResumesWithOnlyWhatIsMissingAndVerifies)
{
    for (const Route &r : {Route{"oss", true}, Route{"192.168.0.200", false}}) {
        SCOPED_TRACE(r.pszTo);
        UploadTestEnv env;
        env.SetUploadUrl(r.pszTo);
        ASSERT_TRUE(r.bOss ? env.StartOssd({"--fault", "slow:150"}) : env.StartOssd());
        if (!r.bOss) {
            ASSERT_TRUE(env.StartSshd(1));
        }
        CProject &p = env.MakeProject(2);
        const int nParts = 16;
        WriteTextFile(env.NodeFolder("depth", 0) + "/big.raw", RandomBytes(nParts * 0x80000 - 4096, 5));
        for (const NodeInfo &tNode : p.GetNodeList()) {
            WriteDeviceSummary(p, tNode.node_id);
            ASSERT_TRUE(RecordNodeDownload(p, tNode.node_id, true, ""));
        }
        const std::string strBig = env.NodeArchive("depth", 0);
        const std::string strFirst = env.NodeArchive("align", 0);
        const std::string strLog = env.StartDir() + "/veskctl.log";

        const pid_t pid = StartVeskctl({"upload", p.GetProjectFolder()}, strLog);
        ASSERT_GT(pid, 0);
        // In the middle: part of the big archive sent, or the first archive on the server.
        const bool bMiddle = r.bOss ? WaitFor([&] { return CountParts(env.Oss().Ossd().Log(), strBig) >= 5; }, 120)
                                    : WaitFor([&] { return !env.RemoteArchive(strFirst).empty(); }, 120);
        kill(pid, SIGKILL);
        WaitExit(pid);
        ASSERT_TRUE(bMiddle) << ReadTextFile(strLog);
        const int nSentBefore = CountParts(env.Oss().Ossd().Log(), strBig);
        const ino_t nFirstInode = Inode(SshdProcess::RemoteZipFolder(p.GetGuid()) + "/" + strFirst);
        Json::Value jsQueue = QueueFile(env.StartDir());
        ASSERT_EQ(jsQueue["uploads"].size(), 1u) << CompactJsonText(jsQueue);
        EXPECT_EQ(jsQueue["uploads"][0]["folder"].asString(), p.GetProjectFolder());
        EXPECT_EQ(jsQueue["uploads"][0]["target"].asString(), r.pszTo);

        EXPECT_EQ(WaitExit(StartVeskctl({"upload", "--resume"}, strLog)), 0) << ReadTextFile(strLog);
        if (r.bOss) {
            ASSERT_LT(nSentBefore, nParts) << "the upload ended before the kill";
            // A part in flight at the kill may have to go again.
            EXPECT_LE(CountParts(env.Oss().Ossd().Log(), strBig) - nSentBefore, nParts - nSentBefore + 1);
        } else {
            // rsync writes a new file when it sends one: the same inode was left alone.
            EXPECT_EQ(Inode(SshdProcess::RemoteZipFolder(p.GetGuid()) + "/" + strFirst), nFirstInode);
        }
        EXPECT_EQ(QueueFile(env.StartDir())["uploads"].size(), 0u);
        const pid_t nVerify = StartVeskctl({"project", "verify", p.GetProjectFolder(), "--remote"}, strLog);
        EXPECT_EQ(WaitExit(nVerify), 0) << ReadTextFile(strLog);
    }
}

// 500 KB/s over about 5 MB: at least 9 s on either route, and the speed and
// time left are reported every second from what is really sent.
TEST(UploadQueue, BandwidthLimitHoldsOnBothRoutes)
{
    for (const Route &r : {Route{"oss", true}, Route{"192.168.0.200", false}}) {
        SCOPED_TRACE(r.pszTo);
        UploadTestEnv env;
        env.SetUploadUrl(r.pszTo);
        ASSERT_TRUE(env.StartOssd());
        if (!r.bOss) {
            ASSERT_TRUE(env.StartSshd());
        }
        CProject &p = env.MakeProject(1);
        WriteTextFile(env.NodeFolder("depth", 0) + "/big.raw", RandomBytes(5 * 1000 * 1000, 9));
        const std::string strLog = env.StartDir() + "/veskctl.log";
        const auto tStart = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitExit(StartVeskctl({"upload", p.GetProjectFolder(), "--bwlimit", "500"}, strLog)), 0)
            << ReadTextFile(strLog);
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
        EXPECT_GE(dSeconds, 9.0);
        EXPECT_LT(dSeconds, 60.0);
        // Near the limit while it runs: "4xx KB/s" or "5xx KB/s".
        const std::string strOut = ReadTextFile(strLog);
        const std::regex reRate(R"(\[rate\] (4\d\d|5[0-2]\d) KB/s, 剩余 00:00:\d\d)");
        EXPECT_TRUE(std::regex_search(strOut, reRate)) << strOut;
    }
}
