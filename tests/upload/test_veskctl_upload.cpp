// veskctl upload: the same upload code from the command line, its exit code,
// and a SIGKILL in the middle of an object upload followed by a second run
// that sends only the missing parts.
#include "app/async_exec.h"
#include "project/project_file.h"
#include "upload_test_env.h"
#include "veskctl_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace
{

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
    const std::string strErr = env.StartDir() + "/veskctl.err", strStdout = env.StartDir() + "/veskctl.out";
    EXPECT_EQ(WaitExit(StartVeskctl({"upload", p.GetProjectFolder(), "--to", "192.168.0.200"}, strStdout, strErr)), 0)
        << ReadTextFile(strErr);
    // The result is the exit code: standard output stays empty.
    EXPECT_EQ(ReadTextFile(strStdout), "");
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

// The processes whose parent is nPid.
std::vector<pid_t> ChildPids(pid_t nPid)
{
    std::vector<pid_t> vPids;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string strStat = ReadTextFile(e.path().string() + "/stat");
        const size_t nClose = strStat.rfind(')');
        if (nClose == std::string::npos)
            continue;
        int nParent = 0;
        char cState = 0;
        if (sscanf(strStat.c_str() + nClose + 1, " %c %d", &cState, &nParent) == 2 && nParent == nPid)
            vPids.push_back(static_cast<pid_t>(atoi(e.path().filename().c_str())));
    }
    return vPids;
}

// Every file below the folder, by path relative to it.
std::vector<std::string> FilesBelow(const std::string &strFolder)
{
    std::vector<std::string> vFiles;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(strFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            vFiles.push_back(std::filesystem::relative(it->path(), strFolder).string());
    std::sort(vFiles.begin(), vFiles.end());
    return vFiles;
}

// The data directory's own name must not move the archives on the server,
// however deep or long it is: a name with "project" in it, and one whose
// archive paths are far over 255 bytes. Both routes.
TEST(VeskctlUpload, ArchivesLandAtGuidZipdataWhateverTheDataDirectory)
{
    // 300 characters, in folders of at most 60 (a name has at most 255 bytes).
    const std::string strLongTop = "/tmp/vesk-long-" + std::to_string(getpid());
    std::string strLong = strLongTop;
    while (strLong.size() < 300)
        strLong += "/" + std::string(std::min<size_t>(59, 300 - strLong.size() - 1), 'd');
    for (const std::string strData : {std::string("/tmp/x/project_store/data"), strLong}) {
        for (const char *pszTo : {"oss", "192.168.0.200"}) {
            SCOPED_TRACE(strData.substr(0, 40) + " " + pszTo);
            UploadTestEnv env;
            ASSERT_TRUE(env.StartOssd());
            ASSERT_TRUE(env.StartSshd());
            CProject &p = env.MakeProject(1);
            const std::string strFolder = strData + "/project/" + p.GetGuid();
            const std::string strTop = strData == strLong ? strLongTop : strData;
            std::filesystem::remove_all(strTop);
            std::filesystem::create_directories(strData + "/project");
            std::filesystem::copy(p.GetProjectFolder(), strFolder, std::filesystem::copy_options::recursive);
            const std::string strErr = env.StartDir() + "/veskctl.err";
            EXPECT_EQ(WaitExit(StartVeskctl({"upload", strFolder, "--to", pszTo}, strErr)), 0) << ReadTextFile(strErr);

            const std::string strZip = strFolder + "/zipdata";
            const std::vector<std::string> vLocal = FilesBelow(strZip);
            ASSERT_EQ(vLocal.size(), 5u);
            const bool bOss = std::string(pszTo) == "oss";
            const std::string strServer =
                bOss ? env.Oss().Dir().Sub("root/" + std::string(UPLOAD_BUCKET)) : "/home/vesk/data";
            std::vector<std::string> vExpected;
            for (const std::string &strName : vLocal)
                vExpected.push_back(p.GetGuid() + "/zipdata/" + strName);
            std::vector<std::string> vServer = FilesBelow(strServer + (bOss ? "" : "/" + p.GetGuid()));
            if (!bOss)
                for (std::string &strName : vServer)
                    strName = p.GetGuid() + "/" + strName;
            std::erase_if(vServer, [](const std::string &s) { return s.rfind(".", 0) == 0; }); // the store's own files
            EXPECT_EQ(vServer, vExpected);
            for (const std::string &strName : vLocal)
                EXPECT_TRUE(ReadTextFile(strServer + "/" + p.GetGuid() + "/zipdata/" + strName) ==
                            ReadTextFile(strZip + "/" + strName))
                    << strName << " differs";
            std::filesystem::remove_all(strTop);
            if (!bOss)
                std::filesystem::remove_all("/home/vesk/data/" + p.GetGuid());
        }
    }
}

// One node uploaded alone is not the project: it stays unregistered and keeps
// its status until the other node's archives are on the server too.
TEST(VeskctlUpload, TheProjectCountsAsUploadedOnlyWhenEveryNodeIsOnTheServer)
{
    UploadTestEnv env;
    ASSERT_TRUE(env.StartOssd());
    CProject &p = env.MakeProject(2);
    const std::vector<NodeInfo> vNodes = p.GetNodeList();
    const std::string strErr = env.StartDir() + "/veskctl.err";
    auto UploadStatus = [&] {
        ProjectInfo tInfo;
        return ReadProjectSummary(p.GetProjectFilePath(), tInfo) ? tInfo.upload_status : -1;
    };
    EXPECT_EQ(WaitExit(StartVeskctl(
                  {"upload", p.GetProjectFolder(), "--node", std::to_string(vNodes[0].node_id), "--to", "oss"},
                  strErr + ".stdout", strErr)),
              0)
        << ReadTextFile(strErr);
    // The uploader's traces go to standard error: the result is the exit code.
    EXPECT_EQ(ReadTextFile(strErr + ".stdout"), "");
    EXPECT_EQ(UploadStatus(), 0);
    EXPECT_EQ(env.Registrations(), "");
    EXPECT_EQ(
        WaitExit(StartVeskctl(
            {"upload", p.GetProjectFolder(), "--node", std::to_string(vNodes[1].node_id), "--to", "oss"}, strErr)),
        0)
        << ReadTextFile(strErr);
    EXPECT_EQ(UploadStatus(), 2);
    EXPECT_NE(env.Registrations().find(p.GetGuid()), std::string::npos);
    for (const std::string &strName : env.LocalArchives())
        EXPECT_TRUE(env.StoredArchive(strName) == ReadTextFile(env.LocalArchive(strName))) << strName;
}

// A project id with blanks and shell characters reaches the server as one
// folder name: rsync gets it as one word, not through the remote shell.
TEST(VeskctlUpload, AProjectIdWithShellCharactersArrivesInItsOwnFolder)
{
    UploadTestEnv env;
    ASSERT_TRUE(env.StartOssd());
    ASSERT_TRUE(env.StartSshd());
    CProject &p = env.MakeProject(1);
    const std::string strGuid = "G (1) $x;y";
    const std::string strFolder = p.GetProjectRoot() + "/" + strGuid;
    std::filesystem::copy(p.GetProjectFolder(), strFolder, std::filesystem::copy_options::recursive);
    const std::string strFile = strFolder + "/project.js";
    std::string strJs = ReadTextFile(strFile);
    const std::string strOld = "\"guid\":\"" + p.GetGuid() + "\"";
    ASSERT_NE(strJs.find(strOld), std::string::npos);
    strJs.replace(strJs.find(strOld), strOld.size(), "\"guid\":\"" + strGuid + "\"");
    WriteTextFile(strFile, strJs);
    const std::string strErr = env.StartDir() + "/veskctl.err";
    EXPECT_EQ(WaitExit(StartVeskctl({"upload", strFolder, "--to", "192.168.0.200"}, strErr)), 0)
        << ReadTextFile(strErr);
    const std::string strRemote = "/home/vesk/data/" + strGuid + "/zipdata";
    EXPECT_EQ(FilesBelow(strRemote), FilesBelow(strFolder + "/zipdata"));
    EXPECT_TRUE(ReadTextFile(strRemote + "/base.7z") == ReadTextFile(strFolder + "/zipdata/base.7z"));
    std::filesystem::remove_all("/home/vesk/data/" + strGuid);
}

// A packing killed while 7z writes leaves no archive that a later upload
// would take as good: every archive the next upload sends passes "7z t".
TEST(VeskctlUpload, APackingKilledMidwayIsPackedAgainNotSentHalfWritten)
{
    UploadTestEnv env;
    ASSERT_TRUE(env.StartOssd());
    CProject &p = env.MakeProject(1);
    WriteTextFile(env.NodeFolder("depth", 0) + "/big.raw", RandomBytes(96 << 20, 5));
    const std::string strZip = p.GetProjectFolder() + "/zipdata";
    const std::string strErr = env.StartDir() + "/veskctl.err";
    pid_t pid = StartVeskctl({"upload", p.GetProjectFolder(), "--to", "oss"}, strErr);
    ASSERT_GT(pid, 0);
    // The kill lands while the big archive is being written.
    const auto tLimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool bWriting = false;
    while (!bWriting && std::chrono::steady_clock::now() < tLimit) {
        for (const std::string &strName : FilesBelow(strZip)) {
            std::error_code ec;
            bWriting = bWriting || (strName.find("depth_") == 0 &&
                                    std::filesystem::file_size(strZip + "/" + strName, ec) > (8 << 20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(bWriting) << ReadTextFile(strErr);
    // As a power cut does: veskctl and the 7z it runs (in a group of its own) end at once.
    const std::vector<pid_t> vChildren = ChildPids(pid);
    kill(pid, SIGKILL);
    for (pid_t nChild : vChildren)
        kill(nChild, SIGKILL);
    WaitExit(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    EXPECT_EQ(WaitExit(StartVeskctl({"upload", p.GetProjectFolder(), "--to", "oss"}, strErr)), 0)
        << ReadTextFile(strErr);
    const std::string strStored =
        env.Oss().Dir().Sub("root/" + std::string(UPLOAD_BUCKET) + "/" + p.GetGuid() + "/zipdata");
    for (const std::string &strName : FilesBelow(strZip)) {
        int nExit = -1;
        ShellRunAndWait("7z", {"t", strStored + "/" + strName}, &nExit);
        EXPECT_EQ(nExit, 0) << strName << " on the server does not pass 7z t";
    }
}

} // namespace
