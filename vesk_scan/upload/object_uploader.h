// Puts one local file into object storage so that an interrupted or repeated
// upload costs as little as possible: an unchanged object is not sent again, an
// unfinished multipart upload of the same key is resumed and only its missing
// parts are sent. Also downloads single objects.
#pragma once

#include "upload/oss/oss_define.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using OssProgressCallback = bool (*)(int nFlag, int nPartNumber, void *pContext);

// WriteFile error codes.
constexpr int OSS_UPLOAD_ERR_EMPTY_KEY = -1;
constexpr int OSS_UPLOAD_ERR_FILE_SIZE = -2;
constexpr int OSS_UPLOAD_ERR_HEAD = -3; // the object's state could not be read (5xx or transport failure)
constexpr int OSS_UPLOAD_ERR_INIT = -4;
constexpr int OSS_UPLOAD_ERR_COMPLETE = -5;
constexpr int OSS_UPLOAD_ERR_PART_COUNT = -6;
constexpr int OSS_UPLOAD_ERR_CHECKSUM = -7;

constexpr int64_t OSS_PART_SIZE = 0x80000;
constexpr int OSS_MAX_UPLOAD_THREADS = 10;
constexpr int OSS_PART_WAIT_MS = 9000000;
constexpr int OSS_MAX_LIST_UPLOADS = 50;
constexpr int OSS_MAX_LIST_PARTS = 1000;
constexpr int OSS_HEAD_TRIES = 3;
constexpr int OSS_HEAD_RETRY_MS = 500; // times the try number

struct PartSlot {
    UploadFileRange tSource; // [nStart, nEnd) of the local file
    int nPartNumber = 0;     // from 1
    int nDone = 0;
};

class ObjectUploader;

struct UploadWorker {
    int nIndex = 0; // 1 to 10
    std::atomic<int> nStop{0};
    ObjectUploader *pOwner = nullptr;
    int nPartCount = 0;
    PartSlot *pFirstPart = nullptr;
};

class ObjectUploader
{
public:
    ObjectUploader(const std::string &strEndpoint, const std::string &strAccessKeyId,
                   const std::string &strAccessKeySecret, const std::string &strBucket);
    ~ObjectUploader();
    ObjectUploader(const ObjectUploader &) = delete;
    ObjectUploader &operator=(const ObjectUploader &) = delete;

    // True when the object is in storage under the key afterwards; nErrorCode 0
    // or a code above.
    bool WriteFile(const std::string &strLocalFilePathName, const std::string &strObjectKey, int &nErrorCode);
    // The same under ArchiveObjectKey of the path.
    bool WriteFile(const std::string &strLocalFilePathName, int &nErrorCode);
    // One GET into a side file in the same folder, renamed over the local path on
    // a 2xx reply; a failed download leaves what was there untouched.
    bool GetObjectToFile(const std::string &strObjectKey, const std::string &strLocalPath);

    // The CRC-64 of the last WriteFile's local file and the one the service
    // reported for the object afterwards (empty when it never answered).
    const std::string &LastLocalCrc() const { return m_strLastLocalCrc; }
    const std::string &LastRemoteCrc() const { return m_strLastRemoteCrc; }
    // Asks the service about the object: 1 it is there (its CRC-64 and size
    // set), 0 it is not, -1 the service or the link failed.
    int HeadObject(const std::string &strObjectKey, std::string &strCrc, int64_t &nSize);

    // Called on a part thread after each sent part with (0, part number, context).
    void SetProgressCallback(OssProgressCallback pfnCallback, void *pContext);
    // While the flag is set no part is started and requests in flight end
    // at once; WriteFile then fails. nullptr: never cancelled.
    void SetCancelFlag(const std::atomic<bool> *pCancel) { m_pCancel = pCancel; }
    // The bytes per second all parts together may send; 0: no limit.
    void SetSendLimit(int64_t nBytesPerSecond) { m_nSendLimit = nBytesPerSecond; }
    // Counts every body byte curl takes to send (nullptr: none).
    void SetSentCounter(std::atomic<int64_t> *pSent) { m_pSent = pSent; }

    // The path after the first occurrence of the marker and the separator that follows
    // it (the whole path without the marker), at most 255 characters, "\\" as "/".
    static std::string ObjectKeyFromPath(const std::string &strPath, const std::string &strMarker);
    // A project archive's key, "<guid>/zipdata/<file name>", for a path that
    // ends in "<guid>/zipdata/<file name>"; otherwise the file name alone.
    static std::string ArchiveObjectKey(const std::string &strPath);

private:
    struct RemoteInfo {
        int64_t nSize = -1;
        std::string strMd5;
        std::string strCrc;
        bool bOk = false;     // the object is there
        bool bFailed = false; // its state is unknown: the service or the link failed
    };
    // What a resumed or completed upload must hold: one entry per part of the file.
    struct LocalFile {
        std::string strMd5Base64;
        std::string strCrc;
        std::vector<std::string> vPartMd5Hex;
    };

    std::unique_ptr<RequestOptions> CreateOptions() const;
    RemoteInfo HeadRemote(const std::string &strKey);
    RemoteInfo HeadRemoteOnce(const std::string &strKey);
    std::string FindUnfinishedUpload(const std::string &strKey);
    bool ListAllParts(std::vector<ListPartContent> &vParts);
    void MarkListedParts(std::vector<PartSlot> &vSlots, const LocalFile &tLocal);
    bool InitUpload();
    void RunWorkers(std::vector<PartSlot> &vSlots, int nTaskCount);
    static void PartThread(UploadWorker *pWorker);
    bool UploadSlot(UploadWorker &tWorker, PartSlot &tSlot);
    bool UploadParts(const std::string &strPath, const std::string &strKey, int64_t nSize, bool bFresh,
                     const LocalFile &tLocal, int &nErrorCode);
    bool CompleteUpload(const std::vector<PartSlot> &vSlots, const LocalFile &tLocal, int &nErrorCode);

    std::string m_strEndpoint;
    std::string m_strBucket;
    std::string m_strAccessKeyId;
    std::string m_strAccessKeySecret;
    std::string m_strSpare;
    int m_nThreadLimit = 1;
    bool IsCancelled() const { return m_pCancel != nullptr && m_pCancel->load(); }

    const std::atomic<bool> *m_pCancel = nullptr;
    int64_t m_nSendLimit = 0;
    std::atomic<int64_t> *m_pSent = nullptr;
    OssProgressCallback m_pfnProgress = nullptr;
    void *m_pProgressContext = nullptr;
    int m_nInitialised = 0;
    std::thread::id m_nThreadIds[OSS_MAX_UPLOAD_THREADS];
    std::thread m_hThreads[OSS_MAX_UPLOAD_THREADS];
    std::unique_ptr<UploadWorker[]> m_pWorkers;

    // The current request record, read by the part threads.
    std::string m_strReqBucket;
    std::string m_strReqKey;
    std::string m_strReqUploadId;
    std::unique_ptr<RequestOptions> m_pReqOptions;

    std::string m_strLastLocalCrc;
    std::string m_strLastRemoteCrc;

    std::mutex m_mutexRunning;
    std::condition_variable m_cvRunning;
    int m_nRunning = 0;
};
