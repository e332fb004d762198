// File checksums (MD5 forms, CRC-64/XZ) and object keys from archive paths.
#include "temp_dir.h"
#include "upload/file_crc64.h"
#include "upload/file_md5.h"
#include "upload/object_uploader.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace
{

TEST(FileChecksums, KnownAnswers)
{
    struct Case {
        std::string strContent;
        const char *pszMd5;
        uint64_t nCrc;
    } kCases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", 0},
        {"123456789", "25f9e794323b453885f5181f1b624d0b", 0x995DC9BBDF1939FAull}, // CRC-64/XZ check value
        {"abc", "900150983cd24fb0d6963f7d28e17f72", 0x2CD8094A1A277627ull},
    };
    TempDir tDir;
    for (const Case &tCase : kCases) {
        std::string strPath = tDir.Sub("f");
        ASSERT_TRUE(WriteTextFile(strPath, tCase.strContent));
        EXPECT_EQ(FileMd5(strPath, 32, true), tCase.pszMd5) << tCase.strContent;
        EXPECT_EQ(FileMd5(strPath, 16, true), std::string(tCase.pszMd5).substr(8, 16)) << tCase.strContent;
        EXPECT_EQ(HexLower(FileMd5(strPath, 0, false)), tCase.pszMd5) << tCase.strContent;
        EXPECT_EQ(FileCrc64(strPath), tCase.nCrc) << tCase.strContent;
    }
    EXPECT_EQ(Crc64Text(0x995DC9BBDF1939FAull), "11051210869376104954");
}

// Bit by bit from the published definition: reflected ECMA-182, all-ones start and end.
uint64_t ReferenceCrc64(const std::string &strData)
{
    uint64_t nCrc = ~0ull;
    for (unsigned char c : strData) {
        nCrc ^= c;
        for (int i = 0; i < 8; ++i)
            nCrc = (nCrc & 1) ? (nCrc >> 1) ^ 0xC96C5795D7870F42ull : nCrc >> 1;
    }
    return ~nCrc;
}

TEST(FileChecksums, LargeFileAcrossReadBlocks)
{
    // Several read blocks and a short tail, so block joins and the last read count.
    TempDir tDir;
    std::string strData;
    for (int i = 0; i < 700001; ++i)
        strData += static_cast<char>((i * 131) ^ (i >> 7));
    ASSERT_TRUE(WriteTextFile(tDir.Sub("big"), strData));
    EXPECT_EQ(FileCrc64(tDir.Sub("big")), ReferenceCrc64(strData));
    unsigned char szDigest[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    ASSERT_EQ(EVP_Digest(strData.data(), strData.size(), szDigest, &nLen, EVP_md5(), nullptr), 1);
    EXPECT_EQ(FileMd5(tDir.Sub("big"), 0, false), std::string(reinterpret_cast<char *>(szDigest), nLen));
}

TEST(FileChecksums, FailuresGiveNoResult)
{
    TempDir tDir;
    ASSERT_TRUE(WriteTextFile(tDir.Sub("f"), "abc"));
    EXPECT_EQ(FileMd5(tDir.Sub("f"), 20, true), "") << "only 16 and 32 are hex lengths";
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileMd5(tDir.Sub("missing"), 32, true), "");
    std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("fopen " + tDir.Sub("missing") + " failed\n"), std::string::npos) << strErr;
    EXPECT_EQ(FileCrc64(tDir.Sub("missing")), 0u);
}

// Package keys are cut after "ns"; a project archive's key is what it means,
// whatever folders the data directory has.
TEST(ObjectKeys, PackageKeysCutAtTheMarkerAndArchiveKeysAreGuidZipdataName)
{
    struct Case {
        std::string strPath, strMarker, strKey;
    } kCases[] = {
        {"/home/op/.local/share/ns/ns_pkg/ver2.9.5/a.deb", "ns", "ns_pkg/ver2.9.5/a.deb"},
        {"C:\\data\\ns\\ns_pkg\\a.deb", "ns", "ns_pkg/a.deb"},
        {"/tmp/other/a.deb", "ns", "/tmp/other/a.deb"},
        {"/a/ns", "ns", ""},
        {"/r/ns/" + std::string(300, 'k'), "ns", std::string(255, 'k')},
    };
    for (const Case &tCase : kCases)
        EXPECT_EQ(ObjectUploader::ObjectKeyFromPath(tCase.strPath, tCase.strMarker), tCase.strKey) << tCase.strPath;

    const struct {
        std::string strPath, strKey;
    } kArchives[] = {
        {"/home/op/skellan/project/P1/zipdata/a.7z", "P1/zipdata/a.7z"},
        // A data directory named like the project folder must not move the key.
        {"/data/project_store/project/P1/zipdata/base.7z", "P1/zipdata/base.7z"},
        {"/tmp/x/project_store/data/project/P-2/zipdata/depth_location_01.7z", "P-2/zipdata/depth_location_01.7z"},
        {"/" + std::string(300, 'd') + "/project/P3/zipdata/b.7z", "P3/zipdata/b.7z"},
        {"/tmp/loose/a.7z", "a.7z"},
    };
    for (const auto &tCase : kArchives)
        EXPECT_EQ(ObjectUploader::ArchiveObjectKey(tCase.strPath), tCase.strKey) << tCase.strPath;
}

} // namespace
