// vesk-ossd answers malformed or hostile requests as the service does (400 with
// its error code, nothing stored, no temporary file left), caps what the
// unsigned registration endpoint keeps, and keeps answering while slow clients
// hold connections open.
#include "oss_test_env.h"
#include "upload/oss/aos_http_io.h"
#include "upload/oss/aos_util.h"
#include "upload/oss/oss_auth.h"
#include "upload/oss/oss_multipart.h"
#include "upload/oss/oss_object.h"

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

const char kKeyId[] = "AKXQ7mW2pR9dT4vL";
const char kSecret[] = "Zp4Kq8WmT2xVb7NcR5sLh9GdJ3fYe6";

// Opens a connection to the loopback port and returns -1 if the connect fails. The 10-second
// receive time-out keeps SendRaw's read loop from blocking forever on a server that stays silent.
int Connect(int nPort)
{
    int nFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_port = htons(static_cast<uint16_t>(nPort));
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(nFd, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) != 0) {
        close(nFd);
        return -1;
    }
    timeval tTimeout{10, 0};
    setsockopt(nFd, SOL_SOCKET, SO_RCVTIMEO, &tTimeout, sizeof(tTimeout));
    return nFd;
}

struct RawReply {
    // Stays 0 when no connection was made or the reply does not start with an HTTP/1.1 status
    // line.
    int nStatus = 0;
    std::string strCode; // the <Code> of an error reply
    std::string strText;
};

// One request written by hand, so that what no client would send can be sent;
// signed like the client signs (the canonical resource given as the service
// will see it, after decoding the path).
RawReply SendRaw(int nPort, const std::string &strMethod, const std::string &strTarget,
                 const std::string &strCanonResource, const std::vector<std::string> &vHeaders,
                 const std::string &strBody, const std::string &strContentMd5 = "")
{
    std::string strDate = aos_get_gmt_str_time(time(nullptr));
    // Lines are joined with "\n": method, Content-MD5, an empty content type, Date, then the
    // canonical resource. A GET without a digest signs "GET\n\n\n<date>\n/vesk-pjt/P/n.7z".
    std::string strToSign = strMethod + "\n" + strContentMd5 + "\n\n" + strDate + "\n" + strCanonResource;
    std::string strRequest = strMethod + " " + strTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\nDate: " + strDate +
                             "\r\nAuthorization: " + oss_sign_string(strToSign, kKeyId, kSecret) + "\r\n";
    if (!strContentMd5.empty())
        strRequest += "Content-MD5: " + strContentMd5 + "\r\n";
    for (const std::string &strHeader : vHeaders)
        strRequest += strHeader + "\r\n";
    // "Connection: close" makes the server end the connection after its reply, so the read loop
    // stops at end of file.
    strRequest += "Connection: close\r\n\r\n" + strBody;
    RawReply tReply;
    int nFd = Connect(nPort);
    if (nFd < 0)
        return tReply;
    (void)!write(nFd, strRequest.data(), strRequest.size());
    char szBuf[4096];
    ssize_t n = 0;
    while ((n = read(nFd, szBuf, sizeof(szBuf))) > 0)
        tReply.strText.append(szBuf, static_cast<size_t>(n));
    close(nFd);
    // The number after "HTTP/1.1 " is the status, so "HTTP/1.1 400 Bad Request" gives 400.
    if (tReply.strText.compare(0, 9, "HTTP/1.1 ") == 0)
        tReply.nStatus = atoi(tReply.strText.c_str() + 9);
    // Takes the text between the first "<Code>" and the first "</Code>" anywhere in the reply,
    // headers included.
    size_t nCode = tReply.strText.find("<Code>"), nEnd = tReply.strText.find("</Code>");
    if (nCode != std::string::npos && nEnd != std::string::npos)
        tReply.strCode = tReply.strText.substr(nCode + 6, nEnd - nCode - 6);
    return tReply;
}

// Content-MD5 format: the base64 of the raw 16-byte MD5 digest, not of its hex text.
std::string Md5Base64(const std::string &strData)
{
    unsigned char szDigest[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    EVP_Digest(strData.data(), strData.size(), szDigest, &nLen, EVP_md5(), nullptr);
    return aos_base64_encode(szDigest, nLen);
}

class OssdServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(aos_http_io_initialize("Unknown", 0), AOSE_OK); }
    static void TearDownTestSuite() { aos_http_io_deinitialize(); }

    std::unique_ptr<RequestOptions> Options()
    {
        auto pOptions = std::make_unique<RequestOptions>();
        pOptions->tConfig.strEndpoint = "http://" + m_tEnv.Ossd().Endpoint();
        pOptions->tConfig.strAccessKeyId = kKeyId;
        pOptions->tConfig.strAccessKeySecret = kSecret;
        return pOptions;
    }
    int HeadStatus(const std::string &strKey)
    {
        return oss_head_object(*Options(), "vesk-pjt", strKey, nullptr, nullptr).nCode;
    }
    // Counts the entries in the server's temporary folder under the test directory. After a
    // refused or failed upload, 0 means nothing was left behind.
    int TempFiles()
    {
        int nCount = 0;
        for ([[maybe_unused]] const auto &tEntry :
             std::filesystem::directory_iterator(m_tEnv.Dir().Sub("root/.ossd/tmp")))
            ++nCount;
        return nCount;
    }

    OssTestEnv m_tEnv;
};

TEST_F(OssdServiceTest, MalformedRequestsAreRefusedAndStoreNothing)
{
    ASSERT_TRUE(m_tEnv.Start());
    int nPort = m_tEnv.Ossd().Port();
    std::string strId;
    // A real upload is started so the part-number cases address an existing upload id and fail
    // only on the number.
    ASSERT_TRUE(oss_init_multipart_upload(*Options(), "vesk-pjt", "P/n.7z", strId, nullptr, nullptr).IsOk());
    const std::string strBody(1000, 'b');
    const std::string strLength = "Content-Length: 1000";

    struct Case {
        const char *pszWhat;
        std::string strMethod, strTarget, strCanon;
        std::vector<std::string> vHeaders;
        std::string strBody, strContentMd5;
        int nStatus;
        const char *pszCode;
    } kCases[] = {
        {"PutObject with a wrong Content-MD5",
         "PUT",
         "/vesk-pjt/P/md5.7z",
         "/vesk-pjt/P/md5.7z",
         {strLength},
         strBody,
         Md5Base64("something else"),
         400,
         "InvalidDigest"},
        {"part number with letters",
         "PUT",
         "/vesk-pjt/P/n.7z?partNumber=1abc&uploadId=" + strId,
         "/vesk-pjt/P/n.7z?partNumber=1abc&uploadId=" + strId,
         {strLength},
         strBody,
         "",
         400,
         "InvalidArgument"},
        {"part number in exponent form",
         "PUT",
         "/vesk-pjt/P/n.7z?partNumber=1e3&uploadId=" + strId,
         "/vesk-pjt/P/n.7z?partNumber=1e3&uploadId=" + strId,
         {strLength},
         strBody,
         "",
         400,
         "InvalidArgument"},
        {"Content-Length that is no number",
         "PUT",
         "/vesk-pjt/P/len.7z",
         "/vesk-pjt/P/len.7z",
         {"Content-Length: abc"},
         "hello",
         "",
         400,
         "InvalidArgument"},
        {"NUL in the bucket name",
         "GET",
         "/vesk%00pjt/P/n.7z",
         std::string("/vesk\0pjt/P/n.7z", 16),
         {},
         "",
         "",
         400,
         "InvalidBucketName"},
        {"upper case in the bucket name",
         "GET",
         "/Vesk-pjt/P/n.7z",
         "/Vesk-pjt/P/n.7z",
         {},
         "",
         "",
         400,
         "InvalidBucketName"},
    };
    for (const Case &tCase : kCases) {
        RawReply tReply = SendRaw(nPort, tCase.strMethod, tCase.strTarget, tCase.strCanon, tCase.vHeaders,
                                  tCase.strBody, tCase.strContentMd5);
        EXPECT_EQ(tReply.nStatus, tCase.nStatus) << tCase.pszWhat << "\n" << tReply.strText;
        EXPECT_EQ(tReply.strCode, tCase.pszCode) << tCase.pszWhat << "\n" << tReply.strText;
    }
    // Neither refused PUT may have stored an object.
    EXPECT_EQ(HeadStatus("P/md5.7z"), 404);
    EXPECT_EQ(HeadStatus("P/len.7z"), 404);
    ListUploadPartParams tParams;
    std::vector<ListPartContent> vParts;
    ASSERT_TRUE(oss_list_upload_part(*Options(), "vesk-pjt", "P/n.7z", strId, tParams, vParts, nullptr).IsOk());
    // The list of parts of the upload must be empty, so neither bad part number was stored under
    // any number.
    EXPECT_TRUE(vParts.empty()) << "no malformed part number is taken as part 1";

    // The right digest is taken, so the check is not a blanket refusal.
    RawReply tGood =
        SendRaw(nPort, "PUT", "/vesk-pjt/P/md5.7z", "/vesk-pjt/P/md5.7z", {strLength}, strBody, Md5Base64(strBody));
    EXPECT_EQ(tGood.nStatus, 200) << tGood.strText;
    EXPECT_TRUE(m_tEnv.StoredObject("vesk-pjt", "P/md5.7z") == strBody);
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(OssdServiceTest, FailedPutObjectLeavesNoTemporaryFile)
{
    ASSERT_TRUE(m_tEnv.Start());
    int nPort = m_tEnv.Ossd().Port();
    const std::string strBody(5000, 'x');
    // The first PUT stores "P/file" as an object, so the second fails while storing.
    ASSERT_EQ(SendRaw(nPort, "PUT", "/vesk-pjt/P/file", "/vesk-pjt/P/file", {"Content-Length: 5000"}, strBody).nStatus,
              200);
    // "P/file" is an object, so "P/file/inner" cannot be stored beneath it.
    RawReply tReply =
        SendRaw(nPort, "PUT", "/vesk-pjt/P/file/inner", "/vesk-pjt/P/file/inner", {"Content-Length: 5000"}, strBody);
    // The failure is a 500 with InternalError rather than a 400, and the checks expect its
    // temporary file to be removed all the same.
    EXPECT_EQ(tReply.nStatus, 500) << tReply.strText;
    EXPECT_EQ(tReply.strCode, "InternalError");
    EXPECT_EQ(TempFiles(), 0);
}

// Posts the body to the registration path with no signature and returns the HTTP status, or 0 when
// curl fails. The write callback claims every byte, since returning less than n*m would make curl
// abort the transfer.
long PostRegistration(int nPort, const std::string &strBody)
{
    CURL *pCurl = curl_easy_init();
    std::string strUrl = "http://127.0.0.1:" + std::to_string(nPort) + "/vesk/USER_CreateUpLoadPrj";
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(
        pCurl, CURLOPT_WRITEFUNCTION, +[](char *, size_t n, size_t m, void *) { return n * m; });
    long nStatus = 0;
    if (curl_easy_perform(pCurl) == CURLE_OK)
        curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    curl_easy_cleanup(pCurl);
    return nStatus;
}

TEST_F(OssdServiceTest, RegistrationBodiesAndTheirLogAreCapped)
{
    // "--reg-max 80" sets the limit this test checks.
    ASSERT_TRUE(m_tEnv.Start({"--reg-max", "80"}));
    int nPort = m_tEnv.Ossd().Port();
    std::string strLog = m_tEnv.Dir().Sub("root/.ossd/registrations.jsonl");
    // A body with a guid of one mebibyte is refused with 413, and the log must stay empty.
    EXPECT_EQ(PostRegistration(nPort, "{\"guid\":\"" + std::string(1 << 20, 'g') + "\"}"), 413);
    EXPECT_EQ(ReadTextFile(strLog), "");
    EXPECT_EQ(PostRegistration(nPort, "{\"guid\":\"G1\",\"name\":\"first\"}"), 200);
    EXPECT_EQ(PostRegistration(nPort, "{\"guid\":\"G2\",\"name\":\"second\"}"), 200);
    // Third entry is refused with 400 once the log is full, and the log keeps only the first two
    // lines, each ending in a newline.
    EXPECT_EQ(PostRegistration(nPort, "{\"guid\":\"G3\",\"name\":\"third\"}"), 400) << "the log is full";
    EXPECT_EQ(ReadTextFile(strLog), "{\"guid\":\"G1\",\"name\":\"first\"}\n{\"guid\":\"G2\",\"name\":\"second\"}\n");
}

TEST_F(OssdServiceTest, SlowClientsDoNotStarveOthers)
{
    ASSERT_TRUE(m_tEnv.Start());
    // Both rounds run against one server, so the 100 slow connections come while the previous
    // round's sockets have just been closed.
    int nPort = m_tEnv.Ossd().Port();
    // Clients that each send one byte of a request header every three seconds:
    // every byte arrives within any sensible read time-out. Eight of them, then
    // more than a fixed pool of workers would hold.
    for (int nSlow : {8, 100}) {
        SCOPED_TRACE(nSlow);
        std::vector<int> vSlow;
        // Every slow client sends "G" at once, so the server has already started reading a request
        // on each connection.
        for (int i = 0; i < nSlow; ++i) {
            int nFd = Connect(nPort);
            ASSERT_GE(nFd, 0);
            ASSERT_EQ(write(nFd, "G", 1), 1);
            vSlow.push_back(nFd);
        }
        std::atomic<bool> bStop{false};
        // Sends the rest of the request line one byte at a time to all slow sockets, with 30 ticks
        // of 100 ms between bytes. bStop is checked on each tick, so the thread ends within a tick
        // once the check is done.
        std::thread tDrip([&] {
            const char *pszRest = "ET /vesk-pjt/slow HTTP/1.1\r\n";
            for (size_t i = 0; !bStop && pszRest[i] != '\0'; ++i) {
                for (int nTick = 0; nTick < 30 && !bStop; ++nTick)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                for (int nFd : vSlow)
                    (void)!write(nFd, pszRest + i, 1);
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the slow ones are being served

        auto pOptions = Options();
        pOptions->tCtl.nSpeedTime = 5; // the default would wait 15 s before giving up
        // The missing key must come back as 404 within the shortened time while all slow clients
        // still hold connections.
        OssStatus tStatus = oss_head_object(*pOptions, "vesk-pjt", "P/none", nullptr, nullptr);
        EXPECT_EQ(tStatus.nCode, 404) << tStatus.strErrorCode << " " << tStatus.strErrorMsg;
        bStop = true;
        tDrip.join();
        for (int nFd : vSlow)
            close(nFd);
    }
}

} // namespace
