// ObjectUploader::WriteFile against the vesk-ossd stand-in: uploads, skips of
// unchanged archives, fresh starts, resumption after failed or dropped parts,
// part splits, paged part listings and refused keys.
#include "oss_test_env.h"
#include "upload/object_uploader.h"

#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Parts in these tests are 524288 bytes, half of this, so 3 * kMiB splits into six parts.
constexpr size_t kMiB = 1024 * 1024;

// A fixture that owns a test object server and an uploader bound to its bucket "vesk-pjt".
// m_strOut holds only the output of the latest Write.
class ObjectUploaderTest : public ::testing::Test
{
protected:
    // This can be called again within a test to restart with other faults, and each call builds a
    // new uploader. The ASSERT inside this void helper only leaves the helper, so a test keeps
    // running after a failed start.
    void StartOssd(const std::vector<std::string> &vArgs = {}, const std::string &strKey = kOssTestKey)
    {
        ASSERT_TRUE(m_tEnv.Start(vArgs, strKey));
        m_pUploader = std::make_unique<ObjectUploader>("unused", kOssTestKeyId, kOssTestKeySecret, "vesk-pjt");
    }
    // An archive where the console keeps them: <data>/project/<guid>/zipdata/<name>.
    std::string Archive(const std::string &strName, const std::string &strData)
    {
        // Placing the archive under project/G1/zipdata makes its object key "G1/zipdata/<name>",
        // which the StoredObject checks use.
        std::string strPath = m_tEnv.Dir().Sub("data/project/G1/zipdata/" + strName);
        EXPECT_TRUE(WriteTextFile(strPath, strData));
        return strPath;
    }
    // Runs WriteFile and keeps what it printed.
    bool Write(const std::string &strPath, int &nError)
    {
        // The uploader reports its steps on stdout. Capturing that output is what lets Printed and
        // UploadIdFromOutput check those steps.
        testing::internal::CaptureStdout();
        bool bOk = m_pUploader->WriteFile(strPath, nError);
        m_strOut = testing::internal::GetCapturedStdout();
        return bOk;
    }
    bool Printed(const std::string &strText) const { return m_strOut.find(strText) != std::string::npos; }
    // Takes the text between the first '<' and the first '>' after the tag: "upload_id:<abc>"
    // gives "abc". Without the tag the result is "".
    std::string UploadIdFromOutput() const
    {
        const std::string strTag = "Init multipart upload succeeded, upload_id:";
        size_t nPos = m_strOut.find(strTag);
        if (nPos == std::string::npos)
            return "";
        size_t nOpen = m_strOut.find('<', nPos), nClose = m_strOut.find('>', nPos);
        return m_strOut.substr(nOpen + 1, nClose - nOpen - 1);
    }

    OssTestEnv m_tEnv;
    std::unique_ptr<ObjectUploader> m_pUploader;
    std::string m_strOut;
};

TEST_F(ObjectUploaderTest, UploadsOnceThenSkipsTheUnchangedArchive)
{
    StartOssd();
    std::string strData = RandomBytes(3 * kMiB, 1);
    std::string strPath = Archive("a.7z", strData);
    int nError = 99;
    ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
    EXPECT_EQ(nError, 0);
    // 3 MiB in 524288-byte parts gives six parts, sent by one task.
    EXPECT_TRUE(Printed("nPartCount = 6, nTaskCount = 1\n")) << m_strOut;
    EXPECT_TRUE(Printed("oss_list_multipart_upload:no existing upload\n")) << m_strOut;
    EXPECT_EQ(m_tEnv.PartsReceived(), 6);
    EXPECT_TRUE(m_tEnv.StoredObject("vesk-pjt", "G1/zipdata/a.7z") == strData);

    // The second call finds the stored object unchanged and ends before any upload request.
    ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
    EXPECT_EQ(nError, 0);
    EXPECT_TRUE(Printed("already exists in OSS\n")) << m_strOut;
    EXPECT_EQ(m_tEnv.PartsReceived(), 6) << "an unchanged archive sends no part";
    EXPECT_EQ(m_tEnv.UploadsStarted(), 1);
}

TEST_F(ObjectUploaderTest, ChangedArchiveStartsAfreshUnderANewUploadId)
{
    // The first file is 300 KiB, a single part, so the fault on part 2 is not hit until the 700
    // KiB file arrives in two parts.
    StartOssd({"--fault", "fail-part-once:2"});
    std::string strPath = Archive("b.7z", RandomBytes(300 * 1024, 2));
    int nError = 0;
    ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
    EXPECT_EQ(m_tEnv.PartsReceived(), 1);

    std::string strNew = RandomBytes(700 * 1024, 3);
    ASSERT_TRUE(WriteTextFile(strPath, strNew));
    // Parts are counted from " 200 UploadPart" log lines, so the failed part 2 is not counted;
    // only part 1 of this call is.
    ASSERT_FALSE(Write(strPath, nError)) << m_strOut; // part 2 fails once
    EXPECT_EQ(nError, OSS_UPLOAD_ERR_PART_COUNT);
    EXPECT_TRUE(Printed("----- Content changed\n\n")) << m_strOut;
    std::string strFailedId = UploadIdFromOutput();

    // The stored object still differs, so the next call starts afresh again
    // rather than resuming the unfinished upload.
    ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
    EXPECT_TRUE(Printed("----- Content changed\n\n")) << m_strOut;
    EXPECT_FALSE(Printed("oss_list_multipart_upload")) << m_strOut;
    EXPECT_NE(UploadIdFromOutput(), strFailedId);
    // Each of the three calls started its own upload. The parts received are one in the first
    // call, one in the failed second call and two in the third.
    EXPECT_EQ(m_tEnv.UploadsStarted(), 3);
    EXPECT_EQ(m_tEnv.PartsReceived(), 1 + 1 + 2);
    EXPECT_TRUE(m_tEnv.StoredObject("vesk-pjt", "G1/zipdata/b.7z") == strNew);
}

TEST_F(ObjectUploaderTest, FailedOrDroppedPartIsSentAloneByTheNextCall)
{
    struct Case {
        const char *pszFault;
        const char *pszName;
        int nPartsFirstCall; // parts the stand-in accepted in the failing call
    } kCases[] = {
        {"fail-part-once:3", "c1.7z", 5},
        {"drop-part-once:2", "c2.7z", 5},
    };
    // Both faults leave five of the six parts accepted, in different ways.
    for (const Case &tCase : kCases) {
        SCOPED_TRACE(tCase.pszFault);
        StartOssd({"--fault", tCase.pszFault});
        std::string strData = RandomBytes(3 * kMiB, 5);
        std::string strPath = Archive(tCase.pszName, strData);
        int nError = 0;
        ASSERT_FALSE(Write(strPath, nError)) << m_strOut;
        EXPECT_EQ(nError, OSS_UPLOAD_ERR_PART_COUNT);
        EXPECT_TRUE(Printed("Multipart upload part from file failed\n")) << m_strOut;
        EXPECT_EQ(m_tEnv.PartsReceived(), tCase.nPartsFirstCall);
        std::string strUploadId = UploadIdFromOutput();
        ASSERT_FALSE(strUploadId.empty());

        ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
        EXPECT_EQ(nError, 0);
        EXPECT_TRUE(Printed("unfinished upload_id=" + strUploadId)) << m_strOut;
        EXPECT_EQ(m_tEnv.UploadsStarted(), 1) << "the same upload id is resumed";
        EXPECT_EQ(m_tEnv.PartsReceived(), 6) << "only the missing part is sent again";
        EXPECT_TRUE(m_tEnv.StoredObject("vesk-pjt", std::string("G1/zipdata/") + tCase.pszName) == strData);
        // Stopping the server lets the next case start a new one with its own fault, and its
        // counters start again from its own log.
        m_tEnv.Ossd().Stop();
    }
}

TEST_F(ObjectUploaderTest, LostUploadIsStartedAgain)
{
    // 2 MiB makes four parts. After the upload is lost, the next call's listing finds nothing to
    // resume, so a second upload is started.
    StartOssd({"--fault", "lose-upload-once:2"});
    std::string strData = RandomBytes(2 * kMiB, 6);
    std::string strPath = Archive("d.7z", strData);
    int nError = 0;
    ASSERT_FALSE(Write(strPath, nError));
    EXPECT_EQ(nError, OSS_UPLOAD_ERR_PART_COUNT);
    ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
    EXPECT_TRUE(Printed("oss_list_multipart_upload:no existing upload\n")) << m_strOut;
    EXPECT_EQ(m_tEnv.UploadsStarted(), 2);
    EXPECT_TRUE(m_tEnv.StoredObject("vesk-pjt", "G1/zipdata/d.7z") == strData);
}

// The first case has two full parts; the second has a full part and a one-byte tail. A file of
// exactly 524288 bytes is a single part, and so is a one-byte file.
TEST_F(ObjectUploaderTest, PartSplitsFollowTheFileSize)
{
    struct Case {
        size_t nSize;
        std::vector<std::string> vRanges;
    } kCases[] = {
        {1048576, {" 1 transfer from 0 to 524288\n", " 1 transfer from 524288 to 1048576\n"}},
        {524289, {" 1 transfer from 0 to 524288\n", " 1 transfer from 524288 to 524289\n"}},
        {524288, {" 1 transfer from 0 to 524288\n"}},
        {1, {" 1 transfer from 0 to 1\n"}},
    };
    StartOssd();
    // The server isn't restarted between cases, so the expected number of parts received is a
    // running total.
    int nParts = 0;
    for (const Case &tCase : kCases) {
        SCOPED_TRACE(tCase.nSize);
        std::string strData = RandomBytes(tCase.nSize, static_cast<unsigned>(tCase.nSize));
        std::string strName = "s" + std::to_string(tCase.nSize) + ".7z";
        int nError = 0;
        ASSERT_TRUE(Write(Archive(strName, strData), nError)) << m_strOut;
        std::ostringstream ss;
        ss << "nPartCount = " << tCase.vRanges.size() << ", nTaskCount = 1\n";
        EXPECT_TRUE(Printed(ss.str())) << m_strOut;
        for (const std::string &strRange : tCase.vRanges)
            EXPECT_TRUE(Printed(strRange)) << m_strOut;
        nParts += static_cast<int>(tCase.vRanges.size());
        EXPECT_EQ(m_tEnv.PartsReceived(), nParts);
        EXPECT_TRUE(m_tEnv.StoredObject("vesk-pjt", "G1/zipdata/" + strName) == strData);
    }
}

TEST_F(ObjectUploaderTest, PagedPartListingsCompleteAndResume)
{
    // Two parts a page stands in for the service's thousand: without following
    // the pages neither the resume nor the completion would see every part.
    StartOssd({"--list-page", "2", "--fault", "fail-part-once:6"});
    // 3 MiB minus 100 still makes six parts, with a last part of 524188 bytes. With the fault on
    // part 6, the first call leaves five parts, which span three listing pages of two.
    std::string strData = RandomBytes(3 * kMiB - 100, 8);
    std::string strPath = Archive("e.7z", strData);
    int nError = 0;
    ASSERT_FALSE(Write(strPath, nError));
    EXPECT_EQ(nError, OSS_UPLOAD_ERR_PART_COUNT);
    ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
    // Each part found in the paged listing is reported as not needing a send, including those on
    // later pages.
    for (int nPart = 1; nPart <= 5; ++nPart)
        EXPECT_TRUE(Printed("set part " + std::to_string(nPart) + " - don't have to upload\n")) << m_strOut;
    EXPECT_EQ(m_tEnv.PartsReceived(), 6);
    EXPECT_TRUE(m_tEnv.StoredObject("vesk-pjt", "G1/zipdata/e.7z") == strData);
}

TEST_F(ObjectUploaderTest, RefusedKeyPairFailsWithoutStoringAnything)
{
    // The server knows only this key pair, not the kOssTestKeyId pair the uploader signs with, so
    // the listing and the initiation are both refused.
    StartOssd({}, "OTHERKEYID:othersecret");
    std::string strPath = Archive("f.7z", RandomBytes(600 * 1024, 9));
    int nError = 0;
    ASSERT_FALSE(Write(strPath, nError));
    EXPECT_EQ(nError, OSS_UPLOAD_ERR_INIT);
    EXPECT_TRUE(Printed("oss_list_multipart_upload failed\n")) << m_strOut;
    EXPECT_TRUE(Printed("Init multi part upload failed\n")) << m_strOut;
    EXPECT_GE(m_tEnv.Ossd().CountLogLines("InvalidAccessKeyId"), 1);
    EXPECT_EQ(m_tEnv.PartsReceived(), 0);
}

TEST_F(ObjectUploaderTest, LocalProblemsAreReportedBeforeAnyRequest)
{
    StartOssd();
    struct Case {
        std::string strPath;
        int nError;
    } kCases[] = {
        {m_tEnv.Dir().Sub("data/project/"), OSS_UPLOAD_ERR_EMPTY_KEY}, // no file name, no key
        {Archive("empty.7z", ""), OSS_UPLOAD_ERR_FILE_SIZE},
        {m_tEnv.Dir().Sub("data/project/G1/zipdata/missing.7z"), OSS_UPLOAD_ERR_FILE_SIZE},
    };
    // The last case's output is the one left in m_strOut, so the message check below covers the
    // missing file.
    for (const Case &tCase : kCases) {
        int nError = 0;
        EXPECT_FALSE(Write(tCase.strPath, nError)) << tCase.strPath;
        EXPECT_EQ(nError, tCase.nError) << tCase.strPath;
    }
    EXPECT_TRUE(Printed("WriteFile()::get_file_size() failed\n")) << m_strOut;
    // A count of zero shows that none of the three cases reached the server.
    EXPECT_EQ(m_tEnv.Ossd().RequestsLogged(), 0) << m_tEnv.Ossd().Log();
}

TEST_F(ObjectUploaderTest, ResumeSendsAgainThePartsThatNoLongerMatchTheFile)
{
    // An upload cut off after five of six parts; then the archive is packed
    // again before the next try. The object must be the new file, never old
    // parts mixed with new ones, and the unchanged parts are not sent again.
    struct Case {
        const char *pszWhat;
        size_t nNewSize;
        size_t nChangeAt; // a byte flipped here (npos: none)
        int nResent;      // parts the resuming call sends
    } kCases[] = {
        {"same size, part 1 changed", 3 * kMiB, 1000, 2},         // part 1 and the missing part 6
        {"same size, unchanged", 3 * kMiB, std::string::npos, 1}, // only the missing part
        {"shrank into part 3", 1258291, std::string::npos, 1},    // part 3 is shorter now; 4 and 5 are left out
        {"shrank to part 5's end", 5 * 524288, std::string::npos, 0},
    };
    unsigned nSeed = 20;
    for (const Case &tCase : kCases) {
        SCOPED_TRACE(tCase.pszWhat);
        StartOssd({"--fault", "fail-part-once:6"});
        std::string strName = "r" + std::to_string(nSeed) + ".7z";
        // The name uses the seed before the increment, so each case gets a new name and new data:
        // "r20.7z" with seed 21.
        std::string strOld = RandomBytes(3 * kMiB, ++nSeed);
        std::string strPath = Archive(strName, strOld);
        int nError = 0;
        ASSERT_FALSE(Write(strPath, nError)) << m_strOut;
        ASSERT_EQ(m_tEnv.PartsReceived(), 5);

        std::string strNew = strOld.substr(0, tCase.nNewSize);
        if (tCase.nChangeAt != std::string::npos)
            strNew[tCase.nChangeAt] = static_cast<char>(~strNew[tCase.nChangeAt]);
        ASSERT_TRUE(WriteTextFile(strPath, strNew));
        ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
        EXPECT_EQ(nError, 0);
        EXPECT_EQ(m_tEnv.UploadsStarted(), 1) << "the unfinished upload is resumed";
        EXPECT_EQ(m_tEnv.PartsReceived(), 5 + tCase.nResent) << m_strOut;
        EXPECT_TRUE(m_tEnv.StoredObject("vesk-pjt", "G1/zipdata/" + strName) == strNew);
        m_tEnv.Ossd().Stop();
    }
}

TEST_F(ObjectUploaderTest, FailingHeadIsRetriedAndNeverTakenForAnAbsentObject)
{
    StartOssd();
    std::string strData = RandomBytes(2 * kMiB, 30);
    std::string strPath = Archive("h.7z", strData);
    int nError = 0;
    ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
    // A 2 MiB file makes four parts.
    ASSERT_EQ(m_tEnv.PartsReceived(), 4);

    // One failing HEAD: the retry finds the stored object, nothing is sent.
    StartOssd({"--fault", "fail-head-once:503"});
    ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
    EXPECT_TRUE(Printed("already exists in OSS\n")) << m_strOut;
    EXPECT_EQ(m_tEnv.Ossd().CountLogLines(" 503 HeadObject"), 1);
    // Both counts come from the new server's log, so zero means this call started and sent
    // nothing.
    EXPECT_EQ(m_tEnv.UploadsStarted() + m_tEnv.PartsReceived(), 0);

    // A service that keeps failing: no upload is started or resumed blind.
    StartOssd({"--fault", "fail-head:500"});
    ASSERT_FALSE(Write(strPath, nError)) << m_strOut;
    EXPECT_EQ(nError, OSS_UPLOAD_ERR_HEAD);
    m_tEnv.Ossd().Stop(); // its last log line is written after its answer
    EXPECT_EQ(m_tEnv.Ossd().CountLogLines(" 500 HeadObject"), OSS_HEAD_TRIES);
    EXPECT_EQ(m_tEnv.Ossd().RequestsLogged(), OSS_HEAD_TRIES) << m_tEnv.Ossd().Log();
    EXPECT_TRUE(m_tEnv.StoredObject("vesk-pjt", "G1/zipdata/h.7z") == strData);

    // No answer at all is no better.
    ASSERT_FALSE(Write(strPath, nError)) << m_strOut;
    EXPECT_EQ(nError, OSS_UPLOAD_ERR_HEAD);
    EXPECT_FALSE(Printed("oss_list_multipart_upload")) << m_strOut;
}

TEST_F(ObjectUploaderTest, CompletedObjectWithAnotherChecksumIsDeleted)
{
    // kMiB + 5 bytes make three parts. The object completed under this fault has a checksum other
    // than the file's, so the uploader deletes it and reports the checksum error.
    StartOssd({"--fault", "corrupt-complete-once:0"});
    std::string strData = RandomBytes(kMiB + 5, 32);
    std::string strPath = Archive("k.7z", strData);
    int nError = 0;
    ASSERT_FALSE(Write(strPath, nError)) << m_strOut;
    EXPECT_EQ(nError, OSS_UPLOAD_ERR_CHECKSUM);
    m_tEnv.Ossd().Stop(); // its last log line is written after its answer
    EXPECT_EQ(m_tEnv.Ossd().CountLogLines(" 204 DeleteObject"), 1) << m_tEnv.Ossd().Log();
    EXPECT_FALSE(std::filesystem::exists(m_tEnv.Dir().Sub("root/vesk-pjt/G1/zipdata/k.7z")));

    StartOssd();
    ASSERT_TRUE(Write(strPath, nError)) << m_strOut;
    // The restarted server counts only its own log, so 1 means the new call started one upload of
    // its own.
    EXPECT_EQ(m_tEnv.UploadsStarted(), 1);
    EXPECT_TRUE(m_tEnv.StoredObject("vesk-pjt", "G1/zipdata/k.7z") == strData);
}

TEST_F(ObjectUploaderTest, FailedDownloadLeavesTheLocalFileAlone)
{
    StartOssd();
    std::string strData = RandomBytes(600 * 1024, 31);
    int nError = 0;
    ASSERT_TRUE(Write(Archive("pkg.7z", strData), nError)) << m_strOut;

    std::string strFolder = m_tEnv.Dir().Sub("download");
    std::string strLocal = strFolder + "/VersionDesp.js";
    ASSERT_TRUE(WriteTextFile(strLocal, "the version file that was there"));
    // Neither a missing object nor a stopped server may overwrite or delete the file already in
    // place.
    EXPECT_FALSE(m_pUploader->GetObjectToFile("G1/zipdata/none.7z", strLocal));
    EXPECT_EQ(ReadTextFile(strLocal), "the version file that was there");
    m_tEnv.Ossd().Stop();
    EXPECT_FALSE(m_pUploader->GetObjectToFile("G1/zipdata/pkg.7z", strLocal)) << "the service is gone";
    EXPECT_EQ(ReadTextFile(strLocal), "the version file that was there");

    // A side file left by a download whose process was killed goes with the next download.
    pid_t nGone = fork();
    if (nGone == 0)
        _exit(0);
    waitpid(nGone, nullptr, 0);
    std::string strStale = strLocal + ".download-" + std::to_string(nGone) + "-1";
    ASSERT_TRUE(WriteTextFile(strStale, "half a download"));

    StartOssd();
    ASSERT_TRUE(m_pUploader->GetObjectToFile("G1/zipdata/pkg.7z", strLocal));
    EXPECT_TRUE(ReadTextFile(strLocal) == strData);
    std::vector<std::string> vNames;
    for (const auto &tEntry : std::filesystem::directory_iterator(strFolder))
        vNames.push_back(tEntry.path().filename().string());
    EXPECT_EQ(vNames, std::vector<std::string>{"VersionDesp.js"}) << "no side file is left behind";
}

// Records the part number only for flag 0. Returning true for every call lets the upload continue.
bool CountProgress(int nFlag, int nPart, void *pContext)
{
    auto *pSeen = static_cast<std::vector<int> *>(pContext);
    if (nFlag == 0)
        pSeen->push_back(nPart);
    return true;
}

TEST_F(ObjectUploaderTest, ProgressIsReportedPerSentPartAndObjectsDownload)
{
    StartOssd({"--fault", "fail-part-once:2"});
    std::vector<int> vSeen;
    m_pUploader->SetProgressCallback(CountProgress, &vSeen);
    // Four parts, the last only 7 bytes. Part 2 fails once, so the first call reports 1, 3 and 4.
    // The retry sends only part 2, which is appended at the end.
    std::string strData = RandomBytes(3 * 524288 + 7, 10);
    std::string strPath = Archive("g.7z", strData);
    int nError = 0;
    ASSERT_FALSE(Write(strPath, nError));
    EXPECT_EQ(vSeen, (std::vector<int>{1, 3, 4}));
    ASSERT_TRUE(Write(strPath, nError));
    EXPECT_EQ(vSeen, (std::vector<int>{1, 3, 4, 2}));

    std::string strCopy = m_tEnv.Dir().Sub("copy.7z");
    EXPECT_TRUE(m_pUploader->GetObjectToFile("G1/zipdata/g.7z", strCopy));
    EXPECT_TRUE(ReadTextFile(strCopy) == strData);
    // A missing object makes the download fail.
    EXPECT_FALSE(m_pUploader->GetObjectToFile("G1/zipdata/none.7z", m_tEnv.Dir().Sub("none")));
}

} // namespace
