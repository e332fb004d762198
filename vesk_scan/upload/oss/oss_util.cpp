/*
 * Holds the per-call pool, request addressing and the shared send step. A pool that fails to be
 * created stays null, and oss_process_request reports that before signing. Addressing depends on
 * the endpoint: with a custom domain the host is used as is, for an IPv4 endpoint the bucket goes
 * into the path, and otherwise the bucket becomes a subdomain. The signing resource is
 * "bucket/key" or "bucket/" in every case. oss_process_request signs with the current clock,
 * sends, and turns the reply into an OssStatus with the request id.
 */
#include "upload/oss/oss_util.h"

#include "upload/oss/aos_log.h"
#include "upload/oss/aos_transport.h"
#include "upload/oss/aos_util.h"
#include "upload/oss/oss_auth.h"

#include <ctime>

static constexpr const char kAosLogSource[] = "oss_util.c";

AosPool::AosPool(apr_pool_t *pParent)
{
    // On failure m_pPool stays null instead of throwing; Get() callers must check for that.
    apr_status_t nStatus = apr_pool_create(&m_pPool, pParent);
    if (nStatus != APR_SUCCESS) {
        char szError[256];
        aos_error_log("aos_pool_create failure, code:%d %s.\n", nStatus,
                      apr_strerror(nStatus, szError, sizeof(szError)));
        m_pPool = nullptr;
    }
}

AosPool::~AosPool()
{
    if (m_pPool != nullptr)
        apr_pool_destroy(m_pPool);
}

RequestOptions::RequestOptions() : tCtl(aos_default_http_controller())
{
}

namespace
{

void InitRequest(RequestOptions &tOptions, HttpMethod eMethod, HttpRequest &tRequest, HttpResponse &tResponse)
{
    aos_http_request_init(tOptions.tPool.Get(), tRequest);
    aos_http_response_init(tOptions.tPool.Get(), tResponse);
    tRequest.eMethod = eMethod;
    // The token header is added only when a token is configured, so an empty token adds no header
    // and nothing extra to the signature.
    if (!tOptions.tConfig.strStsToken.empty())
        apr_table_set(tRequest.pHeaders, "x-oss-security-token", tOptions.tConfig.strStsToken.c_str());
    tRequest.strProto = aos_endpoint_scheme(tOptions.tConfig.strEndpoint);
}

} // namespace

void oss_init_object_request(RequestOptions &tOptions, const std::string &strBucket, const std::string &strObject,
                             HttpMethod eMethod, HttpRequest &tRequest, HttpResponse &tResponse)
{
    InitRequest(tOptions, eMethod, tRequest, tResponse);
    std::string strHost = aos_endpoint_host(tOptions.tConfig.strEndpoint);
    tRequest.strResource = strBucket + "/" + strObject;
    if (tOptions.tConfig.nIsCname) {
        tRequest.strHost = strHost;
        tRequest.strUri = strObject;
    } else if (aos_host_is_ipv4(strHost)) {
        tRequest.strHost = strHost;
        tRequest.strUri = strBucket + "/" + strObject;
    } else {
        tRequest.strHost = strBucket + "." + strHost;
        tRequest.strUri = strObject;
    }
}

void oss_init_bucket_request(RequestOptions &tOptions, const std::string &strBucket, HttpMethod eMethod,
                             HttpRequest &tRequest, HttpResponse &tResponse)
{
    InitRequest(tOptions, eMethod, tRequest, tResponse);
    std::string strHost = aos_endpoint_host(tOptions.tConfig.strEndpoint);
    tRequest.strResource = strBucket + "/";
    // The custom-domain case does not set strUri, so it keeps whatever the request initializer
    // left in it.
    if (tOptions.tConfig.nIsCname) {
        tRequest.strHost = strHost;
    } else if (aos_host_is_ipv4(strHost)) {
        tRequest.strHost = strHost;
        tRequest.strUri = strBucket + "/";
    } else {
        tRequest.strHost = strBucket + "." + strHost;
    }
}

OssStatus oss_process_request(RequestOptions &tOptions, HttpRequest &tRequest, HttpResponse &tResponse)
{
    if (tOptions.tPool.Get() == nullptr)
        return aos_status_create(AOSE_OUT_MEMORY, AOS_CLIENT_ERROR_CODE, "no memory pool");
    // The current time is used as the Date, so each send of the request is signed afresh.
    if (oss_sign_request(tRequest, tOptions.tConfig, time(nullptr)) != AOSE_OK)
        return aos_status_create(AOSE_INVALID_ARGUMENT, AOS_CLIENT_ERROR_CODE, "signature failed");
    int nResult = aos_curl_http_transport_perform(tOptions, tRequest, tResponse);
    if (nResult != AOSE_OK)
        return aos_status_create(nResult, AOS_HTTP_IO_ERROR_CODE, tOptions.tCtl.strReason);
    OssStatus tStatus;
    // nCode holds the HTTP status; for a status IsOk rejects, the error XML in the body fills in
    // the error code and message.
    tStatus.nCode = tResponse.nStatus;
    if (!tStatus.IsOk())
        aos_status_parse_from_body(aos_buf_list_content(tResponse.tBody), tStatus);
    const char *pszReqId = apr_table_get(tResponse.pHeaders, "x-oss-request-id");
    if (pszReqId == nullptr)
        pszReqId = apr_table_get(tResponse.pHeaders, "x-img-request-id");
    tStatus.strReqId = pszReqId != nullptr ? pszReqId : "";
    return tStatus;
}

void oss_copy_headers(apr_table_t *pTo, const apr_table_t *pFrom)
{
    if (pFrom == nullptr)
        return;
    const apr_array_header_t *pArr = apr_table_elts(pFrom);
    const auto *pElts = reinterpret_cast<const apr_table_entry_t *>(pArr->elts);
    for (int i = 0; i < pArr->nelts; ++i)
        apr_table_set(pTo, pElts[i].key, pElts[i].val ? pElts[i].val : "");
}

void oss_set_default_content_type(HttpRequest &tRequest)
{
    // Checked after the caller's headers are copied, so a caller-supplied Content-Type always
    // wins.
    if (apr_table_get(tRequest.pHeaders, "Content-Type") == nullptr)
        apr_table_set(tRequest.pHeaders, "Content-Type", "application/x-www-form-urlencoded");
}
