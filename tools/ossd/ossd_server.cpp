/*
 * Serves an object storage HTTP interface backed by OssdStore, with a separate unsigned JSON
 * registration endpoint. The constructor routes every GET (which also receives HEAD), PUT, POST
 * and DELETE to one handler per method. Each handler runs Authorise (request id, slow fault,
 * signature), then CheckTarget, then one operation on the store. Fault injection from the shared
 * FaultSet fires at fixed points inside those operations. Listen must run first: it prepares the
 * store, binds, widens the backlog, announces the port and then blocks until Stop. Connections run
 * on a GrowingPool.
 */
#include "ossd_server.h"

#include "ossd_body.h"
#include "ossd_checksum.h"
#include "ossd_signature.h"
#include "ossd_xml.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <json/json.h>
#include <list>
#include <mutex>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// OnPost matches this path before any signature check, so registrations are accepted unsigned and
// answered in JSON rather than the XML error format.
const char kRegisterPath[] = "/vesk/USER_CreateUpLoadPrj";
// UploadPart enforces the range 1 to 10000, but only after the part body has been read.
constexpr int kMaxPartNumber = 10000;
// 16 << 20 is 16 MiB, the most a signed POST body may be when ReadSmallBody reads it whole into
// memory.
constexpr size_t kMaxXmlBody = 16 << 20;      // a completion list of 10 000 parts is under 1 MB
// 64 << 10 is 65536 bytes; a larger registration gets a 413 and the connection is closed.
constexpr size_t kMaxRegistration = 64 << 10; // a project registration is a few hundred bytes
// Idle keep-alive connections and slow senders each hold a worker for as long
// as they last: workers are added while every one is busy, so a few stalled
// clients cannot shut everyone else out.
constexpr size_t kMaxWorkers = 256;
// Used as both the read and the write timeout, in seconds, so a sender stalled mid-request frees
// its worker after about five seconds.
constexpr int kReadTimeoutSec = 5;

// Each worker thread seeds its own generator once, so no lock is shared between threads. The id is
// 8 plus 16 upper-case hex digits, 24 characters, which fits the 32-byte buffer with its
// terminator.
std::string NewRequestId()
{
    static thread_local std::mt19937_64 s_rng(std::random_device{}());
    char szId[32];
    snprintf(szId, sizeof(szId), "%08X%016llX", static_cast<unsigned>(s_rng()),
             static_cast<unsigned long long>(s_rng()));
    return szId;
}

// Names are lower-cased before the prefix test, so "X-OSS-Meta-Color" is kept as
// "x-oss-meta-color". If two headers lower-case to the same name, only one value survives.
std::map<std::string, std::string> UserMeta(const httplib::Request &req)
{
    std::map<std::string, std::string> mapMeta;
    for (const auto &[strName, strValue] : req.headers) {
        std::string strLower = strName;
        for (char &c : strLower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        // On a name shorter than 11 characters, compare covers the whole name and returns
        // non-zero, so short headers are skipped safely.
        if (strLower.compare(0, 11, "x-oss-meta-") == 0)
            mapMeta[strLower] = strValue;
    }
    return mapMeta;
}

// Decimal digits only ("1abc" and "1e3" are not numbers); -1 when malformed.
int ParamInt(const httplib::Request &req, const char *pszName, int nDefault)
{
    if (!req.has_param(pszName) || req.get_param_value(pszName).empty())
        return nDefault;
    std::string strValue = req.get_param_value(pszName);
    // At most 9 digits keeps stoi inside int range (999999999 < 2147483647). For example "0012"
    // gives 12, while "-1" and "1e3" give -1.
    if (strValue.size() > 9 || strValue.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(strValue);
}

// The service's bucket naming rule: 3 to 63 lower-case letters, digits and
// hyphens, beginning and ending with a letter or a digit.
bool ValidBucketName(const std::string &strBucket)
{
    // For example "logs-2" passes; "ab" is too short, "-abc" starts with a hyphen and "Abc" fails
    // on the upper-case letter.
    if (strBucket.size() < 3 || strBucket.size() > 63 || strBucket.front() == '-' || strBucket.back() == '-')
        return false;
    return strBucket.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
}

// Owns one descriptor and closes it when destroyed. Copying is deleted so that only one owner
// closes it; GetObject shares it through shared_ptr instead.
struct FdCloser {
    explicit FdCloser(int nOpened) : nFd(nOpened) {}
    ~FdCloser() { close(nFd); }
    FdCloser(const FdCloser &) = delete;
    FdCloser &operator=(const FdCloser &) = delete;
    int nFd;
};

// Replaces the library's fixed pool. A thread is started whenever queued jobs outnumber idle
// workers, up to m_nMax. Threads are never retired before shutdown, and jobs beyond the cap simply
// wait in the list.
class GrowingPool : public httplib::TaskQueue
{
public:
    explicit GrowingPool(size_t nMax) : m_nMax(nMax) {}

    void enqueue(std::function<void()> fn) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lstJobs.push_back(std::move(fn));
        // For example, with 2 idle workers and 2 jobs already queued, the third job makes 3 > 2
        // and starts a thread. Otherwise a waiting worker is woken to take it.
        if (m_lstJobs.size() > m_nIdle && m_vThreads.size() < m_nMax)
            m_vThreads.emplace_back([this] { Work(); });
        else
            m_cv.notify_one();
    }

    // The flag is set under the lock so no worker can miss it between its predicate check and its
    // wait. Each thread is then joined.
    void shutdown() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bShutdown = true;
        }
        m_cv.notify_all();
        for (std::thread &tThread : m_vThreads)
            tThread.join();
    }

private:
    void Work()
    {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // m_nIdle counts only threads inside the wait, which is what enqueue compares
                // against to decide whether a new thread is needed.
                ++m_nIdle;
                m_cv.wait(lock, [this] { return !m_lstJobs.empty() || m_bShutdown; });
                --m_nIdle;
                // After shutdown a worker keeps taking jobs until the list is empty, so queued
                // work still runs before the thread returns.
                if (m_lstJobs.empty())
                    return; // shut down
                fn = std::move(m_lstJobs.front());
                m_lstJobs.pop_front();
            }
            // The job runs outside the lock so that enqueue and the other workers are not blocked
            // for the life of a connection.
            fn();
        }
    }

    size_t m_nMax;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::list<std::function<void()>> m_lstJobs;
    std::vector<std::thread> m_vThreads;
    size_t m_nIdle = 0;
    bool m_bShutdown = false;
};

// User metadata keys were lower-cased by UserMeta when stored, and are sent back under those
// names.
void SetObjectHeaders(httplib::Response &res, const ObjectMeta &tMeta)
{
    res.set_header("ETag", tMeta.strETag);
    res.set_header("x-oss-hash-crc64ecma", tMeta.strCrc64);
    res.set_header("x-oss-object-type", tMeta.strType);
    res.set_header("Last-Modified", tMeta.strLastModified);
    for (const auto &[strName, strValue] : tMeta.mapUserMeta)
        res.set_header(strName, strValue);
}

} // namespace

// svr_sock_ is the server's bound socket. This must run after binding and before
// listen_after_bind. A failure leaves the library's queue in place.
bool ListeningServer::WidenBacklog()
{
    return ::listen(svr_sock_, SOMAXCONN) == 0; // a second listen() only resizes the queue
}

// The registration path is tested first, whatever the method. Otherwise the query parameters
// decide; for example, PUT with uploadId is "UploadPart" and POST with uploads is
// "InitiateMultipartUpload". An unknown method is returned as it is.
std::string OssdOperationName(const httplib::Request &req)
{
    if (req.path == kRegisterPath)
        return "Register";
    if (req.method == "HEAD")
        return "HeadObject";
    if (req.method == "GET")
        return req.has_param("uploads")    ? "ListMultipartUploads"
               : req.has_param("uploadId") ? "ListParts"
                                           : "GetObject";
    if (req.method == "PUT")
        return req.has_param("uploadId") ? "UploadPart" : "PutObject";
    if (req.method == "DELETE")
        return "DeleteObject";
    if (req.method == "POST")
        return req.has_param("uploads")    ? "InitiateMultipartUpload"
               : req.has_param("uploadId") ? "CompleteMultipartUpload"
                                           : "Post";
    return req.method;
}

// Only a reference to the options is kept, so they must outlive the server; the FaultSet inside
// them is used by every request.
OssdServer::OssdServer(OssdOptions &tOptions) : m_tOptions(tOptions), m_tStore(tOptions.strRoot)
{
    m_tServer.new_task_queue = [] { return new GrowingPool(kMaxWorkers); };
    m_tServer.set_read_timeout(kReadTimeoutSec, 0);
    m_tServer.set_write_timeout(kReadTimeoutSec, 0);
    // FireAny gives -1 when no slow-complete fault is set, and that is clamped to no delay. A
    // "once" slow-complete fault is used up here, at start-up.
    m_tStore.SetAssemblyDelay(std::max(0, tOptions.tFaults.FireAny("slow-complete")));
    m_tServer.set_tcp_nodelay(true); // headers and body go out as two writes
    m_tServer.set_keep_alive_max_count(1000000);
    m_tServer.set_keep_alive_timeout(10);
    // The shift is done on size_t because 8 << 30 in int would overflow; the limit is 8589934592
    // bytes.
    m_tServer.set_payload_max_length(static_cast<size_t>(8) << 30);
    // The ".*" patterns catch every path. HEAD requests also reach OnGet, which is why it tests
    // req.method.
    m_tServer.Get(".*", [this](const httplib::Request &req, httplib::Response &res) { OnGet(req, res); });
    m_tServer.Put(".*", [this](const httplib::Request &req, httplib::Response &res,
                               const httplib::ContentReader &reader) { OnPut(req, res, reader); });
    m_tServer.Post(".*", [this](const httplib::Request &req, httplib::Response &res,
                                const httplib::ContentReader &reader) { OnPost(req, res, reader); });
    m_tServer.Delete(".*", [this](const httplib::Request &req, httplib::Response &res) { OnDelete(req, res); });
    // Runs once for each answered request, including refused ones, and flushes so the log keeps
    // pace with the traffic.
    m_tServer.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        fprintf(stderr, "vesk-ossd: %s %s %d %s\n", req.method.c_str(), req.target.c_str(), res.status,
                OssdOperationName(req).c_str());
        fflush(stderr);
    });
}

bool OssdServer::Listen()
{
    // The store is prepared with the configured buckets before any socket is bound, so a bad root
    // fails fast.
    if (!m_tStore.Init(m_tOptions.vBuckets)) {
        fprintf(stderr, "vesk-ossd: cannot prepare %s\n", m_tOptions.strRoot.c_str());
        return false;
    }
    int nPort = m_tOptions.nPort;
    // Port 0 asks for a free port, and the chosen number is returned. Any non-positive result
    // counts as failure.
    if (nPort == 0)
        nPort = m_tServer.bind_to_any_port(m_tOptions.strAddr);
    else if (!m_tServer.bind_to_port(m_tOptions.strAddr, nPort))
        nPort = -1;
    if (nPort <= 0) {
        // The configured port is printed, which is 0 when any free port was requested.
        fprintf(stderr, "vesk-ossd: cannot listen on %s:%d\n", m_tOptions.strAddr.c_str(), m_tOptions.nPort);
        return false;
    }
    if (!m_tServer.WidenBacklog())
        fprintf(stderr, "vesk-ossd: keeps the library's short connection queue\n");
    fprintf(stderr, "vesk-ossd: listening on %s:%d, root %s\n", m_tOptions.strAddr.c_str(), nPort,
            m_tOptions.strRoot.c_str());
    // Goes to standard output and is flushed at once, so a process reading the pipe learns the
    // port before serving begins.
    printf("vesk-ossd: port %d\n", nPort);
    fflush(stdout);
    // The socket is already bound at this point, so a client that reads the file can connect and
    // will be queued until listen_after_bind accepts.
    if (!m_tOptions.strPortFile.empty() && !WritePortFile(m_tOptions.strPortFile, nPort)) {
        fprintf(stderr, "vesk-ossd: cannot write %s\n", m_tOptions.strPortFile.c_str());
        return false;
    }
    // Blocks serving requests until Stop is called.
    return m_tServer.listen_after_bind();
}

void OssdServer::Stop()
{
    m_tServer.stop();
}

// Written under another name and renamed, so a reader never sees half a number.
bool OssdServer::WritePortFile(const std::string &strPath, int nPort)
{
    // A failed flush returns false and leaves the temporary file behind. rename replaces the
    // target in one step within the same filesystem.
    std::string strTemp = strPath + ".tmp";
    {
        std::ofstream out(strTemp, std::ios::trunc);
        out << nPort << "\n";
        if (!out.flush())
            return false;
    }
    return rename(strTemp.c_str(), strPath.c_str()) == 0;
}

// For example "/bkt/a/b.txt" gives bucket "bkt" and key "a/b.txt". "/bkt" and "/bkt/" both give an
// empty key, so they count as bucket-level. "/" gives an empty bucket, which CheckTarget then
// refuses.
OssdServer::Target OssdServer::SplitPath(const std::string &strPath)
{
    Target tTarget;
    std::string strRest = strPath.size() > 1 ? strPath.substr(1) : "";
    size_t nSlash = strRest.find('/');
    tTarget.strBucket = strRest.substr(0, nSlash);
    if (nSlash != std::string::npos)
        tTarget.strKey = strRest.substr(nSlash + 1);
    return tTarget;
}

void OssdServer::ReplyError(const httplib::Request &req, httplib::Response &res, int nStatus,
                            const std::string &strCode, const std::string &strMessage,
                            const std::vector<std::pair<std::string, std::string>> &vExtra)
{
    res.status = nStatus;
    // The request id is the one Authorise set. A HEAD answer carries only the status and headers,
    // never an XML body.
    std::string strId = res.get_header_value("x-oss-request-id");
    if (req.method != "HEAD")
        res.set_content(ErrorXml(strCode, strMessage, strId, vExtra), "application/xml");
    fprintf(stderr, "vesk-ossd: refused %s %s: %d %s\n", req.method.c_str(), req.target.c_str(), nStatus,
            strCode.c_str());
}

bool OssdServer::Authorise(const httplib::Request &req, httplib::Response &res)
{
    // The id is set before any check, so refused replies carry it too.
    res.set_header("x-oss-request-id", NewRequestId());
    // The slow fault delays every signed request before its signature is checked.
    if (int nSlow = m_tOptions.tFaults.SlowMs(); nSlow > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(nSlow));
    SignatureCheck tCheck = VerifySignature(req, m_tOptions.mapKeys, time(nullptr), m_tOptions.nMaxSkew);
    if (tCheck.Ok())
        return true;
    std::vector<std::pair<std::string, std::string>> vExtra;
    // StringToSign is echoed only when the verifier computed one, so a client can compare it
    // against its own signing input.
    if (!tCheck.strStringToSign.empty()) {
        vExtra.emplace_back("StringToSign", tCheck.strStringToSign);
        vExtra.emplace_back("SignatureProvided", req.get_header_value("Authorization"));
    }
    ReplyError(req, res, tCheck.nStatus, tCheck.strCode, tCheck.strMessage, vExtra);
    return false;
}

// The checks run in order (name, then existence, then key), so the first failing rule picks the
// error. bNeedKey is false only for bucket-level GET.
bool OssdServer::CheckTarget(const httplib::Request &req, httplib::Response &res, const Target &tTarget, bool bNeedKey)
{
    if (!ValidBucketName(tTarget.strBucket)) {
        ReplyError(req, res, 400, "InvalidBucketName", "The specified bucket is not valid.");
        return false;
    }
    if (!m_tStore.BucketExists(tTarget.strBucket)) {
        ReplyError(req, res, 404, "NoSuchBucket", "The specified bucket does not exist.");
        return false;
    }
    if (bNeedKey && !OssdStore::ValidKey(tTarget.strKey)) {
        ReplyError(req, res, 400, "InvalidObjectName", "The specified object is not valid.");
        return false;
    }
    return true;
}

void OssdServer::OnGet(const httplib::Request &req, httplib::Response &res)
{
    if (!Authorise(req, res))
        return;
    // Both HEAD faults fire before the path is examined, so they apply even to missing keys. A
    // stall of 0 or -1 does nothing, and fail-head needs a positive status.
    if (int nMs = req.method == "HEAD" ? m_tOptions.tFaults.FireAny("stall-head") : -1; nMs > 0) {
        fprintf(stderr, "vesk-ossd: fault: HEAD stalls %d ms\n", nMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
    }
    if (int nStatus = req.method == "HEAD" ? m_tOptions.tFaults.FireAny("fail-head") : -1; nStatus > 0) {
        ReplyError(req, res, nStatus, "InternalError", "Injected failure of this HEAD.");
        return;
    }
    Target tTarget = SplitPath(req.path);
    bool bBucketLevel = tTarget.strKey.empty();
    if (!CheckTarget(req, res, tTarget, !bBucketLevel))
        return;
    // On a bucket only the uploads listing is served. On a key, GET with uploadId lists parts,
    // while HEAD always falls through to GetObject.
    if (bBucketLevel && req.has_param("uploads"))
        ListUploads(req, res, tTarget);
    else if (bBucketLevel)
        ReplyError(req, res, 400, "NotImplemented", "Only multipart upload listings are served on a bucket.");
    else if (req.has_param("uploadId") && req.method == "GET")
        ListParts(req, res, tTarget);
    else
        GetObject(req, res, tTarget);
}

void OssdServer::GetObject(const httplib::Request &req, httplib::Response &res, const Target &tTarget)
{
    // The body is read from the file opened with the metadata: an object
    // replaced meanwhile does not mix into this answer.
    ObjectMeta tMeta;
    int nFd = -1;
    // OpenObject signals success with an empty error string. On failure nFd stays -1 and nothing
    // needs closing.
    if (!m_tStore.OpenObject(tTarget.strBucket, tTarget.strKey, tMeta, nFd).empty()) {
        ReplyError(req, res, 404, "NoSuchKey", "The specified key does not exist.");
        return;
    }
    // The provider lambda holds the shared owner, so the descriptor stays open while the library
    // streams ranges and closes once the provider is released.
    auto pFile = std::make_shared<FdCloser>(nFd);
    SetObjectHeaders(res, tMeta);
    res.set_content_provider(static_cast<size_t>(tMeta.nSize), "application/octet-stream",
                             [pFile](size_t nOffset, size_t nLength, httplib::DataSink &sink) {
                                 return SendFileRange(pFile->nFd, nOffset, nLength, sink);
                             });
}

void OssdServer::ListParts(const httplib::Request &req, httplib::Response &res, const Target &tTarget)
{
    UploadRecord tUpload;
    // The key must match the upload's own key, so the same id under another key gives
    // NoSuchUpload.
    if (!m_tStore.GetUpload(req.get_param_value("uploadId"), tTarget.strKey, tUpload).empty()) {
        ReplyError(req, res, 404, "NoSuchUpload", "The specified upload does not exist.");
        return;
    }
    // A malformed value comes back as -1 and is refused. The page is further capped by nListPage;
    // for example nListPage 2 and max-parts 1000 list 2 parts.
    int nMax = ParamInt(req, "max-parts", 1000), nMarker = ParamInt(req, "part-number-marker", 0);
    if (nMax <= 0 || nMax > 1000 || nMarker < 0) {
        ReplyError(req, res, 400, "InvalidArgument", "max-parts or part-number-marker out of range.");
        return;
    }
    res.set_content(ListPartsXml(tUpload, nMarker, std::min(nMax, m_tOptions.nListPage)), "application/xml");
}

void OssdServer::ListUploads(const httplib::Request &req, httplib::Response &res, const Target &tTarget)
{
    int nMax = ParamInt(req, "max-uploads", 1000);
    if (nMax <= 0 || nMax > 1000) {
        ReplyError(req, res, 400, "InvalidArgument", "max-uploads out of range.");
        return;
    }
    std::string strPrefix = req.get_param_value("prefix");
    std::string strKeyMarker = req.get_param_value("key-marker"), strIdMarker = req.get_param_value("upload-id-marker");
    std::vector<UploadRecord> vAll = m_tStore.ListUploads(tTarget.strBucket, strPrefix), vAfter;
    for (const UploadRecord &tUpload : vAll) {
        // With key-marker "b": any key after "b" is kept. Key "b" itself is kept only when
        // upload-id-marker is given and the upload id sorts after it, so an empty id marker skips
        // every upload of "b".
        bool bAfter = strKeyMarker.empty() || tUpload.strKey > strKeyMarker ||
                      (tUpload.strKey == strKeyMarker && !strIdMarker.empty() && tUpload.strUploadId > strIdMarker);
        if (bAfter)
            vAfter.push_back(tUpload);
    }
    // All remaining uploads are passed on; ListUploadsXml receives the page size and does the
    // truncation.
    res.set_content(ListUploadsXml(tTarget.strBucket, strPrefix, vAfter, std::min(nMax, m_tOptions.nListPage)),
                    "application/xml");
}

void OssdServer::OnPut(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    if (!Authorise(req, res)) {
        // The body is drained so the next request on this keep-alive connection starts at the
        // right byte.
        DrainBody(reader);
        return;
    }
    Target tTarget = SplitPath(req.path);
    if (!CheckTarget(req, res, tTarget, true)) {
        DrainBody(reader);
        return;
    }
    // Without a readable length the body cannot be told from the next request.
    std::string strLength = req.get_header_value("Content-Length");
    bool bChunked = req.get_header_value("Transfer-Encoding") == "chunked";
    // A chunked body carries its own framing and skips this check. Otherwise the unreadable body
    // cannot be skipped, so the connection is closed instead of being drained.
    if (!bChunked && (strLength.empty() || strLength.find_first_not_of("0123456789") != std::string::npos)) {
        res.set_header("Connection", "close");
        if (strLength.empty())
            ReplyError(req, res, 411, "MissingContentLength", "You must provide the Content-Length HTTP header.");
        else
            ReplyError(req, res, 400, "InvalidArgument", "The Content-Length header is not a number.");
        return;
    }
    if (req.has_param("uploadId"))
        UploadPart(req, res, tTarget, reader);
    else
        PutObject(req, res, tTarget, reader);
}

void OssdServer::PutObject(const httplib::Request &req, httplib::Response &res, const Target &tTarget,
                           const httplib::ContentReader &reader)
{
    // The body is streamed to a temporary file in the store while its MD5, CRC-64 and size are
    // computed. Release hands that file to the store.
    IncomingBody tBody(m_tStore.NewTempPath());
    if (!tBody.Receive(reader, nullptr)) {
        ReplyError(req, res, 400, "IncompleteBody", "The request body could not be read.");
        return;
    }
    // Content-MD5 is compared as the base64 digest. The ETag is the hex digest in quotes, and the
    // CRC is kept as a decimal string.
    if (req.has_header("Content-MD5") && req.get_header_value("Content-MD5") != tBody.Md5Base64()) {
        ReplyError(req, res, 400, "InvalidDigest", "The Content-MD5 you specified was invalid.");
        return;
    }
    ObjectMeta tMeta;
    tMeta.strETag = "\"" + tBody.Md5Hex() + "\"";
    tMeta.strType = "Normal";
    tMeta.nSize = tBody.Size();
    tMeta.strCrc64 = std::to_string(tBody.Crc64());
    tMeta.mapUserMeta = UserMeta(req);
    if (!m_tStore.PutObject(tTarget.strBucket, tTarget.strKey, tBody.Release(), tMeta).empty()) {
        ReplyError(req, res, 500, "InternalError", "The object could not be stored.");
        return;
    }
    res.set_header("ETag", tMeta.strETag);
}

void OssdServer::UploadPart(const httplib::Request &req, httplib::Response &res, const Target &tTarget,
                            const httplib::ContentReader &reader)
{
    int nPart = ParamInt(req, "partNumber", -1);
    std::string strUploadId = req.get_param_value("uploadId");
    UploadRecord tUpload;
    // The faults fire only on a known upload, so requests for unknown uploads do not use up "once"
    // faults.
    bool bKnown = m_tStore.GetUpload(strUploadId, tTarget.strKey, tUpload).empty();
    if (bKnown && m_tOptions.tFaults.Fire("lose-upload", nPart)) {
        fprintf(stderr, "vesk-ossd: fault: upload %s lost at part %d\n", strUploadId.c_str(), nPart);
        m_tStore.LoseUpload(strUploadId);
        bKnown = false;
    }
    // The body is read before any validation, so even a refused part leaves the connection in
    // step.
    IncomingBody tBody(m_tStore.NewTempPath());
    bool bDrop = bKnown && m_tOptions.tFaults.Fire("drop-part", nPart);
    // For a drop-part fault the request is handed to Receive, and its failure is logged as the
    // injected drop.
    if (!tBody.Receive(reader, bDrop ? &req : nullptr)) {
        if (bDrop)
            fprintf(stderr, "vesk-ossd: fault: connection dropped in part %d\n", nPart);
        ReplyError(req, res, 400, "IncompleteBody", "The part body could not be read.");
        return;
    }
    // A missing or malformed partNumber arrives here as -1 and fails the range test.
    if (nPart < 1 || nPart > kMaxPartNumber) {
        ReplyError(req, res, 400, "InvalidArgument", "Part number must be an integer between 1 and 10000.");
    } else if (!bKnown) {
        ReplyError(req, res, 404, "NoSuchUpload", "The specified upload does not exist.");
    } else if (req.has_header("Content-MD5") && req.get_header_value("Content-MD5") != tBody.Md5Base64()) {
        ReplyError(req, res, 400, "InvalidDigest", "The Content-MD5 you specified was invalid.");
    } else if (m_tOptions.tFaults.Fire("fail-part", nPart)) {
        ReplyError(req, res, 500, "InternalError", "Injected failure of this part.");
    } else {
        PartRecord tPart;
        tPart.nNumber = nPart;
        tPart.strETag = "\"" + tBody.Md5Hex() + "\"";
        tPart.nSize = tBody.Size();
        tPart.nCrc64 = tBody.Crc64();
        // The upload can disappear between GetUpload and PutPart, so a store error is reported as
        // NoSuchUpload.
        if (!m_tStore.PutPart(strUploadId, tTarget.strKey, tPart, tBody.Release()).empty())
            ReplyError(req, res, 404, "NoSuchUpload", "The specified upload does not exist.");
        else
            res.set_header("ETag", tPart.strETag);
    }
}

void OssdServer::OnPost(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    std::string strBody;
    if (req.path == kRegisterPath) {
        if (!ReadSmallBody(reader, strBody, kMaxRegistration)) {
            // 413 with a closed connection, because the oversize body was not read to its end.
            res.status = 413;
            res.set_header("Connection", "close");
            res.set_content("{\"code\":1,\"message\":\"registration too large\"}", "application/json");
            return;
        }
        Register(req, res, strBody);
        return;
    }
    // The body is read before Authorise so the connection stays usable. An oversize body is
    // reported only after the signature and target checks pass.
    bool bRead = ReadSmallBody(reader, strBody, kMaxXmlBody);
    if (!Authorise(req, res))
        return;
    Target tTarget = SplitPath(req.path);
    if (!CheckTarget(req, res, tTarget, true))
        return;
    if (!bRead)
        ReplyError(req, res, 400, "InvalidArgument", "The request body is too large.");
    else if (req.has_param("uploads"))
        InitUpload(req, res, tTarget);
    else if (req.has_param("uploadId"))
        CompleteUpload(req, res, tTarget, strBody);
    else
        ReplyError(req, res, 400, "NotImplemented", "This POST is not served.");
}

void OssdServer::OnDelete(const httplib::Request &req, httplib::Response &res)
{
    if (!Authorise(req, res))
        return;
    Target tTarget = SplitPath(req.path);
    if (!CheckTarget(req, res, tTarget, true))
        return;
    // 204 with no body on success; any store error is answered as 500.
    if (!m_tStore.DeleteObject(tTarget.strBucket, tTarget.strKey).empty())
        ReplyError(req, res, 500, "InternalError", "The object could not be deleted.");
    else
        res.status = 204;
}

void OssdServer::InitUpload(const httplib::Request &req, httplib::Response &res, const Target &tTarget)
{
    // The metadata given at initiation is kept with the upload, for CompleteUpload to reuse.
    std::string strId = m_tStore.InitUpload(tTarget.strBucket, tTarget.strKey, UserMeta(req));
    res.set_content(InitiateXml(tTarget.strBucket, tTarget.strKey, strId), "application/xml");
}

void OssdServer::CompleteUpload(const httplib::Request &req, httplib::Response &res, const Target &tTarget,
                                const std::string &strBody)
{
    std::vector<std::pair<int, std::string>> vParts;
    if (!ParseCompleteXml(strBody, vParts)) {
        ReplyError(req, res, 400, "MalformedXML", "The XML you provided was not well-formed.");
        return;
    }
    std::string strUploadId = req.get_param_value("uploadId");
    UploadRecord tUpload;
    std::map<std::string, std::string> mapMeta;
    // The upload's stored metadata is used unless the header says "yes" or nothing was stored. If
    // the upload is unknown, mapMeta stays empty and Complete reports the error.
    if (m_tStore.GetUpload(strUploadId, tTarget.strKey, tUpload).empty())
        mapMeta = tUpload.mapUserMeta;
    if (req.get_header_value("x-oss-replace-object-meta") == "yes" || mapMeta.empty())
        mapMeta = UserMeta(req);
    ObjectMeta tMeta;
    OssdError strError = m_tStore.Complete(strUploadId, tTarget.strKey, vParts, mapMeta, tMeta);
    // The fault flips the lowest bit of the decimal CRC, for example 12345 becomes 12344. The
    // wrong value is both stored and returned.
    if (strError.empty() && m_tOptions.tFaults.FireAny("corrupt-complete") >= 0) {
        fprintf(stderr, "vesk-ossd: fault: %s stored with a wrong checksum\n", tTarget.strKey.c_str());
        tMeta.strCrc64 = std::to_string(strtoull(tMeta.strCrc64.c_str(), nullptr, 10) ^ 1);
        m_tStore.SetChecksum(tTarget.strBucket, tTarget.strKey, tMeta.strCrc64);
    }
    if (strError.empty()) {
        res.set_header("ETag", tMeta.strETag);
        res.set_header("x-oss-hash-crc64ecma", tMeta.strCrc64);
        res.set_content(CompleteXml(tTarget.strBucket, tTarget.strKey, tMeta.strETag), "application/xml");
    } else if (strError == "NoSuchUpload") {
        ReplyError(req, res, 404, strError, "The specified upload does not exist.");
    } else if (strError == "InternalError") {
        ReplyError(req, res, 500, strError, "The object could not be built.");
    } else {
        ReplyError(req, res, 400, strError, "The part list does not match the uploaded parts.");
    }
}

// The JSON is re-serialised compactly so that each registration takes exactly one line of the
// file.
void OssdServer::Register(const httplib::Request &req, httplib::Response &res, const std::string &strBody)
{
    Json::Value tValue;
    Json::CharReaderBuilder tReader;
    std::string strErrors;
    std::unique_ptr<Json::CharReader> pReader(tReader.newCharReader());
    if (!pReader->parse(strBody.data(), strBody.data() + strBody.size(), &tValue, &strErrors)) {
        res.status = 400;
        res.set_content("{\"code\":1,\"message\":\"invalid json\"}", "application/json");
        return;
    }
    Json::StreamWriterBuilder tWriter;
    tWriter["indentation"] = "";
    tWriter["emitUTF8"] = true; // keep the operator's texts readable in the record
    std::string strLine = Json::writeString(tWriter, tValue) + "\n";
    {
        // The size check and the append share one lock, so concurrent registrations neither
        // interleave nor jointly pass the cap. A missing file counts as 0 bytes; for example,
        // 16777000 bytes plus a 300-byte line exceeds 16777216 and is refused.
        std::lock_guard<std::mutex> lock(m_mutexReg);
        struct stat tStat {
        };
        int64_t nHave = stat(m_tOptions.strRegFile.c_str(), &tStat) == 0 ? tStat.st_size : 0;
        if (nHave + static_cast<int64_t>(strLine.size()) > m_tOptions.nRegFileMax) {
            res.status = 400;
            res.set_content("{\"code\":1,\"message\":\"registration log full\"}", "application/json");
            fprintf(stderr, "vesk-ossd: refused registration: %s holds %lld bytes\n", m_tOptions.strRegFile.c_str(),
                    static_cast<long long>(nHave));
            return;
        }
        std::ofstream out(m_tOptions.strRegFile, std::ios::app);
        out << strLine;
    }
    (void)req;
    res.set_content("{\"code\":0,\"message\":\"ok\"}", "application/json");
}
