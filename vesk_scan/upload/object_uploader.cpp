/*
 * Uploads one local file to object storage as a multipart upload and downloads single objects into
 * local files. WriteFile checks the key and size, then reads the file once to get its whole-file
 * MD5, its CRC-64 and one MD5 per part. It then heads the key, and a matching CRC and size end the
 * call. Otherwise UploadParts builds one slot per part and either resumes an unfinished upload,
 * marking parts already listed with matching size and ETag, or starts a new one. RunWorkers hands
 * contiguous runs of slots to part threads, which read the shared request record (bucket, key,
 * upload id) and report back through m_nRunning and the condition variable. CompleteUpload
 * rebuilds the part list from the service, and a last head confirms the CRC, deleting an object
 * that does not match.
 */
#include "upload/object_uploader.h"

#include "app/debug_trace.h"
#include "app/registry.h"
#include "app/text_encoding.h"
#include "upload/file_crc64.h"
#include "upload/oss/aos_http_io.h"
#include "upload/oss/aos_util.h"
#include "upload/oss/oss_multipart.h"
#include "upload/oss/oss_object.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <lzma.h>
#include <memory>
#include <openssl/evp.h>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// Longest key ObjectKeyFromPath returns; a longer key is shortened to the size of Utf8Prefix's
// result for this limit.
constexpr size_t kMaxObjectKey = 255;
// Bounds ListAllParts's page loop, so a service that keeps answering with truncated pages cannot
// keep it running forever.
constexpr int kMaxListPages = 100; // 10 000 parts at most, 1000 a page

// Deleters for the unique_ptrs in LocalChecksums, so the file is closed and the digest context
// freed on every return, the early false ones included.
struct FileClose {
    void operator()(FILE *pFile) const { fclose(pFile); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *pCtx) const { EVP_MD_CTX_free(pCtx); }
};

// Every line goes to stdout and is flushed at once, so progress lines from several part threads
// show as they are written; the format attribute lets the compiler check the arguments.
void Print(const char *pszFormat, ...) __attribute__((format(printf, 1, 2)));
void Print(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    vprintf(pszFormat, args);
    va_end(args);
    fflush(stdout);
}

// Lower-case hex, two characters per byte, high nibble first: byte 0x3A gives "3a". SameEtag
// compares these without regard to case.
std::string HexText(const unsigned char *pBytes, size_t nLen)
{
    static const char kHex[] = "0123456789abcdef";
    std::string strOut;
    for (size_t i = 0; i < nLen; ++i) {
        strOut += kHex[pBytes[i] >> 4];
        strOut += kHex[pBytes[i] & 0x0F];
    }
    return strOut;
}

// Reads up to nWant bytes; fewer only at the end of the file.
size_t ReadFull(FILE *pFile, uint8_t *pBuf, size_t nWant)
{
    // fread may return fewer bytes than asked for, so the loop retries until the buffer is full or
    // fread returns 0, which happens at end of file and also on a read error; LocalChecksums tells
    // the two apart with ferror.
    size_t nHave = 0;
    while (nHave < nWant) {
        size_t n = fread(pBuf + nHave, 1, nWant - nHave, pFile);
        if (n == 0)
            break;
        nHave += n;
    }
    return nHave;
}

// The whole file's MD5 (Base64) and CRC-64 and each part's MD5 (the ETag the
// service gives that part) from one read: an archive of hundreds of megabytes
// is read once. False when the file cannot be read to its end.
bool LocalChecksums(const std::string &strPath, std::string &strMd5Base64, std::string &strCrc,
                    std::vector<std::string> &vPartMd5Hex)
{
    // Outputs are reset first so a false return leaves no values from an earlier call; strCrc
    // starts as the text of CRC 0.
    strMd5Base64.clear();
    strCrc = Crc64Text(0);
    vPartMd5Hex.clear();
    std::unique_ptr<FILE, FileClose> pFile(fopen(strPath.c_str(), "rb"));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> pCtx(EVP_MD_CTX_new());
    if (!pFile || !pCtx || EVP_DigestInit_ex(pCtx.get(), EVP_md5(), nullptr) != 1)
        return false;
    // The buffer is exactly one part long, so each ReadFull yields one part's bytes and the
    // per-part MD5s line up with part numbers: a 1,200,000-byte file with 524,288-byte parts gives
    // reads of 524,288, 524,288 and 151,424 bytes and three hex MD5s.
    std::vector<uint8_t> vBuf(static_cast<size_t>(OSS_PART_SIZE));
    uint64_t nCrc = 0;
    size_t nRead = 0;
    unsigned char szDigest[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    // Each chunk feeds three sums: the running whole-file MD5, the CRC-64 chained through nCrc,
    // and a separate one-shot MD5 of that part alone.
    while ((nRead = ReadFull(pFile.get(), vBuf.data(), vBuf.size())) > 0) {
        EVP_DigestUpdate(pCtx.get(), vBuf.data(), nRead);
        nCrc = lzma_crc64(vBuf.data(), nRead, nCrc);
        if (EVP_Digest(vBuf.data(), nRead, szDigest, &nLen, EVP_md5(), nullptr) != 1)
            return false;
        vPartMd5Hex.push_back(HexText(szDigest, nLen));
    }
    // ReadFull stops on both end of file and error, so ferror is what separates a complete read
    // from a failed one.
    if (ferror(pFile.get()) || EVP_DigestFinal_ex(pCtx.get(), szDigest, &nLen) != 1)
        return false;
    // The whole-file MD5 is Base64, the form CompleteUpload stores in x-oss-meta-md5; the CRC text
    // is what WriteFile compares with the service's x-oss-hash-crc64ecma.
    strMd5Base64 = aos_base64_encode(szDigest, nLen);
    strCrc = Crc64Text(nCrc);
    return true;
}

// A listed part's ETag is the quoted MD5 of its bytes; letter case may differ.
bool SameEtag(const std::string &strListed, const std::string &strMd5Hex)
{
    // Only one pair of surrounding quotes is removed, and the lengths must match before the
    // case-blind compare, so a mere prefix never counts as equal.
    std::string strBare = strListed;
    if (strBare.size() >= 2 && strBare.front() == '"' && strBare.back() == '"')
        strBare = strBare.substr(1, strBare.size() - 2);
    return strBare.size() == strMd5Hex.size() && strncasecmp(strBare.c_str(), strMd5Hex.c_str(), strBare.size()) == 0;
}

// The upload protocol takes 32-bit sizes: 2 GiB and more read as not positive.
int64_t LocalFileSize(const std::string &strPath)
{
    // A failed stat or anything but a regular file gives -1; WriteFile rejects every result of 0
    // or less, so empty files are refused too. A 3 GiB file also gives -1.
    struct stat tStat {
    };
    if (stat(strPath.c_str(), &tStat) != 0 || !S_ISREG(tStat.st_mode))
        return -1;
    return tStat.st_size > INT32_MAX ? -1 : static_cast<int64_t>(tStat.st_size);
}

std::string TableText(apr_table_t *pTable, const char *pszName)
{
    // A null table or missing header yields an empty string, so callers can parse or compare the
    // result without null checks.
    const char *pszValue = pTable != nullptr ? apr_table_get(pTable, pszName) : nullptr;
    return pszValue != nullptr ? pszValue : "";
}

// Side files of downloads into this path whose process is gone (killed in the
// middle of a download): "<name>.download-<pid>-<n>".
void RemoveStaleSideFiles(const std::string &strLocalPath)
{
    // The error_code forms of directory_iterator and remove let an unreadable folder or a failed
    // removal pass without throwing.
    std::error_code ec;
    std::filesystem::path tPath(strLocalPath);
    // A bare file name is looked for in the current directory.
    std::filesystem::path tFolder = tPath.has_parent_path() ? tPath.parent_path() : std::filesystem::path(".");
    std::string strPrefix = tPath.filename().string() + ".download-";
    for (const auto &tEntry : std::filesystem::directory_iterator(tFolder, ec)) {
        std::string strName = tEntry.path().filename().string();
        if (strName.compare(0, strPrefix.size(), strPrefix) != 0)
            continue;
        // strtol reads the digits right after the prefix and stops at the '-' before the counter:
        // "scan.db.download-4211-3" gives 4211.
        long nPid = strtol(strName.c_str() + strPrefix.size(), nullptr, 10);
        // A file is removed only when its pid is not this process and kill with signal 0 fails
        // with ESRCH (no such process); a live process, or EPERM, keeps the file.
        if (nPid > 0 && nPid != getpid() && kill(static_cast<pid_t>(nPid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove(tEntry.path(), ec);
    }
}

// Empty listing fields print as "NULL" instead of nothing.
const char *OrNull(const std::string &strText)
{
    return strText.empty() ? "NULL" : strText.c_str();
}

} // namespace

ObjectUploader::ObjectUploader(const std::string &strEndpoint, const std::string &strAccessKeyId,
                               const std::string &strAccessKeySecret, const std::string &strBucket)
    : m_strEndpoint(strEndpoint), m_strBucket(strBucket), m_strAccessKeyId(strAccessKeyId),
      m_strAccessKeySecret(strAccessKeySecret)
{
    // A nonzero result from aos_http_io_initialize leaves m_nInitialised 0 and no workers;
    // WriteFile, HeadObject and GetObjectToFile then fail at once, and the destructor skips
    // deinitialisation.
    m_nInitialised = aos_http_io_initialize("Unknown", 0) == 0 ? 1 : 0;
    if (!m_nInitialised)
        return;
    // One worker record per possible thread, made once and reused by every RunWorkers call; nIndex
    // is 1-based for log lines, and pOwner lets the static PartThread reach this uploader.
    m_pWorkers = std::make_unique<UploadWorker[]>(OSS_MAX_UPLOAD_THREADS);
    for (int i = 0; i < OSS_MAX_UPLOAD_THREADS; ++i) {
        m_pWorkers[i].nIndex = i + 1;
        m_pWorkers[i].pOwner = this;
    }
}

ObjectUploader::~ObjectUploader()
{
    // Any thread still joinable is told to stop and joined before m_pReqOptions is reset and the
    // HTTP layer is deinitialised, since part threads use both.
    if (m_pWorkers) {
        for (int i = 0; i < OSS_MAX_UPLOAD_THREADS; ++i)
            m_pWorkers[i].nStop = 1;
    }
    for (std::thread &hThread : m_hThreads) {
        if (hThread.joinable())
            hThread.join();
    }
    m_pReqOptions.reset();
    if (m_nInitialised)
        aos_http_io_deinitialize();
}

void ObjectUploader::SetProgressCallback(OssProgressCallback pfnCallback, void *pContext)
{
    // Read by UploadSlot on the part threads after each part is sent.
    m_pfnProgress = pfnCallback;
    m_pProgressContext = pContext;
}

std::string ObjectUploader::ObjectKeyFromPath(const std::string &strPath, const std::string &strMarker)
{
    // With marker "scan", "C:\data\scan\a\b.zip" becomes "a\b.zip" (the one character after the
    // marker is skipped), then "a/b.zip". A marker at the very end gives an empty key, which
    // WriteFile rejects; an empty or absent marker keeps the whole path.
    std::string strKey = strPath;
    size_t nPos = strMarker.empty() ? std::string::npos : strPath.find(strMarker);
    if (nPos != std::string::npos) {
        size_t nStart = nPos + strMarker.size() + 1;
        strKey = nStart < strPath.size() ? strPath.substr(nStart) : "";
    }
    if (strKey.size() > kMaxObjectKey)
        strKey.resize(Utf8Prefix(strKey, kMaxObjectKey).size());
    for (char &c : strKey) {
        if (c == '\\')
            c = '/';
    }
    return strKey;
}

std::unique_ptr<RequestOptions> ObjectUploader::CreateOptions() const
{
    // Every call takes the deployment's endpoint as it stands now; the keys are
    // the owner's, read from the registry file (none is built in).
    auto pOptions = std::make_unique<RequestOptions>();
    pOptions->tConfig.strEndpoint = ReadRegistryValue("oss_endpoint");
    pOptions->tConfig.strAccessKeyId = m_strAccessKeyId;
    pOptions->tConfig.strAccessKeySecret = m_strAccessKeySecret;
    pOptions->tConfig.nIsCname = 0;
    // Every request gets the same cancel flag and sent counter, so requests in flight on all part
    // threads see one flag and add to one count.
    pOptions->tCtl.pCancel = m_pCancel;
    pOptions->tCtl.pSent = m_pSent;
    // A limit of 1,000,000 B/s with 4 threads gives each request 250,000 B/s, and the low-speed
    // threshold is lowered to at most 125,000. The max with 1 keeps the divisor and the
    // per-request speed from being 0.
    if (m_nSendLimit > 0) {
        // Parts in flight share the limit.
        pOptions->tCtl.nMaxSendSpeed = std::max<int64_t>(1, m_nSendLimit / std::max(1, m_nThreadLimit));
        // A limited part must not look stalled to the low-speed guard.
        pOptions->tCtl.nSpeedLimit = std::min(pOptions->tCtl.nSpeedLimit, pOptions->tCtl.nMaxSendSpeed / 2);
    }
    return pOptions;
}

ObjectUploader::RemoteInfo ObjectUploader::HeadRemoteOnce(const std::string &strKey)
{
    RemoteInfo tInfo;
    std::unique_ptr<RequestOptions> pOptions = CreateOptions();
    apr_table_t *pHeaders = nullptr;
    OssStatus tStatus = oss_head_object(*pOptions, m_strBucket, strKey, nullptr, &pHeaders);
    // A 404, like any other answer below 500, leaves both flags false, which callers read as
    // absent; negative codes (no answer) and 5xx set bFailed.
    if (!tStatus.IsOk()) {
        // Only the service's own answer about the key says it is absent; a
        // failing service or link says nothing about it.
        tInfo.bFailed = tStatus.nCode < 0 || tStatus.nCode >= 500;
        if (tInfo.bFailed)
            Print("head object failed: %d %s %s\n", tStatus.nCode, tStatus.strErrorCode.c_str(),
                  tStatus.strErrorMsg.c_str());
        return tInfo;
    }
    tInfo.bOk = true;
    // Content-Length is parsed with -1 as the fallback, so a missing header gives the same size as
    // an absent object.
    tInfo.nSize = aos_atoi64(TableText(pHeaders, "Content-Length").c_str(), -1);
    tInfo.strMd5 = TableText(pHeaders, "x-oss-meta-md5");
    tInfo.strCrc = TableText(pHeaders, "x-oss-hash-crc64ecma");
    TableText(pHeaders, "x-oss-object-type"); // read, not used
    TableText(pHeaders, "x-oss-meta-imd5");
    return tInfo;
}

ObjectUploader::RemoteInfo ObjectUploader::HeadRemote(const std::string &strKey)
{
    RemoteInfo tInfo;
    // Only failed tries are repeated, up to OSS_HEAD_TRIES, waiting 500 ms and then 1000 ms; a
    // present-or-absent answer or cancellation ends the loop, and the last try's result is
    // returned.
    for (int nTry = 1; nTry <= OSS_HEAD_TRIES; ++nTry) {
        tInfo = HeadRemoteOnce(strKey);
        if (!tInfo.bFailed || IsCancelled())
            break;
        if (nTry < OSS_HEAD_TRIES)
            std::this_thread::sleep_for(std::chrono::milliseconds(OSS_HEAD_RETRY_MS * nTry));
    }
    return tInfo;
}

int ObjectUploader::HeadObject(const std::string &strObjectKey, std::string &strCrc, int64_t &nSize)
{
    if (!m_nInitialised)
        return -1;
    const RemoteInfo tInfo = HeadRemote(strObjectKey);
    strCrc = tInfo.strCrc;
    nSize = tInfo.nSize;
    // Maps the two flags onto -1 (failed), 1 (present) and 0 (absent).
    return tInfo.bFailed ? -1 : tInfo.bOk ? 1 : 0;
}

std::string ObjectUploader::FindUnfinishedUpload(const std::string &strKey)
{
    // The listing is by prefix, so uploads of longer keys starting with strKey also appear; only
    // an exact key match is taken, the first in listing order. It uses m_pReqOptions, which
    // UploadParts sets before calling.
    ListMultipartUploadParams tParams;
    tParams.strPrefix = strKey;
    tParams.nMaxRet = OSS_MAX_LIST_UPLOADS;
    std::vector<ListMultipartUploadContent> vUploads;
    OssStatus tStatus = oss_list_multipart_upload(*m_pReqOptions, m_strReqBucket, tParams, vUploads, nullptr);
    if (!tStatus.IsOk()) {
        Print("oss_list_multipart_upload failed\n");
        return "";
    }
    Print("oss_list_multipart_upload ok\n");
    std::string strUploadId;
    for (const ListMultipartUploadContent &tUpload : vUploads) {
        Print("key=%s, unfinished upload_id=%s  %s\n\n", tUpload.strKey.c_str(), tUpload.strUploadId.c_str(),
              tUpload.strInitiated.c_str());
        if (strUploadId.empty() && tUpload.strKey == strKey)
            strUploadId = tUpload.strUploadId;
    }
    if (strUploadId.empty())
        Print("oss_list_multipart_upload:no existing upload\n");
    return strUploadId;
}

bool ObjectUploader::ListAllParts(std::vector<ListPartContent> &vParts)
{
    // One listing holds at most 1000 parts; larger archives need every page.
    ListUploadPartParams tParams;
    // Each page after the first starts at the previous page's next marker; nMaxRet is set again on
    // every pass. A stop at the page cap or at a missing marker still returns true.
    for (int nPage = 0; nPage < kMaxListPages; ++nPage) {
        tParams.nMaxRet = OSS_MAX_LIST_PARTS;
        std::unique_ptr<RequestOptions> pOptions = CreateOptions();
        OssStatus tStatus =
            oss_list_upload_part(*pOptions, m_strReqBucket, m_strReqKey, m_strReqUploadId, tParams, vParts, nullptr);
        if (!tStatus.IsOk())
            return false;
        if (tParams.nTruncated == 0)
            return true;
        if (tParams.strNextPartNumberMarker.empty() || tParams.strNextPartNumberMarker == tParams.strPartNumberMarker)
            return true; // a truncated page without a new marker cannot be followed
        tParams.strPartNumberMarker = tParams.strNextPartNumberMarker;
    }
    return true;
}

void ObjectUploader::MarkListedParts(std::vector<PartSlot> &vSlots, const LocalFile &tLocal)
{
    std::vector<ListPartContent> vParts;
    if (!ListAllParts(vParts)) {
        Print("oss_list_upload_part() failed\n");
        return;
    }
    // Listed numbers outside 1 to the slot count are skipped. WriteFile checked that vPartMd5Hex
    // has one entry per slot, so nNumber - 1 indexes both vectors.
    int nCount = static_cast<int>(vSlots.size());
    for (const ListPartContent &tPart : vParts) {
        Print(">>>>> %s part_number.data=%s,etag.data=%s\n", "", OrNull(tPart.strPartNumber), OrNull(tPart.strETag));
        int nNumber = static_cast<int>(aos_atoi64(tPart.strPartNumber.c_str(), 0));
        if (nNumber < 1 || nNumber - 1 >= nCount) {
            Print("Fatal error, upload part id<%d> > maxCount<%d>", nNumber - 1, nCount);
            continue;
        }
        // The file may have changed since the part was sent: a part whose size
        // or MD5 differs from the file's bytes now is sent again.
        PartSlot &tSlot = vSlots[static_cast<size_t>(nNumber - 1)];
        // For part 3 of a 1,200,000-byte file the expected size is 151,424; any other listed size,
        // or a different ETag, leaves the slot to be sent again.
        int64_t nSize = tSlot.tSource.nEnd - tSlot.tSource.nStart;
        if (aos_atoi64(tPart.strSize.c_str(), -1) != nSize ||
            !SameEtag(tPart.strETag, tLocal.vPartMd5Hex[static_cast<size_t>(nNumber - 1)])) {
            Print("part %d differs from the local file - upload again\n", nNumber);
            continue;
        }
        Print("set part %d - don't have to upload\n", nNumber);
        // Set before any thread starts; PartThread then skips this slot.
        tSlot.nDone = 1;
    }
}

bool ObjectUploader::InitUpload()
{
    // The new upload id is written into m_strReqUploadId; an empty id counts as failure even with
    // an OK status.
    OssStatus tStatus =
        oss_init_multipart_upload(*m_pReqOptions, m_strReqBucket, m_strReqKey, m_strReqUploadId, nullptr, nullptr);
    if (!tStatus.IsOk() || m_strReqUploadId.empty()) {
        Print("Init multi part upload failed\n");
        return false;
    }
    Print("Init multipart upload succeeded, upload_id:%d,<%s>\n", static_cast<int>(m_strReqUploadId.size()),
          m_strReqUploadId.c_str());
    return true;
}

void ObjectUploader::RunWorkers(std::vector<PartSlot> &vSlots, int nTaskCount)
{
    int nCount = static_cast<int>(vSlots.size());
    // Parts are split into runs of the rounded-up share: 23 parts over 4 tasks gives [0,6),
    // [6,12), [12,18), [18,23). With 5 parts over 4 tasks the share is 2 and the fourth task
    // starts at 6, so it gets no parts. nTaskCount must be positive, as it is divided by.
    int nPerTask = (nCount + nTaskCount - 1) / nTaskCount;
    for (int i = 0; i < nTaskCount; ++i) {
        UploadWorker &tWorker = m_pWorkers[i];
        int nFirst = i * nPerTask;
        int nLast = (i == nTaskCount - 1) ? nCount : std::min(nCount, nFirst + nPerTask);
        tWorker.pFirstPart = nFirst < nCount ? &vSlots[static_cast<size_t>(nFirst)] : nullptr;
        tWorker.nPartCount = nFirst < nCount ? nLast - nFirst : 0;
        // The previous run ended by setting nStop, so it must be cleared before the threads start.
        tWorker.nStop = 0;
    }
    Print("Start multi threads to upload multi parts\n");
    // Set before any thread starts, so an early finisher's decrement cannot be lost; each
    // PartThread decrements it under m_mutexRunning.
    m_nRunning = nTaskCount;
    for (int i = 0; i < nTaskCount; ++i) {
        m_hThreads[i] = std::thread(&ObjectUploader::PartThread, &m_pWorkers[i]);
        m_nThreadIds[i] = m_hThreads[i].get_id();
    }
    bool bFinished = false;
    {
        std::unique_lock<std::mutex> lock(m_mutexRunning);
        bFinished =
            m_cvRunning.wait_for(lock, std::chrono::milliseconds(OSS_PART_WAIT_MS), [this] { return m_nRunning == 0; });
    }
    Print(bFinished ? "WaitForMultipleObjects() finished\n\n" : "WaitForMultipleObjects() time out\n");
    // The slots live on this call's stack: a late thread is stopped after its
    // current part and waited for before they go.
    for (int i = 0; i < nTaskCount; ++i) {
        m_pWorkers[i].nStop = 1;
        if (m_hThreads[i].joinable())
            m_hThreads[i].join();
    }
}

void ObjectUploader::PartThread(UploadWorker *pWorker)
{
    // Walks its run of slots in order. A failed part leaves nDone 0 and the thread goes on; that
    // part is sent again on a later resume or makes CompleteUpload fail. nStop and cancellation
    // are checked after each slot, so a part in progress is finished first.
    ObjectUploader &tOwner = *pWorker->pOwner;
    Print(" task<%d> is running................PartCount=%d\n", pWorker->nIndex, pWorker->nPartCount);
    for (int i = 0; i < pWorker->nPartCount; ++i) {
        PartSlot &tSlot = pWorker->pFirstPart[i];
        if (tSlot.nDone)
            Print(" %d, part%d exists in oss, not need upload\n", pWorker->nIndex, tSlot.nPartNumber);
        else if (!tOwner.IsCancelled())
            tOwner.UploadSlot(*pWorker, tSlot);
        if (pWorker->nStop || tOwner.IsCancelled())
            break;
    }
    // The decrement and notify run on every way out of the loop, so the wait in RunWorkers can
    // end.
    std::lock_guard<std::mutex> lock(tOwner.m_mutexRunning);
    --tOwner.m_nRunning;
    tOwner.m_cvRunning.notify_all();
}

bool ObjectUploader::UploadSlot(UploadWorker &tWorker, PartSlot &tSlot)
{
    Print(" %d transfer from %lld to %lld\n", tWorker.nIndex, static_cast<long long>(tSlot.tSource.nStart),
          static_cast<long long>(tSlot.tSource.nEnd));
    // Each part request gets its own RequestOptions, while bucket, key and upload id come from the
    // shared request record set before the threads started.
    std::unique_ptr<RequestOptions> pOptions = CreateOptions();
    OssStatus tStatus = oss_multipart_upload_part_from_file(*pOptions, m_strReqBucket, m_strReqKey, m_strReqUploadId,
                                                            tSlot.nPartNumber, tSlot.tSource, nullptr);
    if (!tStatus.IsOk()) {
        Print("Multipart upload part from file failed\n");
        return false;
    }
    tSlot.nDone = 1;
    Print(" %d transfer from %lld to %lld --- finished\n", tWorker.nIndex, static_cast<long long>(tSlot.tSource.nStart),
          static_cast<long long>(tSlot.tSource.nEnd));
    // Called on this part thread; its return value is ignored.
    if (m_pfnProgress != nullptr)
        m_pfnProgress(0, tSlot.nPartNumber, m_pProgressContext);
    return true;
}

bool ObjectUploader::CompleteUpload(const std::vector<PartSlot> &vSlots, const LocalFile &tLocal, int &nErrorCode)
{
    std::unique_ptr<RequestOptions> pOptions = CreateOptions();
    // The whole-file Base64 MD5 goes onto the completed object as x-oss-meta-md5, which
    // HeadRemoteOnce reads back into strMd5.
    apr_table_t *pHeaders = apr_table_make(pOptions->tPool.Get(), 1);
    apr_table_set(pHeaders, "x-oss-meta-md5", tLocal.strMd5Base64.c_str());
    std::vector<ListPartContent> vListed;
    std::vector<CompletePartContent> vComplete;
    // The object is built from parts 1 to N only, each of them the file's own
    // bytes now: parts of a longer earlier file are left out, and a part that
    // differs (the file changed while it was sent) keeps the upload unfinished.
    std::vector<const ListPartContent *> vByNumber(vSlots.size(), nullptr);
    // If the listing fails, every entry stays null and the first check below ends the call with
    // OSS_UPLOAD_ERR_PART_COUNT; for a repeated number the later entry wins.
    if (ListAllParts(vListed)) {
        for (const ListPartContent &tPart : vListed) {
            Print("%s part_number.data=%s,etag.data=%s\n", "", OrNull(tPart.strPartNumber), OrNull(tPart.strETag));
            int64_t nNumber = aos_atoi64(tPart.strPartNumber.c_str(), 0);
            if (nNumber >= 1 && nNumber <= static_cast<int64_t>(vSlots.size()))
                vByNumber[static_cast<size_t>(nNumber - 1)] = &tPart;
        }
    }
    // Stops at the first gap or mismatch: with 3 slots and part 2 missing, vComplete holds 1 entry
    // and the call fails, leaving the upload open for a later resume.
    for (size_t i = 0; i < vSlots.size(); ++i) {
        const ListPartContent *pPart = vByNumber[i];
        int64_t nSize = vSlots[i].tSource.nEnd - vSlots[i].tSource.nStart;
        if (pPart == nullptr || aos_atoi64(pPart->strSize.c_str(), -1) != nSize ||
            !SameEtag(pPart->strETag, tLocal.vPartMd5Hex[i]))
            break;
        // The ETag is passed on as listed, quotes included.
        vComplete.push_back({pPart->strPartNumber, pPart->strETag});
    }
    if (vComplete.size() != vSlots.size()) {
        nErrorCode = OSS_UPLOAD_ERR_PART_COUNT;
        return false;
    }
    OssStatus tStatus = oss_complete_multipart_upload(*pOptions, m_strReqBucket, m_strReqKey, m_strReqUploadId,
                                                      vComplete, pHeaders, nullptr);
    if (!tStatus.IsOk()) {
        Print("Complete multipart upload from file failed\n");
        nErrorCode = OSS_UPLOAD_ERR_COMPLETE;
        return false;
    }
    return true;
}

std::string ObjectUploader::ArchiveObjectKey(const std::string &strPath)
{
    // "/var/scan/proj1/zipdata/a.zip" gives "proj1/zipdata/a.zip", and "/var/scan/a.zip" gives
    // "a.zip". A path ending in a separator has an empty file name, so the key is empty and
    // WriteFile rejects it.
    const std::filesystem::path tPath(strPath);
    const std::filesystem::path tFolder = tPath.parent_path();
    const std::string strName = tPath.filename().string();
    if (tFolder.filename() == "zipdata" && !tFolder.parent_path().filename().empty() && !strName.empty())
        return tFolder.parent_path().filename().string() + "/zipdata/" + strName;
    return strName;
}

bool ObjectUploader::WriteFile(const std::string &strLocalFilePathName, int &nErrorCode)
{
    return WriteFile(strLocalFilePathName, ArchiveObjectKey(strLocalFilePathName), nErrorCode);
}

bool ObjectUploader::WriteFile(const std::string &strLocalFilePathName, const std::string &strKey, int &nErrorCode)
{
    nErrorCode = 0;
    Print("WriteFile()::pszLocalFilePathName=%s\n", strLocalFilePathName.c_str());
    if (strKey.empty()) {
        nErrorCode = OSS_UPLOAD_ERR_EMPTY_KEY;
        return false;
    }
    // A size of 0 is refused as well, so an empty file is never uploaded.
    int64_t nSize = LocalFileSize(strLocalFilePathName);
    if (nSize <= 0) {
        Print("WriteFile()::get_file_size() failed\n");
        nErrorCode = OSS_UPLOAD_ERR_FILE_SIZE;
        return false;
    }
    if (!m_nInitialised) {
        Print("Init multi part upload failed\n");
        nErrorCode = OSS_UPLOAD_ERR_INIT;
        return false;
    }
    LocalFile tLocal;
    // Rounded-up part count: 1,200,000 bytes gives 3. If the file grows or shrinks across a part
    // boundary between stat and read, the counts differ and the call fails.
    size_t nParts = static_cast<size_t>((nSize + OSS_PART_SIZE - 1) / OSS_PART_SIZE);
    if (!LocalChecksums(strLocalFilePathName, tLocal.strMd5Base64, tLocal.strCrc, tLocal.vPartMd5Hex) ||
        tLocal.vPartMd5Hex.size() != nParts) {
        Print("WriteFile()::get_file_size() failed\n"); // unreadable, or changed size while read
        nErrorCode = OSS_UPLOAD_ERR_FILE_SIZE;
        return false;
    }
    // Both fields are reset for every call; the remote one is set only from what the service
    // reports.
    m_strLastLocalCrc = tLocal.strCrc;
    m_strLastRemoteCrc.clear();
    RemoteInfo tRemote = HeadRemote(strKey);
    if (tRemote.bFailed) {
        // Taking it as absent would start or resume an upload blind.
        nErrorCode = OSS_UPLOAD_ERR_HEAD;
        return false;
    }
    DebugTrace("remoteCrc<%s> VS localCrc<%s>\n", tRemote.strCrc.c_str(), tLocal.strCrc.c_str());
    // Both CRC and size must match; an absent object has size -1, which never equals the positive
    // nSize.
    if (tRemote.strCrc == tLocal.strCrc && tRemote.nSize == nSize) {
        m_strLastRemoteCrc = tRemote.strCrc;
        Print("already exists in OSS\n");
        return true;
    }
    // An object that is there with another CRC starts a new upload; an absent object, or one
    // without a CRC header, lets UploadParts look for an unfinished upload to resume.
    bool bFresh = !tRemote.strCrc.empty();
    if (bFresh) {
        Print("MD5 not matched : remoteCrc<%s> VS localCrc<%s> ----- Content changed\n\n", tRemote.strCrc.c_str(),
              tLocal.strCrc.c_str());
    }
    return UploadParts(strLocalFilePathName, strKey, nSize, bFresh, tLocal, nErrorCode);
}

bool ObjectUploader::UploadParts(const std::string &strPath, const std::string &strKey, int64_t nSize, bool bFresh,
                                 const LocalFile &tLocal, int &nErrorCode)
{
    // The request record is filled in before any worker starts, and the upload id is cleared so
    // one from an earlier call is never reused.
    m_pReqOptions = CreateOptions();
    m_strReqBucket = m_strBucket;
    m_strReqKey = strKey;
    m_strReqUploadId.clear();
    // LocalFileSize caps sizes at INT32_MAX, so the part count fits in an int.
    int nPartCount = static_cast<int>((nSize + OSS_PART_SIZE - 1) / OSS_PART_SIZE);
    int nTaskCount = std::min(nPartCount, m_nThreadLimit);
    Print("nPartCount = %d, nTaskCount = %d\n", nPartCount, nTaskCount);
    std::vector<PartSlot> vSlots(static_cast<size_t>(nPartCount));
    for (int i = 0; i < nPartCount; ++i) {
        PartSlot &tSlot = vSlots[static_cast<size_t>(i)];
        // Slot i covers [i * part size, min((i + 1) * part size, file size)): part 3 of 1,200,000
        // bytes is [1,048,576, 1,200,000).
        tSlot.tSource = {strPath, i * OSS_PART_SIZE, std::min((i + 1) * OSS_PART_SIZE, nSize)};
        tSlot.nPartNumber = i + 1;
    }
    if (!bFresh)
        m_strReqUploadId = FindUnfinishedUpload(strKey);
    // A found upload is resumed with its matching parts marked done; otherwise, or when bFresh
    // skipped the search, a new one is started.
    if (!m_strReqUploadId.empty()) {
        MarkListedParts(vSlots, tLocal);
    } else if (!InitUpload()) {
        nErrorCode = OSS_UPLOAD_ERR_INIT;
        return false;
    }
    RunWorkers(vSlots, nTaskCount);
    if (IsCancelled()) {
        // The multipart upload stays open: the next call resumes it.
        Print("upload cancelled\n");
        nErrorCode = OSS_UPLOAD_ERR_PART_COUNT;
        return false;
    }
    if (!CompleteUpload(vSlots, tLocal, nErrorCode))
        return false;
    // The object must now carry the local CRC. Only an object the head saw is deleted, and the
    // delete's status is only logged; m_strLastRemoteCrc takes whatever the head reported,
    // possibly empty.
    RemoteInfo tAfter = HeadRemote(strKey);
    m_strLastRemoteCrc = tAfter.strCrc;
    if (!tAfter.bOk || tAfter.strCrc != tLocal.strCrc) {
        // An object that is not the file must not stay for others to take: the
        // next call uploads it afresh.
        if (tAfter.bOk) {
            std::unique_ptr<RequestOptions> pOptions = CreateOptions();
            OssStatus tDelete = oss_delete_object(*pOptions, m_strBucket, strKey);
            Print("remoteCrc<%s> VS localCrc<%s> after completion - object deleted: %d\n", tAfter.strCrc.c_str(),
                  tLocal.strCrc.c_str(), tDelete.nCode);
        }
        nErrorCode = OSS_UPLOAD_ERR_CHECKSUM;
        return false;
    }
    return true;
}

bool ObjectUploader::GetObjectToFile(const std::string &strObjectKey, const std::string &strLocalPath)
{
    if (!m_nInitialised) {
        DebugTrace("get object to local file failed\n");
        return false;
    }
    // A side file in the same folder, so the rename is atomic and a failed or
    // cut-off download never touches what the path held.
    RemoveStaleSideFiles(strLocalPath);
    // The atomic counter gives concurrent downloads in one process distinct names: pid 4211's
    // second download to "/data/x.db" uses "/data/x.db.download-4211-2".
    static std::atomic<unsigned> s_nDownloads{0};
    std::string strSide = strLocalPath + ".download-" + std::to_string(getpid()) + "-" + std::to_string(++s_nDownloads);
    std::unique_ptr<RequestOptions> pOptions = CreateOptions();
    OssStatus tStatus = oss_get_object_to_local_file(*pOptions, m_strBucket, strObjectKey, nullptr, strSide, nullptr);
    // A failed rename also counts as failure; the side file is then removed and the target path
    // keeps what it held.
    bool bOk = tStatus.IsOk() && rename(strSide.c_str(), strLocalPath.c_str()) == 0;
    if (!bOk)
        unlink(strSide.c_str());
    DebugTrace(bOk ? "get object to local file succeeded\n" : "get object to local file failed\n");
    return bOk;
}
