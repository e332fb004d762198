// veskctl upload: the same upload code from the command line, its exit code,
// and a SIGKILL in the middle of an object upload followed by a second run
// that sends only the missing parts.
#include "upload_test_env.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace
{

// veskctl with its standard error in a file; the pid, or -1.
pid_t StartVeskctl(const std::vector<std::string> &vArgs, const std::string &strErrFile)
{
    std::vector<std::string> vAll = {VESKCTL_PATH};
    vAll.insert(vAll.end(), vArgs.begin(), vArgs.end());
    std::vector<char *> vArgv;
    for (std::string &strArg : vAll)
        vArgv.push_back(strArg.data());
    vArgv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int nErr = open(strErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(nErr, STDERR_FILENO);
        dup2(nErr, STDOUT_FILENO);
        execv(vArgv[0], vArgv.data());
        _exit(127);
    }
    return pid;
}

int WaitExit(pid_t pid)
{
    int nStatus = 0;
    if (waitpid(pid, &nStatus, 0) != pid)
        return -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

int CountPartsOf(const std::string &strLog, const std::string &strName)
{
    int n = 0;
    size_t nPos = 0;
    while ((nPos = strLog.find('\n', nPos)) != std::string::npos) {
        size_t nStart = strLog.rfind('\n', nPos - 1);
        std::string strLine = strLog.substr(nStart == std::string::npos ? 0 : nStart + 1, nPos - nStart);
        if (strLine.find(strName) != std::string::npos && strLine.find(" 200 UploadPart") != std::string::npos)
            ++n;
        ++nPos;
    }
    return n;
}

TEST(VeskctlUpload, SendsAndRegistersOverRsyncAndFailsWithoutServer)
{
    UploadTestEnv env;
    env.SetUploadUrl("oss"); // --to takes precedence
    ASSERT_TRUE(env.StartOssd());
    ASSERT_TRUE(env.StartSshd());
    CProject &p = env.MakeProject(3);
    const std::string strErr = env.StartDir() + "/veskctl.err";
    EXPECT_EQ(WaitExit(StartVeskctl({"upload", p.GetProjectFolder(), "--to", "192.168.0.200"}, strErr)), 0)
        << ReadTextFile(strErr);
    const std::string strOut = ReadTextFile(strErr);
    EXPECT_NE(strOut.find("[upload 53%]"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("archives: 13 of 13 sent"), std::string::npos) << strOut;
    EXPECT_EQ(env.RemoteArchive("base.7z").empty(), false);
    EXPECT_NE(env.Registrations().find(p.GetGuid()), std::string::npos);

    env.Sshd().Stop();
    EXPECT_EQ(WaitExit(StartVeskctl({"upload", p.GetProjectFolder(), "--node", "1", "--to", "192.168.0.200"}, strErr)),
              1);
    EXPECT_NE(ReadTextFile(strErr).find("Connection refused"), std::string::npos) << ReadTextFile(strErr);
}

TEST(VeskctlUpload, KilledInTheMiddleOfAnObjectUploadResumesWithTheMissingParts)
{
    UploadTestEnv env;
    env.SetUploadUrl("OSS");
    ASSERT_TRUE(env.StartOssd({"--fault", "slow:150"}));
    CProject &p = env.MakeProject(1);
    const int nParts = 16;
    WriteTextFile(env.NodeFolder("depth", 0) + "/big.raw", RandomBytes(nParts * 0x80000 - 4096, 11));
    const std::string strBig = env.NodeArchive("depth", 0);
    const std::string strErr = env.StartDir() + "/veskctl.err";

    pid_t pid = StartVeskctl({"upload", p.GetProjectFolder()}, strErr);
    ASSERT_GT(pid, 0);
    const auto tLimit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (CountPartsOf(env.Oss().Ossd().Log(), strBig) < 5 && std::chrono::steady_clock::now() < tLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, SIGKILL);
    WaitExit(pid);
    const int nSentBefore = CountPartsOf(env.Oss().Ossd().Log(), strBig);
    ASSERT_GE(nSentBefore, 5);
    ASSERT_LT(nSentBefore, nParts) << "the upload ended before the kill";

    EXPECT_EQ(WaitExit(StartVeskctl({"upload", p.GetProjectFolder()}, strErr)), 0) << ReadTextFile(strErr);
    const int nSentAfter = CountPartsOf(env.Oss().Ossd().Log(), strBig) - nSentBefore;
    EXPECT_GT(nSentAfter, 0);
    // A part in flight at the kill may have to go again.
    EXPECT_LE(nSentAfter, nParts - nSentBefore + 1);
    EXPECT_TRUE(env.StoredArchive(strBig) == ReadTextFile(env.LocalArchive(strBig))) << "stored object differs";
}

} // namespace
