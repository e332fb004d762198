/*
 * Performs one HTTP exchange with libcurl. It builds the URL, sets Content-Length for bodies, and
 * leases a cached handle. It points the handle's callbacks at a TransportContext on the stack,
 * then runs curl_easy_perform. The header callback records the status and headers. The write
 * callback sends the body to a file or to the in-memory chain. The read callback feeds the request
 * body from the chain or from a file range. A callback that aborts stores its own code and reason
 * in the context, and that code wins over libcurl's. Every failure is also recorded in the
 * options' controller through Fail.
 */
#include "upload/oss/aos_transport.h"

#include "upload/oss/aos_log.h"
#include "upload/oss/aos_status.h"
#include "upload/oss/aos_util.h"

#include <apr_strings.h>
#include <cstring>
#include <memory>

static constexpr const char kAosLogSource[] = "aos_transport.c";

namespace
{

// Reached by every callback through its user pointer. It lives on the stack of the perform call.
struct TransportContext {
    RequestOptions *pOptions = nullptr;
    HttpRequest *pRequest = nullptr;
    HttpResponse *pResponse = nullptr;
    int nError = AOSE_OK; // set by a callback that aborts the transfer
    std::string strReason;
};

struct SlistFree {
    void operator()(curl_slist *pList) const { curl_slist_free_all(pList); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;

// Gives the handle back to the cache whatever way the call ends.
struct HandleLease {
    // Acquired when the lease is constructed and may be nullptr. Release resets the handle,
    // dropping its pointers to this call's context, header list and error buffer.
    CURL *pCurl = aos_request_get_handle();
    ~HandleLease() { aos_request_release_handle(pCurl); }
};

void ParseStatusLine(HttpResponse &tResponse, const std::string &strLine)
{
    // "HTTP/1.1 200 OK"; an interim 100 reply is followed by the real one.
    size_t nSpace = strLine.find(' ');
    if (nSpace == std::string::npos)
        return;
    // The number after the first space becomes the status: "HTTP/1.1 100 Continue" gives 100, then
    // the real "HTTP/1.1 200 OK" gives 200. Clearing the table drops the interim reply's headers.
    tResponse.nStatus = atoi(strLine.c_str() + nSpace + 1);
    apr_table_clear(tResponse.pHeaders);
}

size_t HeaderCallback(char *pData, size_t nSize, size_t nCount, void *pUser)
{
    auto *pCtx = static_cast<TransportContext *>(pUser);
    // libcurl passes one header line per call, including its CRLF. Returning any count other than
    // nLen would abort the transfer.
    size_t nLen = nSize * nCount;
    std::string strLine(pData, nLen);
    while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == '\r'))
        strLine.pop_back();
    if (strLine.compare(0, 5, "HTTP/") == 0) {
        ParseStatusLine(*pCtx->pResponse, strLine);
        return nLen;
    }
    size_t nColon = strLine.find(':');
    // Lines without a colon, such as the blank line that ends the headers, are skipped.
    if (nColon == std::string::npos)
        return nLen;
    apr_pool_t *pPool = pCtx->pOptions->tPool.Get();
    std::string strName = aos_trim(strLine.substr(0, nColon));
    std::string strValue = aos_trim(strLine.substr(nColon + 1));
    // setn keeps the pointers without copying them, so both strings are duplicated into the
    // options' pool. A repeated header name replaces the earlier value.
    apr_table_setn(pCtx->pResponse->pHeaders, apr_pstrdup(pPool, strName.c_str()),
                   apr_pstrdup(pPool, strValue.c_str()));
    return nLen;
}

bool WriteToFile(TransportContext &tCtx, const char *pData, size_t nLen)
{
    apr_size_t nWritten = 0;
    apr_status_t nStatus = apr_file_write_full(tCtx.pResponse->pFile, pData, nLen, &nWritten);
    if (nStatus == APR_SUCCESS)
        return true;
    char szError[256];
    aos_error_log("apr_file_write fialure, code:%d %s.", nStatus, apr_strerror(nStatus, szError, sizeof(szError)));
    return false;
}

size_t WriteCallback(char *pData, size_t nSize, size_t nCount, void *pUser)
{
    auto *pCtx = static_cast<TransportContext *>(pUser);
    HttpResponse &tResponse = *pCtx->pResponse;
    size_t nLen = nSize * nCount;
    // Headers arrive before the body, so the status is already known here. Only a 2xx body goes to
    // the file; error bodies always stay in memory for status parsing.
    bool bOk2xx = tResponse.nStatus / 100 == 2;
    if (bOk2xx && tResponse.pFile != nullptr) {
        if (!WriteToFile(*pCtx, pData, nLen)) {
            aos_error_log("write body failure.");
            pCtx->nError = AOSE_WRITE_BODY_ERROR;
            pCtx->strReason = "write body failure.";
            return 0;
        }
        return nLen;
    }
    int64_t nMax = pCtx->pOptions->tCtl.nMaxMemorySize;
    // The memory cap applies only to 2xx bodies. With nMaxMemorySize 1000, 900 bytes held and a
    // 200-byte chunk, 1100 > 1000 aborts with AOSE_OUT_MEMORY.
    if (bOk2xx && tResponse.tBody.nLen + static_cast<int64_t>(nLen) > nMax) {
        aos_error_log("receive body too big, current body size: %lld, max memory size: %lld",
                      static_cast<long long>(tResponse.tBody.nLen + static_cast<int64_t>(nLen)),
                      static_cast<long long>(nMax));
        pCtx->nError = AOSE_OUT_MEMORY;
        pCtx->strReason = "receive body too big";
        // Returning 0 instead of nLen makes libcurl stop with a write error. The code stored in
        // the context then replaces libcurl's code.
        return 0;
    }
    if (!aos_buf_list_append(pCtx->pOptions->tPool.Get(), tResponse.tBody, pData, nLen)) {
        aos_error_log("write body failure.");
        pCtx->nError = AOSE_WRITE_BODY_ERROR;
        pCtx->strReason = "write body failure.";
        return 0;
    }
    return nLen;
}

size_t ReadCallback(char *pBuffer, size_t nSize, size_t nCount, void *pUser)
{
    auto *pCtx = static_cast<TransportContext *>(pUser);
    HttpRequest &tRequest = *pCtx->pRequest;
    size_t nMax = nSize * nCount;
    // Optional shared counter of bytes sent; it is atomic, so other threads can read progress.
    std::atomic<int64_t> *pSent = pCtx->pOptions->tCtl.pSent;
    if (tRequest.pFile == nullptr) {
        const size_t nRead = aos_buf_list_read(tRequest.tBody, pBuffer, nMax);
        if (pSent != nullptr)
            *pSent += static_cast<int64_t>(nRead);
        return nRead;
    }
    int64_t nLeft = tRequest.nFileEnd - tRequest.nFilePos;
    // With a range ending at 250, the position at 200 and nMax 16384, 50 bytes are requested. At
    // the end of the range, 0 tells libcurl the body is complete.
    apr_size_t nWant = static_cast<apr_size_t>(nLeft < static_cast<int64_t>(nMax) ? nLeft : nMax);
    if (nWant == 0)
        return 0;
    // Reads from the file's current offset; nFilePos only counts how much of the range has been
    // sent. On success nWant holds the number of bytes actually read.
    apr_status_t nStatus = apr_file_read(tRequest.pFile, pBuffer, &nWant);
    if (nStatus != APR_SUCCESS) {
        char szError[256];
        aos_error_log("apr_file_read failure, code:%d %s.", nStatus, apr_strerror(nStatus, szError, sizeof(szError)));
        pCtx->nError = AOSE_FILE_OR_DATE_ERROR;
        pCtx->strReason = "read body file failure.";
        // CURL_READFUNC_ABORT ends the transfer, and the context code then becomes the result.
        return CURL_READFUNC_ABORT;
    }
    tRequest.nFilePos += static_cast<int64_t>(nWant);
    if (pSent != nullptr)
        *pSent += static_cast<int64_t>(nWant);
    return nWant;
}

SlistPtr BuildHeaderList(const HttpRequest &tRequest)
{
    curl_slist *pList = nullptr;
    const apr_array_header_t *pArr = apr_table_elts(tRequest.pHeaders);
    const auto *pElts = reinterpret_cast<const apr_table_entry_t *>(pArr->elts);
    for (int i = 0; i < pArr->nelts; ++i) {
        // A header with a null value is sent with an empty value.
        std::string strLine = std::string(pElts[i].key) + ": " + (pElts[i].val ? pElts[i].val : "");
        pList = curl_slist_append(pList, strLine.c_str());
    }
    // Parts go straight out: waiting for "100 Continue" would cost a round trip per part.
    pList = curl_slist_append(pList, "Expect:");
    return SlistPtr(pList);
}

// Returns from the enclosing function on failure, so it is only usable in functions that return
// int.
#define AOS_SETOPT(curl, opt, val)                                                                                     \
    do {                                                                                                               \
        CURLcode eSet = curl_easy_setopt(curl, opt, val);                                                              \
        if (eSet != CURLE_OK) {                                                                                        \
            aos_error_log("curl_easy_setopt failed, code:%d %s.", eSet, curl_easy_strerror(eSet));                     \
            return AOSE_TRANSPORT_SETUP;                                                                               \
        }                                                                                                              \
    } while (0)

int CancelCallback(void *pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *pCancel = static_cast<const std::atomic<bool> *>(pUser);
    // libcurl calls this during the transfer while NOPROGRESS is 0; a nonzero return aborts the
    // transfer.
    return pCancel->load() ? 1 : 0;
}

int SetMethod(CURL *pCurl, const HttpRequest &tRequest, const HttpController &tCtl)
{
    switch (tRequest.eMethod) {
    case HTTP_HEAD:
        AOS_SETOPT(pCurl, CURLOPT_NOBODY, 1L);
        // No body flows, so the low-speed limit never sees a stalled answer:
        // the whole call gets the time a stalled transfer gets.
        AOS_SETOPT(pCurl, CURLOPT_TIMEOUT, static_cast<long>(tCtl.nSpeedTime));
        break;
    case HTTP_PUT:
        AOS_SETOPT(pCurl, CURLOPT_UPLOAD, 1L);
        // The body length is declared up front, and ReadCallback supplies the bytes.
        AOS_SETOPT(pCurl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(tRequest.nBodyLen));
        break;
    case HTTP_POST:
        AOS_SETOPT(pCurl, CURLOPT_POST, 1L);
        AOS_SETOPT(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(tRequest.nBodyLen));
        break;
    case HTTP_DELETE:
        // Only the method name changes; everything else is set up as for a GET.
        AOS_SETOPT(pCurl, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    // GET needs nothing, because a handle from the cache has been reset.
    default:
        break;
    }
    return AOSE_OK;
}

int SetupHandle(CURL *pCurl, TransportContext &tCtx, const std::string &strUrl, curl_slist *pHeaders, char *pszErrorBuf)
{
    const HttpController &tCtl = tCtx.pOptions->tCtl;
    AOS_SETOPT(pCurl, CURLOPT_PRIVATE, &tCtx);
    AOS_SETOPT(pCurl, CURLOPT_HEADERDATA, &tCtx);
    AOS_SETOPT(pCurl, CURLOPT_HEADERFUNCTION, HeaderCallback);
    AOS_SETOPT(pCurl, CURLOPT_WRITEDATA, &tCtx);
    AOS_SETOPT(pCurl, CURLOPT_WRITEFUNCTION, WriteCallback);
    AOS_SETOPT(pCurl, CURLOPT_READDATA, &tCtx);
    AOS_SETOPT(pCurl, CURLOPT_READFUNCTION, ReadCallback);
    AOS_SETOPT(pCurl, CURLOPT_ERRORBUFFER, pszErrorBuf);
    AOS_SETOPT(pCurl, CURLOPT_FILETIME, 1L);
    // Makes libcurl avoid signals for its timeouts, which matters when several threads run
    // transfers.
    AOS_SETOPT(pCurl, CURLOPT_NOSIGNAL, 1L);
    if (tCtl.nMaxSendSpeed > 0)
        AOS_SETOPT(pCurl, CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(tCtl.nMaxSendSpeed));
    if (tCtl.pCancel != nullptr) {
        AOS_SETOPT(pCurl, CURLOPT_XFERINFOFUNCTION, CancelCallback);
        AOS_SETOPT(pCurl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(tCtl.pCancel));
        AOS_SETOPT(pCurl, CURLOPT_NOPROGRESS, 0L);
    } else {
        AOS_SETOPT(pCurl, CURLOPT_NOPROGRESS, 1L);
    }
    AOS_SETOPT(pCurl, CURLOPT_TCP_NODELAY, 1L);
    AOS_SETOPT(pCurl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    AOS_SETOPT(pCurl, CURLOPT_SSL_VERIFYPEER, 0L);
    AOS_SETOPT(pCurl, CURLOPT_USERAGENT, aos_user_agent().c_str());
    AOS_SETOPT(pCurl, CURLOPT_DNS_CACHE_TIMEOUT, static_cast<long>(tCtl.nDnsCacheTimeout));
    AOS_SETOPT(pCurl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(tCtl.nConnectTimeout));
    // The transfer aborts when it runs below nSpeedLimit bytes per second for nSpeedTime seconds.
    AOS_SETOPT(pCurl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(tCtl.nSpeedLimit));
    AOS_SETOPT(pCurl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(tCtl.nSpeedTime));
    // The list must stay alive until curl_easy_perform returns; perform holds it in a SlistPtr.
    AOS_SETOPT(pCurl, CURLOPT_HTTPHEADER, pHeaders);
    AOS_SETOPT(pCurl, CURLOPT_URL, strUrl.c_str());
    return SetMethod(pCurl, *tCtx.pRequest, tCtl);
}

int Fail(RequestOptions &tOptions, int nCode, const std::string &strReason)
{
    // Records the code and reason in the controller, and returns the code so callers can write
    // "return Fail(...)".
    tOptions.tCtl.nErrorCode = nCode;
    tOptions.tCtl.strReason = strReason;
    return nCode;
}

} // namespace

int aos_build_url(const HttpRequest &tRequest, std::string &strUrl)
{
    std::string strEncodedUri, strQuery;
    if (aos_url_encode(tRequest.strUri, strEncodedUri, AOS_MAX_URI_LEN) != AOSE_OK) {
        aos_error_log("uri invalid argument.");
        return AOSE_INVALID_ARGUMENT;
    }
    int nResult = aos_query_params_to_string(tRequest.pQueryParams, strQuery);
    if (nResult != AOSE_OK)
        return nResult;
    strUrl = (tRequest.strProto.empty() ? std::string("http://") : tRequest.strProto) + tRequest.strHost + "/" +
             strEncodedUri + strQuery;
    return AOSE_OK;
}

int aos_curl_http_transport_perform(RequestOptions &tOptions, HttpRequest &tRequest, HttpResponse &tResponse)
{
    std::string strUrl;
    int nResult = aos_build_url(tRequest, strUrl);
    if (nResult != AOSE_OK)
        return Fail(tOptions, nResult, "invalid argument");
    if (tRequest.eMethod == HTTP_PUT || tRequest.eMethod == HTTP_POST) {
        // Set before the header list is built, replacing any Content-Length already in the table.
        apr_table_set(
            tRequest.pHeaders, "Content-Length",
            apr_psprintf(tOptions.tPool.Get(), "%" APR_INT64_T_FMT, static_cast<apr_int64_t>(tRequest.nBodyLen)));
    }
    // Declared first, so it is destroyed after the context and header list.
    HandleLease tLease;
    if (tLease.pCurl == nullptr) {
        aos_error_log("curl_easy_init failure.");
        return Fail(tOptions, AOSE_TRANSPORT_SETUP, "curl_easy_init failure");
    }
    TransportContext tCtx{&tOptions, &tRequest, &tResponse, AOSE_OK, ""};
    SlistPtr pHeaders = BuildHeaderList(tRequest);
    // Starts empty, so an empty buffer after a failure means libcurl wrote no detail.
    char szErrorBuf[CURL_ERROR_SIZE] = "";
    nResult = SetupHandle(tLease.pCurl, tCtx, strUrl, pHeaders.get(), szErrorBuf);
    if (nResult != AOSE_OK)
        return Fail(tOptions, nResult, "curl_easy_setopt failed");
    CURLcode eCode = curl_easy_perform(tLease.pCurl);
    // A completed exchange succeeds here even for a 4xx or 5xx reply; callers judge the status.
    if (eCode == CURLE_OK)
        return AOSE_OK;
    std::string strReason = szErrorBuf[0] != '\0' ? szErrorBuf : curl_easy_strerror(eCode);
    aos_error_log("transport failure curl code:%d error:%s\n", eCode, strReason.c_str());
    // After an abort by a callback, libcurl reports its own code (for example a write error), but
    // the callback's code such as AOSE_OUT_MEMORY is returned instead.
    if (tCtx.nError != AOSE_OK)
        return Fail(tOptions, tCtx.nError, tCtx.strReason);
    // For example, a timeout with libcurl code 28 gives -1028.
    return Fail(tOptions, AOSE_CURL_BASE - eCode, strReason);
}
