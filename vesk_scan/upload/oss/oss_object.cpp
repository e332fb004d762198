/*
 * Three object calls, each sending one request through oss_process_request. The download opens its
 * target file in the options' pool before sending, closes it afterwards, and lets a failed close
 * turn an otherwise successful result into a write error.
 */
#include "upload/oss/oss_object.h"

#include "upload/oss/aos_log.h"
#include "upload/oss/oss_util.h"

static constexpr const char kAosLogSource[] = "oss_util.c";

OssStatus oss_head_object(RequestOptions &tOptions, const std::string &strBucket, const std::string &strObject,
                          const apr_table_t *pHeaders, apr_table_t **ppRespHeaders)
{
    HttpRequest tRequest;
    HttpResponse tResponse;
    oss_init_object_request(tOptions, strBucket, strObject, HTTP_HEAD, tRequest, tResponse);
    oss_copy_headers(tRequest.pHeaders, pHeaders);
    OssStatus tStatus = oss_process_request(tOptions, tRequest, tResponse);
    if (ppRespHeaders != nullptr)
        *ppRespHeaders = tResponse.pHeaders;
    return tStatus;
}

OssStatus oss_get_object_to_local_file(RequestOptions &tOptions, const std::string &strBucket,
                                       const std::string &strObject, const apr_table_t *pHeaders,
                                       const std::string &strFileName, apr_table_t **ppRespHeaders)
{
    HttpRequest tRequest;
    HttpResponse tResponse;
    oss_init_object_request(tOptions, strBucket, strObject, HTTP_GET, tRequest, tResponse);
    oss_copy_headers(tRequest.pHeaders, pHeaders);
    // The file is opened and truncated before the request is sent. A failure to open sends
    // nothing, while a later request failure leaves an empty or partial file behind.
    apr_status_t nOpen =
        apr_file_open(&tResponse.pFile, strFileName.c_str(),
                      APR_FOPEN_CREATE | APR_FOPEN_WRITE | APR_FOPEN_TRUNCATE | APR_FOPEN_BINARY | APR_FOPEN_BUFFERED,
                      APR_FPROT_OS_DEFAULT, tOptions.tPool.Get());
    if (nOpen != APR_SUCCESS) {
        char szError[256];
        aos_error_log("Open write file fail, filename:%s, code:%d %s.\n", strFileName.c_str(), nOpen,
                      apr_strerror(nOpen, szError, sizeof(szError)));
        return aos_status_create(AOSE_FILE_OR_DATE_ERROR, AOS_OPEN_FILE_ERROR_CODE, "open local file failed");
    }
    OssStatus tStatus = oss_process_request(tOptions, tRequest, tResponse);
    // The file is closed on every path. A close error only replaces a successful status, so an
    // earlier request error is kept as the result.
    apr_status_t nClose = apr_file_close(tResponse.pFile); // flushes the buffered tail
    tResponse.pFile = nullptr;
    if (tStatus.IsOk() && nClose != APR_SUCCESS) {
        aos_error_log("write body failure.");
        tStatus = aos_status_create(AOSE_WRITE_BODY_ERROR, AOS_HTTP_IO_ERROR_CODE, "write body failure.");
    }
    if (ppRespHeaders != nullptr)
        *ppRespHeaders = tResponse.pHeaders;
    return tStatus;
}

// The reply's headers are not handed back to the caller.
OssStatus oss_delete_object(RequestOptions &tOptions, const std::string &strBucket, const std::string &strObject)
{
    HttpRequest tRequest;
    HttpResponse tResponse;
    oss_init_object_request(tOptions, strBucket, strObject, HTTP_DELETE, tRequest, tResponse);
    return oss_process_request(tOptions, tRequest, tResponse);
}
