// An object upload killed outright (SIGKILL of `veskctl oss put`) half-way is
// resumed by the next run: only the parts that did not arrive are sent, and the
// stored object is the local file byte for byte. A HEAD that times out is tried
// again, not taken for an absent object.
#include "oss_test_env.h"
#include "upload/object_uploader.h"

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

constexpr size_t kPart = 524288;
constexpr int kParts = 16;

// Starts `veskctl oss put FILE` with its output in strLog; the pid.
pid_t StartPut(const std::string &strFile, const std::string &strLog)
{
    pid_t nPid = fork();
    if (nPid == 0) {
        int nOut = open(strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(nOut, STDOUT_FILENO);
        dup2(nOut, STDERR_FILENO);
        execl(VESKCTL_PATH, VESKCTL_PATH, "oss", "put", strFile.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return nPid;
}

int WaitExit(pid_t nPid)
{
    int nStatus = 0;
    waitpid(nPid, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

TEST(OssResumeE2E, KilledUploadSendsOnlyTheMissingPartsNextTime)
{
    OssTestEnv tEnv;
    ASSERT_TRUE(tEnv.Start({"--fault", "slow:150"})); // every answer waits: there is time to kill
    std::string strData = RandomBytes(kParts * kPart - 12345, 77);
    std::string strFile = tEnv.Dir().Sub("data/project/G7/zipdata/big.7z");
    ASSERT_TRUE(WriteTextFile(strFile, strData));

    pid_t nPid = StartPut(strFile, tEnv.Dir().Sub("put1.log"));
    ASSERT_GT(nPid, 0);
    auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (tEnv.PartsReceived() < 4 && std::chrono::steady_clock::now() < tDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(nPid, SIGKILL);
    EXPECT_EQ(WaitExit(nPid), 128 + SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // a part in flight is answered or dropped
    int nBefore = tEnv.PartsReceived();
    ASSERT_GE(nBefore, 4);
    ASSERT_LT(nBefore, kParts) << "the upload finished before it was killed";
    EXPECT_EQ(tEnv.StoredObject("vesk-pjt", "G7/zipdata/big.7z"), "") << "no object from a killed upload";

    std::string strLog = tEnv.Dir().Sub("put2.log");
    ASSERT_EQ(WaitExit(StartPut(strFile, strLog)), 0) << ReadTextFile(strLog);
    EXPECT_EQ(tEnv.UploadsStarted(), 1) << "the killed upload is resumed";
    EXPECT_EQ(tEnv.PartsReceived(), kParts) << "parts sent again:\n" << ReadTextFile(strLog);
    EXPECT_NE(ReadTextFile(strLog).find("set part " + std::to_string(nBefore) + " - don't have to upload"),
              std::string::npos);
    EXPECT_TRUE(tEnv.StoredObject("vesk-pjt", "G7/zipdata/big.7z") == strData);
}

TEST(OssResumeE2E, HeadThatTimesOutIsTriedAgain)
{
    OssTestEnv tEnv;
    ASSERT_TRUE(tEnv.Start());
    std::string strData = RandomBytes(kPart + 1, 78);
    std::string strFile = tEnv.Dir().Sub("data/project/G8/zipdata/t.7z");
    ASSERT_TRUE(WriteTextFile(strFile, strData));
    int nError = 0;
    ASSERT_TRUE(ObjectUploader("", kOssTestKeyId, kOssTestKeySecret, "vesk-pjt").WriteFile(strFile, nError));

    // The first HEAD gets no answer until the client's 15 s low-speed limit has
    // given up on it; the second finds the object, and nothing is sent again.
    ASSERT_TRUE(tEnv.Start({"--fault", "stall-head-once:18000"}));
    testing::internal::CaptureStdout();
    bool bOk = ObjectUploader("", kOssTestKeyId, kOssTestKeySecret, "vesk-pjt").WriteFile(strFile, nError);
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(bOk) << strOut;
    EXPECT_NE(strOut.find("head object failed: -"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("already exists in OSS\n"), std::string::npos) << strOut;
    EXPECT_EQ(tEnv.UploadsStarted() + tEnv.PartsReceived(), 0);
}

} // namespace
