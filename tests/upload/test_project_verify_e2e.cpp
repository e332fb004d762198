// veskctl project verify over a scanned, uploaded project, on both routes:
// every hop ok; a byte changed in a downloaded image shows at that node's
// local hop; an archive gone from the target shows at its server hop when the
// target is asked.
#include "device/node_journey.h"
#include "project/transfer_record.h"
#include "upload_test_env.h"
#include "veskctl_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/wait.h>

namespace
{

struct CtlResult {
    int nExit = -1;
    std::string strOut, strErr;
};

// Runs veskctl, waits for it to exit and collects its exit code and both output files. Every call
// writes to the same two files in strDir, so each result replaces the previous one.
CtlResult RunVeskctl(const std::vector<std::string> &vArgs, const std::string &strDir)
{
    const std::string strOut = strDir + "/veskctl.out", strErr = strDir + "/veskctl.err";
    CtlResult r;
    r.nExit = WaitExit(StartVeskctl(vArgs, strOut, strErr));
    r.strOut = ReadTextFile(strOut);
    r.strErr = ReadTextFile(strErr);
    return r;
}

// The table's rows by entry: the hop states in column order.
std::map<std::string, std::vector<std::string>> Rows(const std::string &strOut)
{
    std::map<std::string, std::vector<std::string>> mRows;
    std::istringstream in(strOut);
    std::string strLine;
    std::getline(in, strLine); // the heading
    while (std::getline(in, strLine)) {
        std::istringstream words(strLine);
        std::string strEntry, strWord;
        words >> strEntry;
        // "not yet" is one state of two words.
        std::vector<std::string> vStates;
        while (words >> strWord) {
            if (strWord == "yet" && !vStates.empty() && vStates.back() == "not")
                vStates.back() += " yet";
            else
                vStates.push_back(strWord);
        }
        mRows[strEntry] = vStates;
    }
    return mRows;
}

// Returns the first entry in the directory's iteration order. The error_code overload makes a
// missing folder give "" instead of throwing.
std::string FirstFileIn(const std::string &strFolder)
{
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(strFolder, ec))
        return e.path().string();
    return "";
}

// Indexes into a row's states in column order, from DEVICE at 0 to REGISTRATION at 4.
enum Hop { DEVICE, LOCAL, ARCHIVE, SERVER, REGISTRATION };

// Toggles the lowest bit of the middle byte, so a second call on the same file restores it.
void FlipMiddleByte(const std::string &strPath)
{
    std::string strData = ReadTextFile(strPath);
    ASSERT_FALSE(strData.empty()) << strPath;
    strData[strData.size() / 2] ^= 0x01;
    WriteTextFile(strPath, strData);
}

} // namespace

TEST(ProjectVerify, EveryHopOkAfterUploadThenChangesAndLossesShowWhereTheyHappened)
{
    // Runs the whole sequence once against the object storage route and once against the SSH
    // route. The SSH route also needs its server started.
    for (const char *pszTo : {"oss", "192.168.0.200"}) {
        SCOPED_TRACE(pszTo);
        const bool bOss = std::string(pszTo) == "oss";
        UploadTestEnv env;
        env.SetUploadUrl(pszTo);
        ASSERT_TRUE(env.StartOssd());
        if (!bOss) {
            ASSERT_TRUE(env.StartSshd());
        }
        CProject &p = env.MakeProject(2);
        // What the scan's verification records when it ends well.
        for (const NodeInfo &tNode : p.GetNodeList()) {
            WriteDeviceSummary(p, tNode.node_id);
            ASSERT_TRUE(RecordNodeDownload(p, tNode.node_id, true, ""));
        }
        const std::string strNode0 = NodeFolderName(p.GetNodeList()[0].node_id);
        const std::string strNode1 = NodeFolderName(p.GetNodeList()[1].node_id);
        const std::string strDir = env.StartDir();

        // Before any upload the archive, server and registration hops are "not yet", so verify
        // exits 1.
        CtlResult r = RunVeskctl({"project", "verify", p.GetProjectFolder()}, strDir);
        EXPECT_EQ(r.nExit, 1) << r.strOut;
        EXPECT_EQ(Rows(r.strOut)[strNode0], (std::vector<std::string>{"ok", "ok", "not yet", "not yet", "not yet"}))
            << r.strOut;

        r = RunVeskctl({"upload", p.GetProjectFolder()}, strDir);
        ASSERT_EQ(r.nExit, 0) << r.strErr;
        const std::string strRecord = ReadTextFile(TransferRecordPath(p.GetProjectFolder()));
        // The transfer record stores CRC-64 values on the object storage route and MD5 values on
        // the other.
        EXPECT_NE(strRecord.find(bOss ? "\"crc64\"" : "\"md5\""), std::string::npos) << strRecord;

        // Both the local check and the one that also asks the target must pass. base.7z has no
        // device or local hop, so those columns show "-".
        for (const char *pszRemote : {"", "--remote"}) {
            std::vector<std::string> vArgs = {"project", "verify", p.GetProjectFolder()};
            if (*pszRemote)
                vArgs.push_back(pszRemote);
            r = RunVeskctl(vArgs, strDir);
            EXPECT_EQ(r.nExit, 0) << pszRemote << "\n" << r.strOut << r.strErr;
            const auto mRows = Rows(r.strOut);
            EXPECT_EQ(mRows.size(), 3u) << r.strOut;
            EXPECT_EQ(mRows.at("base.7z"), (std::vector<std::string>{"-", "-", "ok", "ok", "ok"})) << r.strOut;
        }

        // One byte of a downloaded image, after it was verified.
        const std::string strImage = FirstFileIn(env.NodeFolder("depth", 0));
        // Only node 0's local hop changes. Its archive hop stays ok, since the archive was made
        // from the unchanged image. The second flip restores the image for the checks that follow.
        FlipMiddleByte(strImage);
        r = RunVeskctl({"project", "verify", p.GetProjectFolder()}, strDir);
        EXPECT_EQ(r.nExit, 1) << r.strOut;
        auto mRows = Rows(r.strOut);
        EXPECT_EQ(mRows[strNode0][LOCAL], "changed") << r.strOut;
        EXPECT_EQ(mRows[strNode0][ARCHIVE], "ok") << r.strOut;
        EXPECT_EQ(mRows[strNode1][LOCAL], "ok") << r.strOut;
        FlipMiddleByte(strImage);

        // One archive of the second node gone from the target: only asking it tells.
        const std::string strLost = env.NodeArchive("depth", 1);
        // On the object storage route both the stored archive and its meta file are removed. On
        // the other route the archive is deleted from the remote zip folder.
        if (bOss) {
            std::filesystem::remove(env.Oss().Dir().Sub("root/vesk-pjt/" + p.GetGuid() + "/zipdata/" + strLost));
            std::filesystem::remove(
                env.Oss().Dir().Sub("root/.ossd/meta/vesk-pjt/" + p.GetGuid() + "/zipdata/" + strLost + ".meta"));
        } else {
            std::filesystem::remove(SshdProcess::RemoteZipFolder(p.GetGuid()) + "/" + strLost);
        }
        // A local-only verify still passes, because nothing on this machine changed.
        EXPECT_EQ(RunVeskctl({"project", "verify", p.GetProjectFolder()}, strDir).nExit, 0);
        r = RunVeskctl({"project", "verify", p.GetProjectFolder(), "--remote"}, strDir);
        EXPECT_EQ(r.nExit, 1) << r.strOut;
        mRows = Rows(r.strOut);
        EXPECT_EQ(mRows[strNode1][SERVER], "missing") << r.strOut;
        EXPECT_EQ(mRows[strNode0][SERVER], "ok") << r.strOut;
        EXPECT_EQ(mRows[strNode1][DEVICE], "ok") << r.strOut;
    }
}
