// vesk-ossd builds a multipart object's "x-oss-hash-crc64ecma" from its parts'
// CRC-64 values instead of reading the object back: the joined value must be
// the CRC-64 of the bytes actually stored, whatever the part layout. A
// completion leaves the rest of the store usable while it joins the parts, and
// a reader sees one whole version of an object, never a mix.
#include "oss_test_env.h"
#include "ossd_crc64_combine.h"
#include "upload/file_crc64.h"
#include "upload/oss/aos_http_io.h"
#include "upload/oss/oss_multipart.h"
#include "upload/oss/oss_object.h"

#include <atomic>
#include <lzma.h>
#include <thread>

namespace
{

// liblzma's CRC-64 with a starting value of 0. Empty input therefore gives 0, which is why an
// empty piece in the splits below combines like an absent one.
uint64_t Crc(const std::string &strData)
{
    return lzma_crc64(reinterpret_cast<const uint8_t *>(strData.data()), strData.size(), 0);
}

// Crc64Combine takes the CRC of the first piece, the CRC of the second piece and the second
// piece's length. It has to give the CRC of the two pieces laid end to end.
TEST(Crc64Combine, JoinsPiecesAsTheCrcOfTheWhole)
{
    // The published check value of CRC-64/XZ, from two pieces.
    EXPECT_EQ(Crc64Combine(Crc("1234"), Crc("56789"), 5), 0x995DC9BBDF1939FAULL);

    // 300007 bytes, an odd total, so no split below falls into even halves by chance.
    const std::string strData = RandomBytes(300007, 11);
    struct Split {
        size_t nAt;
        const char *pszWhat;
    } kSplits[] = {
        {0, "empty first piece"},    {strData.size(), "empty second piece"},
        {1, "one byte first"},       {strData.size() - 1, "one byte last"},
        {102400, "a part boundary"}, {150001, "an odd length"},
    };
    // Each split cuts the data into [0, nAt) and the rest. With nAt 0 the first CRC is 0 and the
    // length is 300007, so the combine must return Crc(strData) itself. With nAt at the end the
    // length is 0, so it must return the first CRC unchanged.
    for (const Split &tSplit : kSplits) {
        std::string strA = strData.substr(0, tSplit.nAt), strB = strData.substr(tSplit.nAt);
        EXPECT_EQ(Crc64Combine(Crc(strA), Crc(strB), strB.size()), Crc(strData)) << tSplit.pszWhat;
    }
}

// The HTTP I/O layer is set up once before the suite's first request and released after its last.
// Each test gets a freshly started server environment in SetUp.
class OssdCompletionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(aos_http_io_initialize("Unknown", 0), AOSE_OK); }
    static void TearDownTestSuite() { aos_http_io_deinitialize(); }
    void SetUp() override { ASSERT_TRUE(m_tEnv.Start()); }

    // Sends each body as parts 1, 2, ... of a new upload of the key; the list to complete it with.
    std::vector<CompletePartContent> Upload(const std::string &strKey, const std::vector<std::string> &vBodies,
                                            std::string &strId)
    {
        // The init call fills strId with the new upload's id, and every part below is sent under
        // it.
        EXPECT_TRUE(oss_init_multipart_upload(*Options(), "vesk-pjt", strKey, strId, nullptr, nullptr).IsOk());
        std::vector<CompletePartContent> vComplete;
        for (size_t i = 0; i < vBodies.size(); ++i)
            vComplete.push_back({std::to_string(i + 1), PutPart(strKey, strId, static_cast<int>(i + 1), vBodies[i])});
        return vComplete;
    }
    bool Complete(const std::string &strKey, const std::string &strId, const std::vector<CompletePartContent> &vParts)
    {
        return oss_complete_multipart_upload(*Options(), "vesk-pjt", strKey, strId, vParts, nullptr, nullptr).IsOk();
    }
    // The object as a GET returns it; "<failed>" when the GET fails.
    std::string Get(const std::string &strKey, const std::string &strFile)
    {
        OssStatus tStatus = oss_get_object_to_local_file(*Options(), "vesk-pjt", strKey, nullptr, strFile, nullptr);
        return tStatus.IsOk() ? ReadTextFile(strFile) : "<failed>";
    }

    // Each call builds new options aimed at the running server's endpoint, so any change a test
    // makes to one object stays local to that request.
    std::unique_ptr<RequestOptions> Options()
    {
        auto pOptions = std::make_unique<RequestOptions>();
        pOptions->tConfig.strEndpoint = "http://" + m_tEnv.Ossd().Endpoint();
        pOptions->tConfig.strAccessKeyId = "AKGY1lY2oL6jM1tT";
        pOptions->tConfig.strAccessKeySecret = "Zp4Kq8WmT2xVb7NcR5sLh9GdJ3fYe6";
        return pOptions;
    }

    // Sends the bytes as part nPart and returns its ETag.
    std::string PutPart(const std::string &strKey, const std::string &strId, int nPart, const std::string &strBody)
    {
        // A running counter names each part file, so a part sent again never writes over the file
        // of an earlier part.
        std::string strFile = m_tEnv.Dir().Sub("part-" + std::to_string(++m_nFiles));
        EXPECT_TRUE(WriteTextFile(strFile, strBody));
        // The range covers the whole file, from offset 0 for the body's full length.
        UploadFileRange tRange{strFile, 0, static_cast<int64_t>(strBody.size())};
        apr_table_t *pHeaders = nullptr;
        OssStatus tStatus =
            oss_multipart_upload_part_from_file(*Options(), "vesk-pjt", strKey, strId, nPart, tRange, &pHeaders);
        EXPECT_EQ(tStatus.nCode, 200) << "part " << nPart << " " << tStatus.strErrorCode;
        // An empty ETag is returned when no headers came back or they hold no ETag.
        const char *pszETag = pHeaders != nullptr ? apr_table_get(pHeaders, "ETag") : nullptr;
        return pszETag != nullptr ? pszETag : "";
    }

    OssTestEnv m_tEnv;
    int m_nFiles = 0;
};

TEST_F(OssdCompletionTest, CombinedCrcIsTheCrcOfTheAssembledObject)
{
    struct Sent {
        int nPart;
        size_t nSize;
    };
    struct Layout {
        const char *pszWhat;
        // When a number is sent twice, the later body and ETag replace the earlier one, so "a part
        // sent again, shorter" expects part 2 to be 102400 bytes.
        std::vector<Sent> vSent;  // in the order they are sent; a number sent again replaces its part
        std::vector<int> vListed; // the parts the completion names
    } kLayouts[] = {
        {"one part", {{1, 150000}}, {1}},
        {"equal parts and a one-byte last", {{1, 102400}, {2, 102400}, {3, 1}}, {1, 2, 3}},
        {"uneven parts sent out of order", {{3, 333333}, {1, 102400}, {2, 200001}}, {1, 2, 3}},
        {"numbers with gaps", {{2, 120000}, {5, 131072}, {9, 7}}, {2, 5, 9}},
        {"a part sent again, shorter", {{1, 110000}, {2, 140000}, {3, 5000}, {2, 102400}}, {1, 2, 3}},
        {"an uploaded part left out", {{1, 104857}, {2, 104858}, {3, 99}}, {1, 3}},
    };
    // The seed advances before every body, so no two bodies in any layout share a seed.
    unsigned nSeed = 100;
    for (const Layout &tLayout : kLayouts) {
        const std::string strKey = std::string("P/layout ") + tLayout.pszWhat + ".7z";
        std::string strId;
        ASSERT_TRUE(oss_init_multipart_upload(*Options(), "vesk-pjt", strKey, strId, nullptr, nullptr).IsOk());
        // Keyed by part number, so a repeated send overwrites its entry, as the server is expected
        // to do.
        std::map<int, std::pair<std::string, std::string>> mapParts; // number -> body, ETag
        for (const Sent &tSent : tLayout.vSent) {
            std::string strBody = RandomBytes(tSent.nSize, ++nSeed);
            mapParts[tSent.nPart] = {strBody, PutPart(strKey, strId, tSent.nPart, strBody)};
        }
        std::string strExpected;
        std::vector<CompletePartContent> vComplete;
        // The expected object is the listed parts' bodies in list order, whatever order they were
        // sent in.
        for (int nPart : tLayout.vListed) {
            strExpected += mapParts[nPart].first;
            vComplete.push_back({std::to_string(nPart), mapParts[nPart].second});
        }
        OssStatus tDone =
            oss_complete_multipart_upload(*Options(), "vesk-pjt", strKey, strId, vComplete, nullptr, nullptr);
        ASSERT_EQ(tDone.nCode, 200) << tLayout.pszWhat << ": " << tDone.strErrorCode;

        apr_table_t *pHeaders = nullptr;
        auto pHead = Options();
        ASSERT_EQ(oss_head_object(*pHead, "vesk-pjt", strKey, nullptr, &pHeaders).nCode, 200) << tLayout.pszWhat;
        // Read straight from the server's storage, not through GET, so the comparison does not
        // depend on the download path.
        std::string strStored = m_tEnv.StoredObject("vesk-pjt", strKey);
        EXPECT_TRUE(strStored == strExpected)
            << tLayout.pszWhat << ": stored " << strStored.size() << " bytes of " << strExpected.size();
        // Comparing the header with both the stored bytes and the expected bytes ties it to the
        // bytes on disk and ties those to the list the completion named.
        EXPECT_STREQ(apr_table_get(pHeaders, "x-oss-hash-crc64ecma"), Crc64Text(Crc(strStored)).c_str())
            << tLayout.pszWhat;
        EXPECT_STREQ(apr_table_get(pHeaders, "x-oss-hash-crc64ecma"), Crc64Text(Crc(strExpected)).c_str())
            << tLayout.pszWhat;
        EXPECT_STREQ(apr_table_get(pHeaders, "Content-Length"), std::to_string(strExpected.size()).c_str())
            << tLayout.pszWhat;
    }
}

TEST_F(OssdCompletionTest, ObjectsStayReadableWhileACompletionJoinsItsParts)
{
    // The completion waits inside its assembly: meanwhile other requests must
    // be answered (the store is not locked) and the key still gives its old
    // version, whole; afterwards the new version, whole.
    ASSERT_TRUE(m_tEnv.Start({"--fault", "slow-complete:2000"}));
    const std::string strKey = "P/versions.7z";
    const std::string strOld = RandomBytes(300000, 41);
    std::string strId;
    // Complete takes strId by reference and runs only after its arguments are evaluated, so it
    // sees the id that Upload writes. The old version is one 300000-byte part.
    ASSERT_TRUE(Complete(strKey, strId, Upload(strKey, {strOld}, strId)));
    std::vector<std::string> vNew = {RandomBytes(150000, 42), RandomBytes(120000, 43), RandomBytes(7, 44)};
    // The new version's three parts (150000, 120000 and 7 bytes) are uploaded now but completed
    // only on the thread below.
    std::vector<CompletePartContent> vParts = Upload(strKey, vNew, strId);

    std::atomic<bool> bDone{false};
    bool bCompleted = false;
    // bDone is atomic because it is read while the thread runs. bCompleted is a plain bool, read
    // only after join.
    std::thread tCompletion([&] {
        bCompleted = Complete(strKey, strId, vParts);
        bDone = true;
    });
    // The half-second pause is expected to fall well inside the slowed assembly.
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // it is inside the assembly now
    OssStatus tOther = oss_head_object(*Options(), "vesk-pjt", "P/other.7z", nullptr, nullptr);
    std::string strDuring = Get(strKey, m_tEnv.Dir().Sub("during"));
    // Sampled right after both requests. If they had only been answered once the completion
    // finished, bDone would already be true.
    bool bAnsweredDuring = !bDone;
    tCompletion.join();
    // "P/other.7z" was never stored, so 404 is the expected answer and shows that the server
    // replied at all.
    EXPECT_EQ(tOther.nCode, 404);
    EXPECT_TRUE(bAnsweredDuring) << "requests waited for the completion";
    EXPECT_TRUE(strDuring == strOld) << "got " << strDuring.size() << " bytes";
    ASSERT_TRUE(bCompleted);
    EXPECT_TRUE(Get(strKey, m_tEnv.Dir().Sub("after")) == vNew[0] + vNew[1] + vNew[2]);
}

TEST_F(OssdCompletionTest, ReadersNeverSeeAMixOfTwoVersions)
{
    const std::string strKey = "P/racing.7z";
    std::vector<std::string> vVersions;
    for (unsigned i = 0; i < 30; ++i)
        vVersions.push_back(RandomBytes(250000 + 10000 * i, 50 + i));
    std::string strId;
    ASSERT_TRUE(Complete(strKey, strId, Upload(strKey, {vVersions[0]}, strId)));

    std::atomic<bool> bStop{false};
    std::atomic<int> nMixed{0}, nReads{0};
    std::vector<std::thread> vReaders;
    for (int nReader = 0; nReader < 3; ++nReader) {
        // Each reader has its own download file. Any result equal to no full version, "<failed>"
        // included, counts as mixed.
        vReaders.emplace_back([&, nReader] {
            std::string strFile = m_tEnv.Dir().Sub("reader" + std::to_string(nReader));
            while (!bStop) {
                std::string strGot = Get(strKey, strFile);
                ++nReads;
                if (std::find(vVersions.begin(), vVersions.end(), strGot) == vVersions.end())
                    ++nMixed;
            }
        });
    }
    for (size_t i = 1; i < vVersions.size(); ++i) {
        const std::string &strBody = vVersions[i];
        // Two parts each, the first of them a part size long.
        std::vector<std::string> vBodies = {strBody.substr(0, 200000), strBody.substr(200000)};
        EXPECT_TRUE(Complete(strKey, strId, Upload(strKey, vBodies, strId))) << i;
    }
    bStop = true;
    for (std::thread &tReader : vReaders)
        tReader.join();
    // At least one read must have happened, or a zero count of mixed reads would prove nothing.
    EXPECT_GT(nReads.load(), 0);
    EXPECT_EQ(nMixed.load(), 0) << "of " << nReads.load() << " reads";
}

} // namespace
