// Whole uploads against real servers in a private network: packing with 7z,
// rsync over ssh to a real sshd or the object path to vesk-ossd, and the
// registration. Also the failures: an archive that never arrives, stops
// during packing and during a transfer, and a server that is down.
#include "app/async_exec.h"
#include "device/session_messages.h"
#include "upload/headless_upload.h"
#include "upload/register_project.h"
#include "upload/upload_task.h"
#include "upload_test_env.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The last box text is compared with EXPECT_EQ, so this text and kIncompleteBox must match
// exactly, leading space included. kIncompleteBox is expected after every stop, failure or archive
// that did not arrive.
constexpr const char *kCompleteBox = " 项目上传完毕";
constexpr const char *kIncompleteBox = " 上传终止或部分数据未成功上传, 请检查网络连接之后重新上载";

// Counts only '\n' characters. Empty text gives 0, and a last line without a newline is not
// counted.
int CountLines(const std::string &strText)
{
    return static_cast<int>(std::count(strText.begin(), strText.end(), '\n'));
}

// The percent that followed the n-th successful archive (1-based).
int PercentAfterArchive(const std::vector<int> &vPercents, int n)
{
    // Values of 0 and 1 are dropped, and a value equal to the last kept step is skipped. For
    // example, {0,1,8,8,15,100} gives steps {8,15,100}, so n=2 returns 15 and n=4 returns -1. A
    // value that comes back after a different one is kept again.
    std::vector<int> vSteps;
    for (int nPercent : vPercents)
        if (nPercent > 1 && (vSteps.empty() || nPercent != vSteps.back()))
            vSteps.push_back(nPercent);
    return n <= static_cast<int>(vSteps.size()) ? vSteps[n - 1] : -1;
}

// Every member, in the order the registration service reads them.
void ExpectRegistrationOrder(const std::string &strJson)
{
    // Each member must be found at or after the previous member's position, starting from 0. The
    // ASSERT returns from this helper only, so a missing member ends the order check but not the
    // calling test.
    size_t nLast = 0;
    for (const char *pszMember : {"\"deviceID\"", "\"projectUrl\"", "\"userName\"", "\"projectName\"", "\"projectDes\"",
                                  "\"createdTime\"", "\"updatedTime\"", "\"deviceMac\""}) {
        size_t nPos = strJson.find(pszMember);
        ASSERT_NE(nPos, std::string::npos) << pszMember;
        EXPECT_GE(nPos, nLast) << pszMember;
        nLast = nPos;
    }
}

// pszName names the test instance and is what PrintTo prints. pszUploadUrl goes to SetUploadUrl
// and picks the route.
struct Route {
    const char *pszName;
    const char *pszUploadUrl;
};

// gtest calls this to show the parameter in messages as its name rather than as raw bytes.
void PrintTo(const Route &r, std::ostream *pOut)
{
    *pOut << r.pszName;
}

class UploadRoutes : public ::testing::TestWithParam<Route>
{
protected:
    bool IsOss() const { return std::string(GetParam().pszUploadUrl) != "192.168.0.200"; }
    // ossd is started on both routes; sshd is started only for rsync. Because of &&, a failed ossd
    // start skips sshd and returns false.
    bool StartServers(const std::vector<std::string> &vOssdArgs = {})
    {
        m_env.SetUploadUrl(GetParam().pszUploadUrl);
        return m_env.StartOssd(vOssdArgs) && (IsOss() || m_env.StartSshd());
    }
    // Reads the archive from wherever this route stores it, for a whole-content comparison with
    // the local file.
    std::string Arrived(const std::string &strName)
    {
        return IsOss() ? m_env.StoredArchive(strName) : m_env.RemoteArchive(strName);
    }

    UploadTestEnv m_env;
};

TEST_P(UploadRoutes, ThreeNodesArriveAndTheProjectIsRegistered)
{
    ASSERT_TRUE(StartServers());
    CProject &p = m_env.MakeProject(3);
    CHeadlessUpload upload;
    upload.Open(&p);
    // -1 asks for every node.
    ASSERT_TRUE(upload.Upload(-1, 180000));

    const UploadCounts task = upload.Task()->GetCounts();
    // Three nodes give 13 archives and one node gives 5, which fits one base archive plus four per
    // node.
    EXPECT_EQ(task.totalCount, 13);
    EXPECT_EQ(task.okCount, 13);
    EXPECT_EQ(task.errorCount, 0) << m_env.UploadLog() + upload.Info().GetText();
    // 53 matches 7 of 13 archives: 700 / 13 rounded down.
    EXPECT_EQ(PercentAfterArchive(upload.Percents(), 7), 53);
    EXPECT_EQ(upload.Percents().back(), 100);
    // In these tests, upload_status is 2 after a complete upload, 1 after an incomplete one, and 0
    // when nothing started.
    EXPECT_EQ(p.GetProjectInfo().upload_status, 2);
    EXPECT_EQ(p.GetActivity(), PROJECT_ACTIVITY_IDLE);
    ASSERT_FALSE(upload.BoxTexts().empty());
    EXPECT_EQ(upload.BoxTexts().back(), kCompleteBox);

    const std::vector<std::string> vNames = m_env.LocalArchives();
    EXPECT_EQ(vNames.size(), 13u);
    for (const std::string &strName : vNames)
        EXPECT_TRUE(Arrived(strName) == ReadTextFile(m_env.LocalArchive(strName))) << strName << " differs";

    const std::string strRegs = m_env.Registrations();
    // Exactly one registration for one complete upload.
    EXPECT_EQ(CountLines(strRegs), 1);
    EXPECT_NE(strRegs.find("\"projectUrl\":\"" + p.GetGuid() + "\""), std::string::npos) << strRegs;
    EXPECT_NE(strRegs.find("\"userName\":\"N/A\""), std::string::npos) << strRegs;
    // The member order is checked on the JSON built from the project, not on what the service
    // stored.
    ExpectRegistrationOrder(RegistrationJson(p));

    const std::string strLog = m_env.UploadLog();
    EXPECT_NE(strLog.find("数据打包传输"), std::string::npos);
    EXPECT_NE(strLog.find("Upload ok"), std::string::npos);
    EXPECT_TRUE(upload.Info().GetText().empty()) << "the panel's text went to the log";
}

// One archive is refused on every try; a second upload after the fault is
// gone packs nothing anew (node archives keep their times) and completes.
TEST_P(UploadRoutes, AnArchiveThatFailsThreeTimesLeavesTheUploadIncompleteUntilTheNextOne)
{
    std::vector<std::string> vOssdArgs;
    if (IsOss())
        vOssdArgs = {"--fault", "fail-part:2"}; // only the one archive with a second part
    ASSERT_TRUE(StartServers(vOssdArgs));
    CProject &p = m_env.MakeProject(1);
    const std::string strFailing = m_env.NodeArchive("depth", 0);
    // 1.5 × 0x80000 = 786432 random bytes do not shrink when packed, so this node's archive needs
    // more than one 0x80000-byte part.
    WriteTextFile(m_env.NodeFolder("depth", 0) + "/big.raw", RandomBytes(3 * 0x80000 / 2, 7));
    std::string strBlocker;
    if (!IsOss()) {
        // A root-owned, non-empty folder where the archive should go: rsync
        // cannot make way for the file.
        strBlocker = SshdProcess::RemoteZipFolder(p.GetGuid()) + "/" + strFailing;
        ASSERT_TRUE(WriteTextFile(strBlocker + "/keep", "x"));
        chmod(strBlocker.c_str(), 0555);
        // The vesk user must exist. The zip folder and its parent are given to that user, while
        // the blocker keeps its own owner and mode 0555.
        const passwd *pUser = getpwnam("vesk");
        ASSERT_NE(pUser, nullptr);
        const std::string strZip = SshdProcess::RemoteZipFolder(p.GetGuid());
        for (const std::string &strFolder : {fs::path(strZip).parent_path().string(), strZip})
            ASSERT_EQ(chown(strFolder.c_str(), pUser->pw_uid, pUser->pw_gid), 0);
    }
    {
        CHeadlessUpload upload;
        upload.Open(&p);
        ASSERT_TRUE(upload.Upload(-1, 180000));
        const UploadCounts task = upload.Task()->GetCounts();
        // Of 5 archives, 4 arrive. The failing one is tried three times, giving 3 errors.
        EXPECT_EQ(task.totalCount, 5);
        EXPECT_EQ(task.errorCount, 3);
        EXPECT_EQ(task.okCount, 4);
        ASSERT_FALSE(upload.BoxTexts().empty());
        EXPECT_EQ(upload.BoxTexts().back(), kIncompleteBox);
        EXPECT_EQ(p.GetProjectInfo().upload_status, 1);
        // Nothing is registered unless every archive arrived.
        EXPECT_EQ(m_env.Registrations(), "");
        EXPECT_FALSE(Arrived(strFailing) == ReadTextFile(m_env.LocalArchive(strFailing)));
    }

    // Write times are taken before the second upload so that any archive packed again can be
    // detected. base.7z is left out of the check below.
    std::map<std::string, fs::file_time_type> mapTimes;
    for (const std::string &strName : m_env.LocalArchives())
        mapTimes[strName] = fs::last_write_time(m_env.LocalArchive(strName));
    if (IsOss()) {
        // ossd is started again without the fault option, so the second part is accepted this
        // time.
        ASSERT_TRUE(m_env.StartOssd());
    } else {
        // Write permission comes back first, then the blocker and its file are removed, leaving
        // room for rsync to place the archive.
        chmod(strBlocker.c_str(), 0755);
        fs::remove_all(strBlocker);
    }
    CHeadlessUpload upload;
    upload.Open(&p);
    ASSERT_TRUE(upload.Upload(-1, 180000));
    EXPECT_EQ(upload.Task()->GetCounts().okCount, 5);
    EXPECT_EQ(upload.Task()->GetCounts().errorCount, 0);
    EXPECT_EQ(p.GetProjectInfo().upload_status, 2);
    EXPECT_TRUE(Arrived(strFailing) == ReadTextFile(m_env.LocalArchive(strFailing))) << strFailing << " differs";
    for (const auto &[strName, tTime] : mapTimes)
        if (strName != "base.7z") {
            EXPECT_EQ(fs::last_write_time(m_env.LocalArchive(strName)), tTime) << strName << " was packed again";
        }
    // One registration in total: it comes from the second upload only.
    EXPECT_EQ(CountLines(m_env.Registrations()), 1);
}

// The third argument names the instances Rsync and ObjectStorage, instead of index numbers.
INSTANTIATE_TEST_SUITE_P(Upload, UploadRoutes,
                         ::testing::Values(Route{"Rsync", "192.168.0.200"}, Route{"ObjectStorage", "OsS"}),
                         [](const auto &info) { return std::string(info.param.pszName); });

TEST(UploadStop, StopDuringPackingEmptiesTheQueueAndEndsIncomplete)
{
    UploadTestEnv env;
    env.SetUploadUrl("192.168.0.200");
    ASSERT_TRUE(env.StartOssd());
    ASSERT_TRUE(env.StartSshd());
    CProject &p = env.MakeProject(3);
    CHeadlessUpload upload;
    upload.Open(&p);
    bool bStopAsked = false;
    // The callback posts the stop only once, on the first packing text. The stop goes through the
    // main loop rather than being handled inside the callback.
    upload.fnOnMessage = [&](UINT nMsg, WPARAM wParam, LPARAM) {
        if (!bStopAsked && nMsg == VESKMSG_UPLOAD_TEXT &&
            std::string(reinterpret_cast<const char *>(wParam)) == "数据打包传输...\r\n") {
            bStopAsked = true;
            upload.Host().PostToMain(VESKMSG_UPLOAD_STOP, 1, 0);
        }
    };
    ASSERT_TRUE(upload.Upload(-1, 60000));
    EXPECT_TRUE(bStopAsked);
    const UploadCounts task = upload.Task()->GetCounts();
    // Some archives must still be unsent for the stop to have ended the queue early.
    EXPECT_LT(task.okCount, 13);
    EXPECT_EQ(upload.BoxTexts().back(), kIncompleteBox);
    EXPECT_EQ(p.GetProjectInfo().upload_status, 1);
    EXPECT_EQ(env.Registrations(), "");
}

TEST(UploadStop, StopDuringATransferEndsRsyncAndRegistersNothing)
{
    UploadTestEnv env;
    env.SetUploadUrl("192.168.0.200");
    ASSERT_TRUE(env.StartOssd());
    ASSERT_TRUE(env.StartSshd(60)); // every rsync waits a minute on the server
    CProject &p = env.MakeProject(1);
    CHeadlessUpload upload;
    upload.Open(&p);
    bool bStopAsked = false;
    upload.fnOnMessage = [&](UINT nMsg, WPARAM wParam, LPARAM) {
        if (!bStopAsked && nMsg == VESKMSG_UPLOAD_TEXT &&
            std::string(reinterpret_cast<const char *>(wParam)) == "数据上传:\r\n") {
            bStopAsked = true;
            upload.Host().PostToMain(VESKMSG_UPLOAD_STOP, 1, 0);
        }
    };
    // The time is measured so the stop can be shown not to wait out the minute the server holds
    // each rsync.
    const auto tStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(upload.Upload(-1, 60000));
    // 40 s is below the 60 s server delay, so passing means rsync was ended and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(40)) << "the stop waited for rsync";
    EXPECT_TRUE(bStopAsked);
    // No rsync process may be left to kill.
    EXPECT_EQ(KillByName("rsync"), 0) << "rsync still ran after the stop";
    // With one node and every rsync held, no archive can have arrived before the stop.
    EXPECT_EQ(upload.Task()->GetCounts().okCount, 0);
    EXPECT_EQ(upload.BoxTexts().back(), kIncompleteBox);
    EXPECT_EQ(p.GetProjectInfo().upload_status, 1);
    EXPECT_EQ(env.Registrations(), "");
}

TEST(UploadServerDown, SshAndRsyncErrorsReachTheInformationPanel)
{
    UploadTestEnv env;
    env.SetUploadUrl("192.168.0.200");
    ASSERT_TRUE(env.StartOssd());
    // The key file gets mode 0600, so the failure comes from its content and not its permissions.
    // No sshd is started, which gives "Connection refused".
    ASSERT_TRUE(WriteTextFile(env.StartDir() + "/sshkey", "not a key\n"));
    chmod((env.StartDir() + "/sshkey").c_str(), 0600);
    CProject &p = env.MakeProject(1);
    CHeadlessUpload upload;
    upload.Open(&p);
    ASSERT_TRUE(upload.Upload(-1, 120000));
    const UploadCounts task = upload.Task()->GetCounts();
    EXPECT_EQ(task.okCount, 0);
    EXPECT_EQ(task.errorCount, 15); // five archives, three tries each
    const std::string strText = env.UploadLog() + upload.Info().GetText();
    EXPECT_NE(strText.find("ssh error: the remote folder was not made"), std::string::npos) << strText;
    EXPECT_NE(strText.find("Connection refused"), std::string::npos) << strText;
    // The asyncExec error text with code 2 must reach the log or the panel.
    EXPECT_NE(strText.find("upload asyncExec error:2"), std::string::npos) << strText;
    EXPECT_EQ(upload.BoxTexts().back(), kIncompleteBox);
    EXPECT_EQ(p.GetProjectInfo().upload_status, 1);
    EXPECT_EQ(env.Registrations(), "");
}

} // namespace

namespace
{

// base.7z cannot be made (a folder is in its place): the upload ends at
// once as incomplete, with nothing registered.
TEST(UploadPackingFails, TheUploadEndsIncompleteAtOnce)
{
    UploadTestEnv env;
    env.SetUploadUrl("oss");
    ASSERT_TRUE(env.StartOssd());
    CProject &p = env.MakeProject(1);
    // A folder with a file in it sits at base.7z's path, so packing the base archive fails.
    ASSERT_TRUE(WriteTextFile(env.LocalArchive("base.7z") + "/in_the_way", "x"));
    CHeadlessUpload upload;
    upload.Open(&p);
    ASSERT_TRUE(upload.Upload(-1, 60000));
    EXPECT_EQ(upload.BoxTexts().back(), kIncompleteBox);
    EXPECT_EQ(p.GetProjectInfo().upload_status, 1);
    EXPECT_EQ(env.Registrations(), "");
    // The log must show the packing-failure text.
    EXPECT_NE(env.UploadLog().find("数据打包失败"), std::string::npos) << env.UploadLog();
}

} // namespace

namespace
{

// Stop, start, stop, start while the packing is long: each upload counts only
// its own archives, and the last one ends complete with every archive stored.
TEST(UploadRestarts, StopsDuringPackingNeverMixTheCountsOfTwoUploads)
{
    UploadTestEnv env;
    env.SetUploadUrl("oss");
    ASSERT_TRUE(env.StartOssd());
    CProject &p = env.MakeProject(3);
    for (int i = 0; i < 3; ++i)
        WriteTextFile(env.NodeFolder("depth", i) + "/big.raw", RandomBytes(24 << 20, 20 + i));
    CHeadlessUpload upload;
    upload.Open(&p);
    int nStops = 0;
    // Only the first two uploads are stopped; the third runs to the end.
    upload.fnOnMessage = [&](UINT nMsg, WPARAM wParam, LPARAM) {
        if (nStops < 2 && nMsg == VESKMSG_UPLOAD_TEXT &&
            std::string(reinterpret_cast<const char *>(wParam)) == "数据打包传输...\r\n") {
            ++nStops;
            upload.Host().PostToMain(VESKMSG_UPLOAD_STOP, 1, 0);
        }
    };
    for (int nTry = 0; nTry < 2; ++nTry) {
        ASSERT_TRUE(upload.Upload(-1, 120000));
        // A stopped upload's task must not report itself complete.
        EXPECT_FALSE(upload.Task()->IsComplete());
        EXPECT_EQ(p.GetProjectInfo().upload_status, 1);
    }
    ASSERT_TRUE(upload.Upload(-1, 300000));
    const UploadCounts tCounts = upload.Task()->GetCounts();
    EXPECT_EQ(tCounts.totalCount, 13);
    EXPECT_EQ(tCounts.okCount, 13);
    // doneCount is 13 only if archives finished by the stopped uploads were not added to this
    // one's count.
    EXPECT_EQ(tCounts.doneCount, 13) << "another upload's archives were counted here";
    EXPECT_EQ(p.GetProjectInfo().upload_status, 2);
    for (const std::string &strName : env.LocalArchives())
        EXPECT_TRUE(env.StoredArchive(strName) == ReadTextFile(env.LocalArchive(strName))) << strName;
}

// A stop ends an object transfer in flight within seconds, even one whose
// service answers slowly, and the next upload does not wait behind it.
TEST(UploadStop, AStopEndsAnObjectTransferInFlight)
{
    UploadTestEnv env;
    env.SetUploadUrl("oss");
    // The stall-head fault makes the service answer slowly, as described above.
    ASSERT_TRUE(env.StartOssd({"--fault", "stall-head:600000"}));
    CProject &p = env.MakeProject(1);
    CHeadlessUpload upload;
    upload.Open(&p);
    std::chrono::steady_clock::time_point tStop;
    upload.fnOnMessage = [&](UINT nMsg, WPARAM wParam, LPARAM) {
        // A default time_point means no stop has been asked yet. The first text ending in
        // ".7z\r\n" marks a transfer under way.
        if (tStop == std::chrono::steady_clock::time_point() && nMsg == VESKMSG_UPLOAD_TEXT &&
            std::string(reinterpret_cast<const char *>(wParam)).find(".7z\r\n") != std::string::npos) {
            tStop = std::chrono::steady_clock::now();
            upload.Host().PostToMain(VESKMSG_UPLOAD_STOP, 1, 0);
        }
    };
    ASSERT_TRUE(upload.Upload(-1, 120000));
    ASSERT_NE(tStop, std::chrono::steady_clock::time_point());
    EXPECT_EQ(upload.BoxTexts().back(), kIncompleteBox);
    // The next upload's first transfer starts once the stopped one has let go.
    upload.fnOnMessage = nullptr;
    const auto tNext = std::chrono::steady_clock::now();
    // The first task is kept so a new task can be recognised by pointer.
    std::shared_ptr<UploadTask> pFirst = upload.Task();
    upload.Host().PostToMain(VESKMSG_UPLOAD_REQUEST, 0, 0);
    // First wait for the request to make a new task, then wait for its text to name a .7z, meaning
    // its first transfer began.
    upload.Host().Pump([&] { return upload.Task() != pFirst; }, 5000);
    upload.Host().Pump([&] { return upload.Task()->GetText().find(".7z") != std::string::npos; }, 60000);
    EXPECT_LT(std::chrono::steady_clock::now() - tNext, std::chrono::seconds(15))
        << "the next upload waited behind the stopped transfer";
    // Stop and wait for the end, so no upload still runs when env is torn down.
    upload.Host().PostToMain(VESKMSG_UPLOAD_STOP, 1, 0);
    upload.WaitEnded(30000);
}

} // namespace
