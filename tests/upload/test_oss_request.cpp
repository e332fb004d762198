// Request building of the object storage client: signature, URL encoding, query
// strings and addressing, checked against texts built by hand from the published rules.
#include "upload/oss/aos_http_io.h"
#include "upload/oss/aos_status.h"
#include "upload/oss/aos_transport.h"
#include "upload/oss/aos_util.h"
#include "upload/oss/oss_auth.h"
#include "upload/oss/oss_util.h"

#include <apr_strings.h>
#include <gtest/gtest.h>

namespace
{

// A fixed signing time keeps the Date header and the expected signatures reproducible.
constexpr time_t kNow = 1700000000; // Tue, 14 Nov 2023 22:13:20 GMT

// These tests fill m_tOptions and m_tRequest directly and check the texts the client builds; no
// request is sent.
class OssRequestTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(aos_http_io_initialize("Unknown", 0), AOSE_OK); }
    static void TearDownTestSuite() { aos_http_io_deinitialize(); }

    RequestOptions m_tOptions;
    HttpRequest m_tRequest;
    HttpResponse m_tResponse;

    // Sets the endpoint and credentials, then lets oss_init_object_request fill m_tRequest and
    // m_tResponse for the bucket and key. Tests then add headers or query parameters before
    // signing.
    void Prepare(const std::string &strEndpoint, const std::string &strKey, HttpMethod eMethod)
    {
        m_tOptions.tConfig.strEndpoint = strEndpoint;
        m_tOptions.tConfig.strAccessKeyId = "AKGY1lY2oL6jM1tT";
        m_tOptions.tConfig.strAccessKeySecret = "Zp4Kq8WmT2xVb7NcR5sLh9GdJ3fYe6";
        oss_init_object_request(m_tOptions, "vesk-pjt", strKey, eMethod, m_tRequest, m_tResponse);
    }
    std::string Header(const char *pszName) const
    {
        const char *pszValue = apr_table_get(m_tRequest.pHeaders, pszName);
        return pszValue != nullptr ? pszValue : "<none>";
    }
};

TEST_F(OssRequestTest, SignsKeyWithBlankValuelessSubResourceAndMixedCaseOssHeaders)
{
    Prepare("127.0.0.1:9000", "P 1/zipdata/a b.7z", HTTP_POST);
    // A sub-resource with an empty value appears in both the signed resource and the URL as a bare
    // name, with no '='.
    apr_table_add(m_tRequest.pQueryParams, "uploads", "");
    apr_table_set(m_tRequest.pHeaders, "Content-Type", "application/x-www-form-urlencoded");
    // In the string to sign, x-oss- header names are lower-cased and their values lose surrounding
    // spaces and tabs.
    apr_table_set(m_tRequest.pHeaders, "x-oss-Replace-Object-Meta", " yes\t");
    apr_table_set(m_tRequest.pHeaders, "X-OSS-Meta-Md5", "abc");
    apr_table_set(m_tRequest.pHeaders, "Cache-Control", "no-cache"); // not an x-oss- header: not signed

    ASSERT_EQ(oss_sign_request(m_tRequest, m_tOptions.tConfig, kNow), AOSE_OK);

    EXPECT_EQ(Header("Date"), "Tue, 14 Nov 2023 22:13:20 GMT");
    std::string strToSign;
    std::string strResource;
    // The canonical resource is "/" plus the request resource (bucket/key), with the key left
    // unencoded, unlike in the URL below.
    ASSERT_EQ(oss_get_canonicalized_resource("/" + m_tRequest.strResource, m_tRequest.pQueryParams, strResource),
              AOSE_OK);
    ASSERT_EQ(oss_get_string_to_sign(m_tRequest.eMethod, strResource, m_tRequest.pHeaders, strToSign), AOSE_OK);
    EXPECT_EQ(strToSign, "POST\n\napplication/x-www-form-urlencoded\nTue, 14 Nov 2023 22:13:20 GMT\n"
                         "x-oss-meta-md5:abc\nx-oss-replace-object-meta:yes\n/vesk-pjt/P 1/zipdata/a b.7z?uploads");
    EXPECT_EQ(Header("Authorization"), "OSS AKGY1lY2oL6jM1tT:SFwnjl3aR54J+LOcQYgyUbs7ZJc=");

    std::string strUrl;
    ASSERT_EQ(aos_build_url(m_tRequest, strUrl), AOSE_OK);
    // In the URL the spaces in the key become %20, while the slashes stay.
    EXPECT_EQ(strUrl, "http://127.0.0.1:9000/vesk-pjt/P%201/zipdata/a%20b.7z?uploads");
}

TEST_F(OssRequestTest, SignsOnlySubResourcesSortedWithTheirValues)
{
    Prepare("127.0.0.1:9000", "P1/a.7z", HTTP_PUT);
    apr_table_add(m_tRequest.pQueryParams, "uploadId", "0A1B");
    apr_table_add(m_tRequest.pQueryParams, "max-parts", "1000"); // not a sub-resource
    apr_table_add(m_tRequest.pQueryParams, "partNumber", "3");

    ASSERT_EQ(oss_sign_request(m_tRequest, m_tOptions.tConfig, kNow), AOSE_OK);

    // The signature covers only partNumber and uploadId, sorted and with their values. The URL
    // keeps every parameter in the order it was added, max-parts included.
    EXPECT_EQ(Header("Authorization"), "OSS AKGY1lY2oL6jM1tT:uD0UTk1Yu5mzpnVEtzQIMYjtPjw=");
    std::string strUrl;
    ASSERT_EQ(aos_build_url(m_tRequest, strUrl), AOSE_OK);
    EXPECT_EQ(strUrl, "http://127.0.0.1:9000/vesk-pjt/P1/a.7z?uploadId=0A1B&max-parts=1000&partNumber=3");
}

TEST_F(OssRequestTest, CanonicalHeadersAndSubResourcesAreInByteOrderOfTheirNames)
{
    // The published rule sorts lower-cased names byte by byte: "a10" before
    // "a9", "x-oss-meta-B" (lower-cased) after "x-oss-meta-a...".
    apr_table_t *pHeaders = apr_table_make(m_tOptions.tPool.Get(), 4);
    apr_table_set(pHeaders, "x-oss-meta-a9", "nine");
    apr_table_set(pHeaders, "X-OSS-META-B", "bee");
    apr_table_set(pHeaders, "x-oss-meta-a10", "ten");
    // The underscore (0x5F) sorts after the digits (0x30-0x39), so a_1 follows a9. The lower-cased
    // b (0x62) follows the underscore.
    apr_table_set(pHeaders, "x-oss-meta-a_1", "underscore");
    std::string strOut;
    ASSERT_EQ(oss_get_canonicalized_headers(pHeaders, strOut), AOSE_OK);
    EXPECT_EQ(strOut, "x-oss-meta-a10:ten\nx-oss-meta-a9:nine\nx-oss-meta-a_1:underscore\nx-oss-meta-b:bee\n");

    apr_table_t *pQuery = apr_table_make(m_tOptions.tPool.Get(), 3);
    apr_table_add(pQuery, "uploads", "");
    apr_table_add(pQuery, "uploadId", "7");
    apr_table_add(pQuery, "partNumber", "10");
    ASSERT_EQ(oss_get_canonicalized_resource("/b/k", pQuery, strOut), AOSE_OK);
    // Sub-resources are sorted by name, and "uploadId" comes before "uploads" because 'I' (0x49)
    // sorts before 's' (0x73).
    EXPECT_EQ(strOut, "/b/k?partNumber=10&uploadId=7&uploads");
}

TEST_F(OssRequestTest, OssDateHeaderReplacesDateInTheSignature)
{
    Prepare("127.0.0.1:9000", "k", HTTP_GET);
    // With x-oss-date present the signer adds no Date header. The date slot of the string to sign
    // takes the x-oss-date value, which is also signed again as a canonical header.
    apr_table_set(m_tRequest.pHeaders, "x-oss-date", "Mon, 01 Jan 2024 00:00:00 GMT");
    ASSERT_EQ(oss_sign_request(m_tRequest, m_tOptions.tConfig, kNow), AOSE_OK);
    EXPECT_EQ(Header("Date"), "<none>");
    std::string strToSign;
    ASSERT_EQ(oss_get_string_to_sign(HTTP_GET, "/vesk-pjt/k", m_tRequest.pHeaders, strToSign), AOSE_OK);
    EXPECT_EQ(strToSign,
              "GET\n\n\nMon, 01 Jan 2024 00:00:00 GMT\nx-oss-date:Mon, 01 Jan 2024 00:00:00 GMT\n/vesk-pjt/k");
}

TEST_F(OssRequestTest, RefusesWhatCannotBeSigned)
{
    Prepare("127.0.0.1:9000", "k", HTTP_GET);
    std::string strOut;
    EXPECT_EQ(oss_get_string_to_sign(HTTP_GET, "/vesk-pjt/k", m_tRequest.pHeaders, strOut), AOSE_INVALID_ARGUMENT)
        << "no Date and no x-oss-date";

    // A 9000-byte header value makes the canonical headers too long to accept.
    apr_table_set(m_tRequest.pHeaders, "x-oss-meta-big", std::string(9000, 'x').c_str());
    EXPECT_EQ(oss_get_canonicalized_headers(m_tRequest.pHeaders, strOut), AOSE_INVALID_ARGUMENT);

    apr_table_t *pQuery = apr_table_make(m_tOptions.tPool.Get(), 1);
    // With "/b/k?uploadId=" in front, 1020 bytes of value make a 1034-byte canonical resource,
    // which is refused.
    apr_table_add(pQuery, "uploadId", std::string(1020, 'u').c_str());
    EXPECT_EQ(oss_get_canonicalized_resource("/b/k", pQuery, strOut), AOSE_INVALID_ARGUMENT);

    // A 2048-byte resource ("b/" plus 2046 bytes of key) is refused by the signer itself.
    m_tRequest.strResource = "b/" + std::string(2046, 'k');
    EXPECT_EQ(oss_sign_request(m_tRequest, m_tOptions.tConfig, kNow), AOSE_INVALID_ARGUMENT);
}

// Each byte outside letters, digits and -_.!~*'() is percent-encoded with upper-case hex. '/' is
// also kept, so keys keep their path form.
TEST(OssUrlEncode, EncodesEverythingButTheUnreservedSet)
{
    struct Case {
        std::string strIn, strOut;
    } kCases[] = {
        {"a b", "a%20b"},
        {"a+b&c=d?e#f%", "a%2Bb%26c%3Dd%3Fe%23f%25"},
        {"-_.!~*'()/", "-_.!~*'()/"},
        {"AZaz09", "AZaz09"},
        {"\xe4\xb8\xad", "%E4%B8%AD"},
        {"a\\b\tc", "a%5Cb%09c"},
        {"", ""},
    };
    for (const Case &tCase : kCases) {
        std::string strOut;
        EXPECT_EQ(aos_url_encode(tCase.strIn, strOut, AOS_MAX_URI_LEN), AOSE_OK);
        EXPECT_EQ(strOut, tCase.strOut) << tCase.strIn;
    }
    std::string strOut;
    // Plain letters encode to themselves, so input and output lengths match. An encoded length of
    // 2048 passes and 2049 fails.
    EXPECT_EQ(aos_url_encode(std::string(2048, 'a'), strOut, AOS_MAX_URI_LEN), AOSE_OK);
    EXPECT_EQ(aos_url_encode(std::string(2049, 'a'), strOut, AOS_MAX_URI_LEN), AOSE_INVALID_ARGUMENT);
}

TEST_F(OssRequestTest, QueryStringKeepsOrderAndLimits)
{
    apr_table_t *pQuery = apr_table_make(m_tOptions.tPool.Get(), 4);
    apr_table_add(pQuery, "uploads", "");
    apr_table_add(pQuery, "prefix", "P 1/zip");
    apr_table_add(pQuery, "delimiter", "");
    apr_table_add(pQuery, "max-uploads", "50");
    std::string strOut;
    ASSERT_EQ(aos_query_params_to_string(pQuery, strOut), AOSE_OK);
    // Parameters keep their insertion order, empty values become bare names, and values are
    // URL-encoded with '/' kept.
    EXPECT_EQ(strOut, "?uploads&prefix=P%201/zip&delimiter&max-uploads=50");

    struct Case {
        std::string strKey, strValue;
        int nExpected;
    } kCases[] = {
        {std::string(1025, 'k'), "", AOSE_INVALID_ARGUMENT},
        {"k", std::string(1025, 'v'), AOSE_INVALID_ARGUMENT},
        {"k", std::string(1021, 'v'), AOSE_INVALID_ARGUMENT}, // "?k=" and 1021 make 1024
        {"k", std::string(1020, 'v'), AOSE_OK},
    };
    // The limit applies to the whole string: "?k=" plus 1020 bytes makes 1023 and passes, and one
    // byte more is refused. A 1025-byte key or value is refused even with nothing else.
    for (const Case &tCase : kCases) {
        apr_table_t *pOne = apr_table_make(m_tOptions.tPool.Get(), 1);
        apr_table_add(pOne, tCase.strKey.c_str(), tCase.strValue.c_str());
        EXPECT_EQ(aos_query_params_to_string(pOne, strOut), tCase.nExpected)
            << tCase.strKey.size() << "/" << tCase.strValue.size();
    }
}

TEST_F(OssRequestTest, AddressingPutsTheBucketInThePathForIpv4Endpoints)
{
    struct Case {
        const char *pszEndpoint;
        const char *pszObjectUrl;
        const char *pszBucketUrl;
    } kCases[] = {
        {"127.0.0.1:9000", "http://127.0.0.1:9000/vesk-pjt/P/a.7z", "http://127.0.0.1:9000/vesk-pjt/"},
        {"http://10.1.2.3", "http://10.1.2.3/vesk-pjt/P/a.7z", "http://10.1.2.3/vesk-pjt/"},
        {"https://192.168.0.9:8443", "https://192.168.0.9:8443/vesk-pjt/P/a.7z", "https://192.168.0.9:8443/vesk-pjt/"},
        {"oss-cn-east.example.com", "http://vesk-pjt.oss-cn-east.example.com/P/a.7z",
         "http://vesk-pjt.oss-cn-east.example.com/"},
        {"https://oss.example.com", "https://vesk-pjt.oss.example.com/P/a.7z", "https://vesk-pjt.oss.example.com/"},
        {"0.0.0.0", "http://vesk-pjt.0.0.0.0/P/a.7z", "http://vesk-pjt.0.0.0.0/"},
    };
    for (const Case &tCase : kCases) {
        m_tOptions.tConfig.strEndpoint = tCase.pszEndpoint;
        std::string strUrl;
        oss_init_object_request(m_tOptions, "vesk-pjt", "P/a.7z", HTTP_GET, m_tRequest, m_tResponse);
        // The resource is bucket/key whatever the addressing, and it is what the signature covers.
        EXPECT_EQ(m_tRequest.strResource, "vesk-pjt/P/a.7z");
        ASSERT_EQ(aos_build_url(m_tRequest, strUrl), AOSE_OK);
        EXPECT_EQ(strUrl, tCase.pszObjectUrl) << tCase.pszEndpoint;
        oss_init_bucket_request(m_tOptions, "vesk-pjt", HTTP_GET, m_tRequest, m_tResponse);
        EXPECT_EQ(m_tRequest.strResource, "vesk-pjt/");
        ASSERT_EQ(aos_build_url(m_tRequest, strUrl), AOSE_OK);
        EXPECT_EQ(strUrl, tCase.pszBucketUrl) << tCase.pszEndpoint;
    }
}

TEST_F(OssRequestTest, SecurityTokenBecomesAHeader)
{
    // The token is set before Prepare because oss_init_object_request is what copies it into the
    // request headers.
    m_tOptions.tConfig.strStsToken = "tok";
    Prepare("127.0.0.1:9000", "k", HTTP_GET);
    EXPECT_EQ(Header("x-oss-security-token"), "tok");
}

TEST(OssCrypto, HmacSha1AndBase64KnownAnswers)
{
    // RFC 2202, test case 2.
    std::string strMac = aos_hmac_sha1("Jefe", "what do ya want for nothing?");
    // HMAC-SHA1 yields 20 raw bytes, so they are base64-encoded before comparison. The empty-input
    // case below must give an empty string.
    ASSERT_EQ(strMac.size(), 20u);
    EXPECT_EQ(aos_base64_encode(reinterpret_cast<const unsigned char *>(strMac.data()), strMac.size()),
              "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    EXPECT_EQ(aos_base64_encode(reinterpret_cast<const unsigned char *>("hello"), 5), "aGVsbG8=");
    EXPECT_EQ(aos_base64_encode(reinterpret_cast<const unsigned char *>(""), 0), "");
}

TEST(OssDate, GmtTextUsesEnglishNamesAndTwoDigitFields)
{
    // Day and time fields are zero-padded to two digits, and day and month names are English
    // abbreviations.
    EXPECT_EQ(aos_get_gmt_str_time(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(aos_get_gmt_str_time(kNow), "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(aos_get_gmt_str_time(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
}

} // namespace
