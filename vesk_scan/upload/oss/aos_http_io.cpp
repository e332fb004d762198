/*
 * Sets up libcurl, APR, a root pool, a mutex, the user agent and the default controller once per
 * process, using a reference count, and caches idle libcurl easy handles so later calls can reuse
 * their connections. Initialize and deinitialize serialise on a separate std::mutex. The first
 * successful initialize runs SetUp, and the last deinitialize runs TearDown. Getting and releasing
 * handles lock the APR mutex, which exists only between those two points. Outside that window,
 * handles are always created fresh and destroyed on release. The request and response init
 * functions reset a record and create its tables in the caller's pool.
 */
#include "upload/oss/aos_http_io.h"

#include "upload/oss/aos_log.h"
#include "upload/oss/aos_status.h"

#include <apr_general.h>
#include <apr_thread_mutex.h>
#include <mutex>
#include <mxml.h>
#include <vector>

static constexpr const char kAosLogSource[] = "aos_http_io.c";

namespace
{

// Single shared instance; pPool and pMutex are null whenever the client is not set up.
struct HttpIoGlobals {
    int nRefCount = 0;
    apr_pool_t *pPool = nullptr;
    apr_thread_mutex_t *pMutex = nullptr; // guards vIdleHandles
    std::vector<CURL *> vIdleHandles;
    HttpController tDefaultCtl;
    std::string strUserAgent;
};

HttpIoGlobals &Globals()
{
    static HttpIoGlobals s_tGlobals;
    return s_tGlobals;
}

std::mutex &InitMutex()
{
    // A plain std::mutex guards the count because pMutex does not exist until SetUp has run.
    static std::mutex s_mutex;
    return s_mutex;
}

void MxmlError(const char *pszMessage)
{
    // Shadows the file-level name, so mxml messages are logged under "oss_util.c".
    static constexpr const char kAosLogSource[] = "oss_util.c";
    aos_error_log("mxml: %s", pszMessage);
}

int SetUp(const char *pszUserAgentInfo)
{
    HttpIoGlobals &g = Globals();
    CURLcode eCurl = curl_global_init(CURL_GLOBAL_ALL);
    if (eCurl != CURLE_OK) {
        aos_error_log("curl_global_init failure, code:%d %s.\n", eCurl, curl_easy_strerror(eCurl));
        // libcurl's code is folded into the client range, for example code 2 becomes -1002.
        return AOSE_CURL_BASE - eCurl;
    }
    if (apr_initialize() != APR_SUCCESS) {
        aos_error_log("apr_initialize failue.\n");
        curl_global_cleanup();
        return AOSE_OUT_MEMORY;
    }
    char szError[256];
    apr_status_t nStatus = apr_pool_create(&g.pPool, nullptr);
    if (nStatus == APR_SUCCESS)
        nStatus = apr_thread_mutex_create(&g.pMutex, APR_THREAD_MUTEX_DEFAULT, g.pPool);
    if (nStatus != APR_SUCCESS) {
        // The message is chosen from whether the pool pointer is still null.
        aos_error_log(g.pPool == nullptr ? "aos_pool_create failure, code:%d %s.\n"
                                         : "apr_thread_mutex_create failure, code:%d %s.\n",
                      nStatus, apr_strerror(nStatus, szError, sizeof(szError)));
        apr_terminate();
        curl_global_cleanup();
        g.pPool = nullptr;
        return AOSE_OUT_MEMORY;
    }
    char szAgent[256];
    // A user agent longer than the buffer is cut at 255 characters.
    snprintf(szAgent, sizeof(szAgent), "%s(Compatible %s)", AOS_VER,
             pszUserAgentInfo != nullptr ? pszUserAgentInfo : "Unknown");
    g.strUserAgent = szAgent;
    // Each fresh setup starts again from the controller's default values.
    g.tDefaultCtl = HttpController();
    mxmlSetErrorCallback(MxmlError);
    return AOSE_OK;
}

void TearDown()
{
    HttpIoGlobals &g = Globals();
    for (CURL *pCurl : g.vIdleHandles)
        curl_easy_cleanup(pCurl);
    g.vIdleHandles.clear();
    // The cached handles are cleaned up before the mutex and pool are destroyed, so no handle
    // outlives them.
    apr_thread_mutex_destroy(g.pMutex);
    g.pMutex = nullptr;
    apr_pool_destroy(g.pPool);
    g.pPool = nullptr;
    apr_terminate();
    curl_global_cleanup();
}

} // namespace

int aos_http_io_initialize(const char *pszUserAgentInfo, int /*nFlags*/)
{
    std::lock_guard<std::mutex> lock(InitMutex());
    HttpIoGlobals &g = Globals();
    // Later calls only count; their user agent argument is ignored.
    if (g.nRefCount > 0) {
        ++g.nRefCount;
        return AOSE_OK;
    }
    int nResult = SetUp(pszUserAgentInfo);
    // On failure the count stays 0, so the next initialize tries SetUp again.
    if (nResult == AOSE_OK)
        g.nRefCount = 1;
    return nResult;
}

void aos_http_io_deinitialize()
{
    std::lock_guard<std::mutex> lock(InitMutex());
    HttpIoGlobals &g = Globals();
    // Extra deinitialize calls are ignored rather than driving the count below zero.
    if (g.nRefCount == 0)
        return;
    if (--g.nRefCount == 0)
        TearDown();
}

void aos_http_request_init(apr_pool_t *pPool, HttpRequest &tRequest)
{
    tRequest = HttpRequest();
    tRequest.pHeaders = apr_table_make(pPool, 8);
    tRequest.pQueryParams = apr_table_make(pPool, 4);
}

void aos_http_response_init(apr_pool_t *pPool, HttpResponse &tResponse)
{
    tResponse = HttpResponse();
    tResponse.pHeaders = apr_table_make(pPool, 16);
    tResponse.pPool = pPool;
}

const HttpController &aos_default_http_controller()
{
    return Globals().tDefaultCtl;
}

const std::string &aos_user_agent()
{
    return Globals().strUserAgent;
}

CURL *aos_request_get_handle()
{
    HttpIoGlobals &g = Globals();
    CURL *pCurl = nullptr;
    if (g.pMutex != nullptr) {
        apr_thread_mutex_lock(g.pMutex);
        if (!g.vIdleHandles.empty()) {
            // The most recently returned handle is reused first.
            pCurl = g.vIdleHandles.back();
            g.vIdleHandles.pop_back();
        }
        apr_thread_mutex_unlock(g.pMutex);
    }
    if (pCurl != nullptr) {
        // A reset keeps the handle's open connections, which is the point of the cache.
        curl_easy_reset(pCurl);
        return pCurl;
    }
    return curl_easy_init();
}

void aos_request_release_handle(CURL *pCurl)
{
    if (pCurl == nullptr)
        return;
    // Drops the finished call's pointers (header list, error buffer); connections stay.
    curl_easy_reset(pCurl);
    HttpIoGlobals &g = Globals();
    bool bCached = false;
    if (g.pMutex != nullptr) {
        apr_thread_mutex_lock(g.pMutex);
        // At most AOS_MAX_IDLE_HANDLES (32) handles are kept; any extra one is cleaned up.
        if (g.vIdleHandles.size() < AOS_MAX_IDLE_HANDLES) {
            g.vIdleHandles.push_back(pCurl);
            bCached = true;
        }
        apr_thread_mutex_unlock(g.pMutex);
    }
    if (!bCached)
        curl_easy_cleanup(pCurl);
}
