// The object storage client's operations against the vesk-ossd stand-in over
// real HTTP: the multipart cycle, the service's refusals as statuses, and
// transport failures.
#include "oss_test_env.h"
#include "upload/file_crc64.h"
#include "upload/oss/aos_http_io.h"
#include "upload/oss/aos_util.h"
#include "upload/oss/oss_multipart.h"
#include "upload/oss/oss_object.h"

#include <apr_strings.h>

namespace
{

// Part size used to cut the test file: 200 KiB, or 204800 bytes. With the file SetUp writes, parts
// 1 and 2 are full and part 3 covers only the last 1234 bytes, which the refusal tests rely on.
constexpr int64_t kPart = 200 * 1024;

// Each test gets its own running server from m_tEnv and a random source file written before the
// test body runs. Each helper call builds its own RequestOptions through Options().
class OssClientTest : public ::testing::Test
{
protected:
    // The HTTP layer is initialized once for the suite, before any request, and torn down after
    // the last test. All the client calls below depend on it.
    static void SetUpTestSuite() { ASSERT_EQ(aos_http_io_initialize("Unknown", 0), AOSE_OK); }
    static void TearDownTestSuite() { aos_http_io_deinitialize(); }

    void SetUp() override
    {
        // A listing page size of 2 means three parts take two list requests. ListAll and the page
        // count check in the cycle test depend on this.
        ASSERT_TRUE(m_tEnv.Start({"--list-page", "2"}));
        m_strFile = m_tEnv.Dir().Sub("src.bin");
        // Length is 2 * 204800 + 1234 = 410834 bytes, so the file splits into two full parts and
        // one short last part.
        m_strData = RandomBytes(2 * kPart + 1234, 7);
        ASSERT_TRUE(WriteTextFile(m_strFile, m_strData));
    }

    std::unique_ptr<RequestOptions> Options(const std::string &strSecret = "Zp4Kq8WmT2xVb7NcR5sLh9GdJ3fYe6",
                                            const std::string &strId = "AKXQ7mW2pR9dT4vL")
    {
        auto pOptions = std::make_unique<RequestOptions>();
        pOptions->tConfig.strEndpoint = "http://" + m_tEnv.Ossd().Endpoint();
        pOptions->tConfig.strAccessKeyId = strId;
        pOptions->tConfig.strAccessKeySecret = strSecret;
        return pOptions;
    }

    // Failures are recorded with EXPECT rather than ASSERT, because gtest's ASSERT cannot be used
    // in a function that returns a value. The caller then carries on with an empty id.
    std::string Init(const std::string &strKey)
    {
        std::string strId;
        OssStatus tStatus = oss_init_multipart_upload(*Options(), "vesk-pjt", strKey, strId, nullptr, nullptr);
        EXPECT_EQ(tStatus.nCode, 200) << tStatus.strErrorCode;
        EXPECT_FALSE(strId.empty());
        return strId;
    }

    // Sends part nPart as the byte range from (nPart-1)*kPart to nPart*kPart. For part 3 that is
    // 409600 to 614400, which runs past the 410834-byte end; the client clamps it to the 1234
    // bytes that exist.
    OssStatus PutPart(const std::string &strKey, const std::string &strId, int nPart)
    {
        UploadFileRange tRange{m_strFile, (nPart - 1) * kPart, nPart * kPart};
        return oss_multipart_upload_part_from_file(*Options(), "vesk-pjt", strKey, strId, nPart, tRange, nullptr);
    }

    // Collects the listed parts across pages by following the next-part marker. When the loop
    // breaks, nPages is the number of requests made, counting from 1. It stops on an error or on
    // an untruncated reply, and gives up after 9 pages.
    std::vector<ListPartContent> ListAll(const std::string &strKey, const std::string &strId, int &nPages)
    {
        std::vector<ListPartContent> vParts;
        ListUploadPartParams tParams;
        for (nPages = 1; nPages < 10; ++nPages) {
            OssStatus tStatus = oss_list_upload_part(*Options(), "vesk-pjt", strKey, strId, tParams, vParts, nullptr);
            EXPECT_TRUE(tStatus.IsOk()) << tStatus.strErrorCode;
            if (!tStatus.IsOk() || tParams.nTruncated == 0)
                break;
            // The next request starts after the marker the previous reply returned. vParts is
            // passed to every call and grows page by page.
            tParams.strPartNumberMarker = tParams.strNextPartNumberMarker;
        }
        return vParts;
    }

    OssTestEnv m_tEnv;
    std::string m_strFile;
    std::string m_strData;
};

TEST_F(OssClientTest, MultipartCycleStoresTheFileWithItsChecksumAndMetadata)
{
    // The key holds spaces and slashes, so the whole cycle exercises URL encoding of the object
    // path. The listing prefix below matches its first segment.
    const std::string strKey = "P 1/zipdata/a b.7z";
    std::string strId = Init(strKey);
    // Parts are sent out of order. The listing still returns them by part number, which the check
    // that entry 2 is part "3" relies on.
    for (int nPart : {3, 1, 2})
        ASSERT_EQ(PutPart(strKey, strId, nPart).nCode, 200) << nPart;

    ListMultipartUploadParams tUploadParams;
    tUploadParams.strPrefix = "P 1/";
    tUploadParams.nMaxRet = 50;
    std::vector<ListMultipartUploadContent> vUploads;
    ASSERT_TRUE(oss_list_multipart_upload(*Options(), "vesk-pjt", tUploadParams, vUploads, nullptr).IsOk());
    ASSERT_EQ(vUploads.size(), 1u);
    EXPECT_EQ(vUploads[0].strKey, strKey);
    EXPECT_EQ(vUploads[0].strUploadId, strId);

    int nPages = 0;
    std::vector<ListPartContent> vParts = ListAll(strKey, strId, nPages);
    ASSERT_EQ(vParts.size(), 3u);
    EXPECT_EQ(nPages, 2) << "the stand-in pages by two";
    // The completion list pairs each part number with the ETag the server reported for it.
    std::vector<CompletePartContent> vComplete;
    for (const ListPartContent &tPart : vParts)
        vComplete.push_back({tPart.strPartNumber, tPart.strETag});
    EXPECT_EQ(vComplete[2].strPartNumber, "3");

    auto pOptions = Options();
    // The metadata table is allocated in pOptions' pool, so those options must outlive the
    // completion call that reads it. That is why they are kept in a variable rather than built
    // inline.
    apr_table_t *pMeta = apr_table_make(pOptions->tPool.Get(), 1);
    apr_table_set(pMeta, "x-oss-meta-md5", "bWQ1");
    OssStatus tDone = oss_complete_multipart_upload(*pOptions, "vesk-pjt", strKey, strId, vComplete, pMeta, nullptr);
    ASSERT_EQ(tDone.nCode, 200) << tDone.strErrorCode << " " << tDone.strErrorMsg;
    EXPECT_FALSE(tDone.strReqId.empty());

    apr_table_t *pHeaders = nullptr;
    auto pHead = Options();
    // The reply headers land in pHeaders. The checks below compare the size, the CRC-64 the server
    // reports against one computed locally over the source file, the object type, and the metadata
    // passed at completion.
    ASSERT_EQ(oss_head_object(*pHead, "vesk-pjt", strKey, nullptr, &pHeaders).nCode, 200);
    EXPECT_STREQ(apr_table_get(pHeaders, "Content-Length"), std::to_string(m_strData.size()).c_str());
    EXPECT_STREQ(apr_table_get(pHeaders, "x-oss-hash-crc64ecma"), Crc64Text(FileCrc64(m_strFile)).c_str());
    EXPECT_STREQ(apr_table_get(pHeaders, "x-oss-object-type"), "Multipart");
    EXPECT_STREQ(apr_table_get(pHeaders, "x-oss-meta-md5"), "bWQ1");

    std::string strCopy = m_tEnv.Dir().Sub("copy.bin");
    // Downloading to a second file and comparing the whole content shows the parts were joined in
    // number order, not in the order they were sent.
    ASSERT_EQ(oss_get_object_to_local_file(*Options(), "vesk-pjt", strKey, nullptr, strCopy, nullptr).nCode, 200);
    EXPECT_TRUE(ReadTextFile(strCopy) == m_strData);
}

TEST_F(OssClientTest, ServiceRefusalsBecomeStatuses)
{
    const std::string strKey = "P/refused.7z";
    std::string strId = Init(strKey);
    ASSERT_EQ(PutPart(strKey, strId, 1).nCode, 200);
    ASSERT_EQ(PutPart(strKey, strId, 3).nCode, 200); // 1234 bytes: too small unless last
    int nPages = 0;
    std::vector<ListPartContent> vListed = ListAll(strKey, strId, nPages);
    ASSERT_EQ(vListed.size(), 2u);
    // The listing is in part-number order, so index 0 is part 1 and index 1 is part 3.
    std::string strEtag1 = vListed[0].strETag, strEtag3 = vListed[1].strETag;

    // Each case completes the same upload with a different part list and states the status and
    // error code expected. Every case fails, so the upload stays open for the steps after the
    // loop.
    struct Case {
        const char *pszWhat;
        std::string strUploadId;
        std::vector<CompletePartContent> vParts;
        int nCode;
        const char *pszError;
    } kCases[] = {
        {"wrong etag", strId, {{"1", "\"00000000000000000000000000000000\""}}, 400, "InvalidPart"},
        {"part never sent", strId, {{"1", strEtag1}, {"2", strEtag1}}, 400, "InvalidPart"},
        {"part listed twice", strId, {{"1", strEtag1}, {"1", strEtag1}}, 400, "InvalidPartOrder"},
        {"part 3 before 1", strId, {{"3", strEtag3}, {"1", strEtag1}}, 400, "EntityTooSmall"},
        {"unknown upload", "FFFF", {{"1", strEtag1}}, 404, "NoSuchUpload"},
    };
    // Each refusal must also carry a non-empty message, which shows the client decodes the error
    // body and not only the status.
    for (const Case &tCase : kCases) {
        OssStatus tStatus = oss_complete_multipart_upload(*Options(), "vesk-pjt", strKey, tCase.strUploadId,
                                                          tCase.vParts, nullptr, nullptr);
        EXPECT_EQ(tStatus.nCode, tCase.nCode) << tCase.pszWhat;
        EXPECT_EQ(tStatus.strErrorCode, tCase.pszError) << tCase.pszWhat;
        EXPECT_FALSE(tStatus.strErrorMsg.empty()) << tCase.pszWhat;
    }

    // A small part followed by another: part 2 of 1234 bytes, then part 3.
    UploadFileRange tSmall{m_strFile, 0, 1234};
    // Part 2 takes the first 1234 bytes of the file. The upload now holds part 1, a short part 2
    // and a short part 3.
    ASSERT_TRUE(oss_multipart_upload_part_from_file(*Options(), "vesk-pjt", strKey, strId, 2, tSmall, nullptr).IsOk());
    vListed = ListAll(strKey, strId, nPages);
    std::vector<CompletePartContent> vAll;
    for (const ListPartContent &tPart : vListed)
        vAll.push_back({tPart.strPartNumber, tPart.strETag});
    // Completing all three in order still fails, because part 2 is short and is not last.
    OssStatus tSmallStatus =
        oss_complete_multipart_upload(*Options(), "vesk-pjt", strKey, strId, vAll, nullptr, nullptr);
    EXPECT_EQ(tSmallStatus.strErrorCode, "EntityTooSmall");

    // An unknown upload id is refused on a part upload too, not only at completion.
    EXPECT_EQ(PutPart(strKey, "FFFF", 1).strErrorCode, "NoSuchUpload");
    UploadFileRange tRange{m_strFile, 0, 10};
    EXPECT_EQ(
        oss_multipart_upload_part_from_file(*Options(), "vesk-pjt", strKey, strId, 10001, tRange, nullptr).strErrorCode,
        "InvalidArgument");
    OssStatus tMissing = oss_head_object(*Options(), "vesk-pjt", "P/none", nullptr, nullptr);
    EXPECT_EQ(tMissing.nCode, 404);
    EXPECT_EQ(tMissing.strErrorCode, "UnknownError") << "a HEAD reply has no body to decode";
    // A GET reply does carry a body, so the same missing key yields the decoded NoSuchKey code.
    OssStatus tGet =
        oss_get_object_to_local_file(*Options(), "vesk-pjt", "P/none", nullptr, m_tEnv.Dir().Sub("x"), nullptr);
    EXPECT_EQ(tGet.nCode, 404);
    EXPECT_EQ(tGet.strErrorCode, "NoSuchKey");
}

// The names a9 and a10 sort one way by natural order and the other by byte order. The server
// accepting the init shows that client and server build the canonical headers in the same order.
TEST_F(OssClientTest, MetadataHeadersWhoseNaturalAndByteOrdersDifferAreSignedAlike)
{
    auto pOptions = Options();
    apr_table_t *pMeta = apr_table_make(pOptions->tPool.Get(), 2);
    apr_table_set(pMeta, "x-oss-meta-a9", "nine");
    apr_table_set(pMeta, "x-oss-meta-a10", "ten");
    std::string strId;
    OssStatus tInit = oss_init_multipart_upload(*pOptions, "vesk-pjt", "P/meta.7z", strId, pMeta, nullptr);
    EXPECT_EQ(tInit.nCode, 200) << tInit.strErrorCode << " " << tInit.strErrorMsg;
    EXPECT_FALSE(strId.empty());
}

TEST_F(OssClientTest, WrongCredentialsAndSkewedDatesAreRefused)
{
    // Only the secret is wrong; the key id is the default one, so the signature check is what
    // fails.
    OssStatus tWrongSecret = oss_head_object(*Options("not-the-secret"), "vesk-pjt", "k", nullptr, nullptr);
    EXPECT_EQ(tWrongSecret.nCode, 403);
    std::string strId;
    OssStatus tInit = oss_init_multipart_upload(*Options("not-the-secret"), "vesk-pjt", "k", strId, nullptr, nullptr);
    EXPECT_EQ(tInit.nCode, 403);
    EXPECT_EQ(tInit.strErrorCode, "SignatureDoesNotMatch");
    // A refused init leaves the id empty.
    EXPECT_TRUE(strId.empty());

    // Both the id and the secret are wrong here, and the error returned is the one about the id.
    OssStatus tUnknownId =
        oss_init_multipart_upload(*Options("x", "NOSUCHKEYID"), "vesk-pjt", "k", strId, nullptr, nullptr);
    EXPECT_EQ(tUnknownId.strErrorCode, "InvalidAccessKeyId");

    auto pOptions = Options();
    apr_table_t *pOld = apr_table_make(pOptions->tPool.Get(), 1);
    // An x-oss-date an hour old is signed in place of Date, so the request is signed consistently
    // yet refused for its time. The table sits in pOptions' pool, as in the cycle test.
    apr_table_set(pOld, "x-oss-date", aos_get_gmt_str_time(time(nullptr) - 3600).c_str());
    OssStatus tSkewed = oss_init_multipart_upload(*pOptions, "vesk-pjt", "k", strId, pOld, nullptr);
    EXPECT_EQ(tSkewed.nCode, 403);
    EXPECT_EQ(tSkewed.strErrorCode, "RequestTimeTooSkewed");
}

TEST_F(OssClientTest, LocalFailuresAndLimits)
{
    auto pClosed = Options();
    // Nothing listens on the chosen loopback port, so curl fails to connect. The client reports
    // that curl error in nCode as an offset from AOSE_CURL_BASE.
    pClosed->tConfig.strEndpoint = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    OssStatus tConnect = oss_head_object(*pClosed, "vesk-pjt", "k", nullptr, nullptr);
    EXPECT_EQ(tConnect.nCode, AOSE_CURL_BASE - CURLE_COULDNT_CONNECT);
    EXPECT_EQ(tConnect.strErrorCode, "HttpIoError");
    EXPECT_FALSE(tConnect.strErrorMsg.empty());

    std::string strId = Init("P/limits.7z");
    // The file does not exist, so the client fails while opening it and sends no request body.
    UploadFileRange tMissing{m_tEnv.Dir().Sub("no-such-file"), 0, 10};
    OssStatus tOpen =
        oss_multipart_upload_part_from_file(*Options(), "vesk-pjt", "P/limits.7z", strId, 1, tMissing, nullptr);
    EXPECT_EQ(tOpen.strErrorCode, "OpenFileFail");
    EXPECT_EQ(m_tEnv.PartsReceived(), 0) << "nothing is sent without a body";

    // A range past the end of the file is clamped to what the file holds.
    UploadFileRange tBeyond{m_strFile, 2 * kPart, 10 * kPart};
    // The range asks for 2*kPart up to 10*kPart, but the file ends at 2*kPart+1234. The stored
    // part is therefore 1234 bytes, as the listing then reports.
    ASSERT_TRUE(
        oss_multipart_upload_part_from_file(*Options(), "vesk-pjt", "P/limits.7z", strId, 1, tBeyond, nullptr).IsOk());
    int nPages = 0;
    std::vector<ListPartContent> vParts = ListAll("P/limits.7z", strId, nPages);
    ASSERT_EQ(vParts.size(), 1u);
    EXPECT_EQ(vParts[0].strSize, "1234");

    auto pSmall = Options();
    pSmall->tCtl.nMaxMemorySize = 100; // the listing reply is larger
    ListUploadPartParams tParams;
    std::vector<ListPartContent> vNone;
    // The reply exceeds the memory cap, so the call fails before any parts are added and the
    // output vector stays empty.
    OssStatus tTooBig = oss_list_upload_part(*pSmall, "vesk-pjt", "P/limits.7z", strId, tParams, vNone, nullptr);
    EXPECT_EQ(tTooBig.nCode, AOSE_OUT_MEMORY);
    EXPECT_TRUE(vNone.empty());
}

} // namespace

namespace
{

// Posts strBody as JSON and returns the HTTP status, or 0 if the transfer itself failed. The write
// callback claims every byte, so the reply body is discarded instead of going to libcurl's default
// stdout output.
long PostJson(const std::string &strUrl, const std::string &strBody)
{
    CURL *pCurl = curl_easy_init();
    curl_slist *pHeaders = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
    // The unary plus turns the capture-less lambda into a plain function pointer, which the
    // variadic curl_easy_setopt needs.
    curl_easy_setopt(
        pCurl, CURLOPT_WRITEFUNCTION, +[](char *, size_t n, size_t m, void *) { return n * m; });
    long nStatus = 0;
    if (curl_easy_perform(pCurl) == CURLE_OK)
        curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    curl_slist_free_all(pHeaders);
    curl_easy_cleanup(pCurl);
    return nStatus;
}

// The server must store each accepted registration as one line of compact JSON, with whitespace
// between tokens removed and non-ASCII bytes kept as they are. A body that fails to parse gets 400
// and writes no line.
TEST(OssdRegistration, RecordsEachProjectAsOneCompactLine)
{
    OssTestEnv tEnv;
    ASSERT_TRUE(tEnv.Start());
    std::string strUrl = "http://" + tEnv.Ossd().Endpoint() + "/vesk/USER_CreateUpLoadPrj";
    EXPECT_EQ(PostJson(strUrl, "{ \"guid\" : \"G1\",\n \"name\" : \"\xe6\xa8\xa1\xe5\x9e\x8b\" }"), 200);
    EXPECT_EQ(PostJson(strUrl, "{\"guid\":\"G2\"}"), 200);
    EXPECT_EQ(PostJson(strUrl, "{broken"), 400);
    EXPECT_EQ(ReadTextFile(tEnv.Dir().Sub("root/.ossd/registrations.jsonl")),
              "{\"guid\":\"G1\",\"name\":\"\xe6\xa8\xa1\xe5\x9e\x8b\"}\n{\"guid\":\"G2\"}\n");
}

} // namespace
