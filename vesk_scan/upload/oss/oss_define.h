// Types shared by the object storage client: configuration, per-call options,
// and the list records of the multipart operations.
#pragma once

#include "upload/oss/aos_buf.h"

#include <apr_pools.h>
#include <apr_tables.h>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct ObjectStorageConfig {
    std::string strEndpoint; // may begin with "http://" or "https://"
    std::string strAccessKeyId;
    std::string strAccessKeySecret;
    std::string strStsToken; // security token; empty in this program
    int nIsCname = 0;        // custom domain: the endpoint host is the bucket's own
};

struct HttpController {
    int64_t nSpeedLimit = 1024;            // bytes per second ...
    int nSpeedTime = 15;                   // ... over this many seconds, else abort
    int64_t nMaxSendSpeed = 0;             // bytes per second a request may send; 0: no limit
    std::atomic<int64_t> *pSent = nullptr; // counts the body bytes handed to curl
    int nDnsCacheTimeout = 60;
    int nConnectTimeout = 10;
    int64_t nMaxMemorySize = 0x40000000; // largest 2xx body kept in memory
    // Set by the owner of the call to end it at once, in flight or not.
    const std::atomic<bool> *pCancel = nullptr;
    int nErrorCode = 0; // last transport error
    std::string strReason;
};

// Owns one APR pool; everything a call allocates dies with it.
class AosPool
{
public:
    explicit AosPool(apr_pool_t *pParent = nullptr);
    ~AosPool();
    AosPool(const AosPool &) = delete;
    AosPool &operator=(const AosPool &) = delete;

    apr_pool_t *Get() const { return m_pPool; }

private:
    apr_pool_t *m_pPool = nullptr;
};

// One per call: the configuration, a copy of the default controller and the pool.
struct RequestOptions {
    RequestOptions(); // controller from the process-wide defaults
    ObjectStorageConfig tConfig;
    HttpController tCtl;
    AosPool tPool;
};

enum HttpMethod {
    HTTP_GET = 0,
    HTTP_HEAD = 1,
    HTTP_PUT = 2,
    HTTP_POST = 3,
    HTTP_DELETE = 4,
};

struct ListUploadPartParams {
    std::string strPartNumberMarker;
    int nMaxRet = 1000;
    int nTruncated = 1;
    std::string strNextPartNumberMarker;
};

struct ListPartContent {
    std::string strPartNumber;
    std::string strLastModified;
    std::string strETag;
    std::string strSize;
};

struct ListMultipartUploadParams {
    std::string strPrefix;
    std::string strDelimiter;
    std::string strKeyMarker;
    std::string strUploadIdMarker;
    int nMaxRet = 1000;
    int nTruncated = 1;
    std::string strNextKeyMarker;
    std::string strNextUploadIdMarker;
};

struct ListMultipartUploadContent {
    std::string strKey;
    std::string strUploadId;
    std::string strInitiated;
};

// One part of a completion: the texts exactly as the part listing gave them.
struct CompletePartContent {
    std::string strPartNumber;
    std::string strETag;
};

// A byte range [nStart, nEnd) of a local file, the body of a part upload.
struct UploadFileRange {
    std::string strFileName;
    int64_t nStart = 0;
    int64_t nEnd = 0;
};
