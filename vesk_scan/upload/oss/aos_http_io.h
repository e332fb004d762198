// Process-wide set-up of the object storage client (libcurl, APR, the handle
// cache, the user agent, the default controller) and the request and response
// records of one call.
#pragma once

#include "upload/oss/aos_buf.h"
#include "upload/oss/oss_define.h"

#include <apr_file_io.h>
#include <apr_tables.h>
#include <cstdint>
#include <curl/curl.h>
#include <string>

constexpr int AOS_MAX_IDLE_HANDLES = 32;
constexpr const char *AOS_VER = "vesk-oss-c/3.1.0";

struct HttpRequest {
    std::string strProto; // "http://", "https://" or empty
    std::string strHost;
    std::string strUri;      // path without the leading slash
    std::string strResource; // signing resource
    HttpMethod eMethod = HTTP_GET;
    apr_table_t *pHeaders = nullptr;
    apr_table_t *pQueryParams = nullptr;
    AosBufList tBody;
    apr_file_t *pFile = nullptr; // body from a file range instead of memory
    int64_t nFilePos = 0;
    int64_t nFileEnd = 0;
    int64_t nBodyLen = 0;
};

struct HttpResponse {
    int nStatus = -1;
    apr_table_t *pHeaders = nullptr;
    AosBufList tBody;
    apr_file_t *pFile = nullptr; // a 2xx body goes here when set
    apr_pool_t *pPool = nullptr;
};

// Reference counted: the first call sets everything up, later calls only count.
// Returns AOSE_OK, or a negative code when the client is unusable.
int aos_http_io_initialize(const char *pszUserAgentInfo, int nFlags);
// The last release shuts libcurl and APR down.
void aos_http_io_deinitialize();

// Fresh records in the pool.
void aos_http_request_init(apr_pool_t *pPool, HttpRequest &tRequest);
void aos_http_response_init(apr_pool_t *pPool, HttpResponse &tResponse);

// The process-wide default controller options.
const HttpController &aos_default_http_controller();
const std::string &aos_user_agent();

// The most recently cached handle (reset), or a new one; nullptr on failure.
CURL *aos_request_get_handle();
// Back into the cache; cleaned up when the cache is full.
void aos_request_release_handle(CURL *pCurl);
