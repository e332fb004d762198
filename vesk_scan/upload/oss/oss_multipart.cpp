/*
 * Implements the multipart upload calls on one pattern. Each builds a request with
 * oss_init_object_request or oss_init_bucket_request, adds query parameters, headers and an
 * optional body taken from a file range or from text. It then sends the request through
 * oss_process_request. On a successful reply the XML body is parsed into the caller's outputs, and
 * a body that fails to parse turns the result into AOSE_XML_PARSE_ERROR. Finish hands the reply's
 * header table to the caller on every path, including failures where no request was sent.
 */
#include "upload/oss/oss_multipart.h"

#include "upload/oss/aos_log.h"
#include "upload/oss/oss_util.h"
#include "upload/oss/oss_xml.h"

#include <apr_strings.h>

static constexpr const char kAosLogSource[] = "oss_util.c";

namespace
{

void SetQuery(HttpRequest &tRequest, const char *pszKey, const std::string &strValue)
{
    // apr_table_add appends rather than replaces, so adding the same key twice gives two entries.
    // Empty values are still added, e.g. "uploads" with "".
    apr_table_add(tRequest.pQueryParams, pszKey, strValue.c_str());
}

// ppRespHeaders is optional. When the body file could not be opened, the table handed back is the
// one the response initializer set up, since nothing was received.
OssStatus Finish(const OssStatus &tStatus, const HttpResponse &tResponse, apr_table_t **ppRespHeaders)
{
    if (ppRespHeaders != nullptr)
        *ppRespHeaders = tResponse.pHeaders;
    return tStatus;
}

// Only the code, error code and message are overwritten; the request id and other fields from the
// successful reply are kept.
OssStatus XmlParseFailed(OssStatus tStatus)
{
    tStatus.nCode = AOSE_XML_PARSE_ERROR;
    tStatus.strErrorCode = AOS_XML_PARSE_ERROR_CODE;
    tStatus.strErrorMsg = "parse xml body failed";
    return tStatus;
}

// Opens the file and clamps the range to its size; the file closes with the pool.
OssStatus SetBodyFromFile(RequestOptions &tOptions, const UploadFileRange &tRange, HttpRequest &tRequest)
{
    apr_file_t *pFile = nullptr;
    // The file belongs to the options' pool, so the early returns below leave it open until that
    // pool is destroyed.
    if (apr_file_open(&pFile, tRange.strFileName.c_str(), APR_FOPEN_READ | APR_FOPEN_BINARY, APR_FPROT_OS_DEFAULT,
                      tOptions.tPool.Get()) != APR_SUCCESS) {
        aos_error_log("Open read file fail, filename:%s\n", tRange.strFileName.c_str());
        return aos_status_create(AOSE_FILE_OR_DATE_ERROR, AOS_OPEN_FILE_ERROR_CODE, "open local file failed");
    }
    apr_finfo_t tInfo;
    if (apr_file_info_get(&tInfo, APR_FINFO_SIZE, pFile) != APR_SUCCESS)
        return aos_status_create(AOSE_FILE_OR_DATE_ERROR, AOS_OPEN_FILE_ERROR_CODE, "stat local file failed");
    // Example: a 100-byte file with range [40,150) is clamped to [40,100), a 60-byte body; a range
    // [120,150) becomes [100,100), an empty body, with a log line.
    int64_t nStart = tRange.nStart, nEnd = tRange.nEnd < tInfo.size ? tRange.nEnd : tInfo.size;
    if (nStart > tInfo.size) {
        aos_error_log("read range beyond file size, read start:%lld, file size:%lld\n", static_cast<long long>(nStart),
                      static_cast<long long>(tInfo.size));
        nStart = tInfo.size;
    }
    // A caller range such as [50,30) becomes [50,50), so nBodyLen is never negative.
    if (nEnd < nStart)
        nEnd = nStart;
    apr_off_t nOffset = nStart;
    // apr_file_seek takes the offset by pointer because APR writes back the position it reached.
    if (apr_file_seek(pFile, APR_SET, &nOffset) != APR_SUCCESS)
        return aos_status_create(AOSE_FILE_OR_DATE_ERROR, AOS_OPEN_FILE_ERROR_CODE, "seek local file failed");
    // nFilePos, nFileEnd and nBodyLen must agree: the body length is exactly the span that will be
    // read from the file.
    tRequest.pFile = pFile;
    tRequest.nFilePos = nStart;
    tRequest.nFileEnd = nEnd;
    tRequest.nBodyLen = nEnd - nStart;
    return aos_status_create(AOSE_OK, "", "");
}

void SetBodyFromText(RequestOptions &tOptions, const std::string &strBody, HttpRequest &tRequest)
{
    // The text is appended to the pool's buffer list, and nBodyLen is set separately to its byte
    // count, binary data included.
    aos_buf_list_append(tOptions.tPool.Get(), tRequest.tBody, strBody.data(), strBody.size());
    tRequest.nBodyLen = static_cast<int64_t>(strBody.size());
}

} // namespace

OssStatus oss_init_multipart_upload(RequestOptions &tOptions, const std::string &strBucket,
                                    const std::string &strObject, std::string &strUploadId, const apr_table_t *pHeaders,
                                    apr_table_t **ppRespHeaders)
{
    HttpRequest tRequest;
    HttpResponse tResponse;
    oss_init_object_request(tOptions, strBucket, strObject, HTTP_POST, tRequest, tResponse);
    // "uploads" is a sub-resource, so it is part of the signed resource as "?uploads".
    SetQuery(tRequest, "uploads", "");
    // Caller headers are copied with replace semantics after init, so they can override headers
    // init set, such as the security token; Content-Type defaults only if still missing.
    oss_copy_headers(tRequest.pHeaders, pHeaders);
    oss_set_default_content_type(tRequest);
    OssStatus tStatus = oss_process_request(tOptions, tRequest, tResponse);
    // The upload id is parsed only from a successful reply; on an error reply strUploadId is not
    // passed to the parser.
    if (tStatus.IsOk() && !oss_upload_id_parse_from_body(aos_buf_list_content(tResponse.tBody), strUploadId))
        tStatus = XmlParseFailed(tStatus);
    return Finish(tStatus, tResponse, ppRespHeaders);
}

OssStatus oss_list_upload_part(RequestOptions &tOptions, const std::string &strBucket, const std::string &strObject,
                               const std::string &strUploadId, ListUploadPartParams &tParams,
                               std::vector<ListPartContent> &vParts, apr_table_t **ppRespHeaders)
{
    HttpRequest tRequest;
    HttpResponse tResponse;
    oss_init_object_request(tOptions, strBucket, strObject, HTTP_GET, tRequest, tResponse);
    SetQuery(tRequest, "uploadId", strUploadId);
    // nMaxRet is sent as decimal text, and an empty marker is still sent as a parameter.
    SetQuery(tRequest, "max-parts", std::to_string(tParams.nMaxRet));
    SetQuery(tRequest, "part-number-marker", tParams.strPartNumberMarker);
    OssStatus tStatus = oss_process_request(tOptions, tRequest, tResponse);
    // The parser updates tParams with the truncation flag and next marker, so the caller can feed
    // strNextPartNumberMarker back into strPartNumberMarker for the next page.
    if (tStatus.IsOk() && !oss_list_parts_parse_from_body(aos_buf_list_content(tResponse.tBody), tParams, vParts))
        tStatus = XmlParseFailed(tStatus);
    return Finish(tStatus, tResponse, ppRespHeaders);
}

OssStatus oss_multipart_upload_part_from_file(RequestOptions &tOptions, const std::string &strBucket,
                                              const std::string &strObject, const std::string &strUploadId,
                                              int nPartNum, const UploadFileRange &tRange, apr_table_t **ppRespHeaders)
{
    HttpRequest tRequest;
    HttpResponse tResponse;
    oss_init_object_request(tOptions, strBucket, strObject, HTTP_PUT, tRequest, tResponse);
    SetQuery(tRequest, "uploadId", strUploadId);
    // Both uploadId and partNumber are sub-resources, so they are included in the signature.
    SetQuery(tRequest, "partNumber", std::to_string(nPartNum));
    OssStatus tStatus = SetBodyFromFile(tOptions, tRange, tRequest);
    // When the file cannot be opened or positioned, no request is sent.
    if (tStatus.nCode != AOSE_OK)
        return Finish(tStatus, tResponse, ppRespHeaders);
    tStatus = oss_process_request(tOptions, tRequest, tResponse);
    return Finish(tStatus, tResponse, ppRespHeaders);
}

OssStatus oss_complete_multipart_upload(RequestOptions &tOptions, const std::string &strBucket,
                                        const std::string &strObject, const std::string &strUploadId,
                                        const std::vector<CompletePartContent> &vParts, const apr_table_t *pHeaders,
                                        apr_table_t **ppRespHeaders)
{
    HttpRequest tRequest;
    HttpResponse tResponse;
    oss_init_object_request(tOptions, strBucket, strObject, HTTP_POST, tRequest, tResponse);
    SetQuery(tRequest, "uploadId", strUploadId);
    oss_copy_headers(tRequest.pHeaders, pHeaders);
    oss_set_default_content_type(tRequest);
    // Set after the caller's headers are copied, so a caller-supplied value for this header is
    // replaced by "yes".
    apr_table_set(tRequest.pHeaders, "x-oss-replace-object-meta", "yes");
    // The parts go into the XML body as given; their ETag texts must match the service's listing
    // exactly.
    SetBodyFromText(tOptions, oss_build_complete_multipart_upload_body(vParts), tRequest);
    OssStatus tStatus = oss_process_request(tOptions, tRequest, tResponse);
    return Finish(tStatus, tResponse, ppRespHeaders);
}

OssStatus oss_list_multipart_upload(RequestOptions &tOptions, const std::string &strBucket,
                                    ListMultipartUploadParams &tParams,
                                    std::vector<ListMultipartUploadContent> &vUploads, apr_table_t **ppRespHeaders)
{
    HttpRequest tRequest;
    HttpResponse tResponse;
    // Bucket-level request. Only "uploads" among these parameters is a sub-resource, so prefix,
    // delimiter, markers and max-uploads are sent but not signed.
    oss_init_bucket_request(tOptions, strBucket, HTTP_GET, tRequest, tResponse);
    SetQuery(tRequest, "uploads", "");
    SetQuery(tRequest, "prefix", tParams.strPrefix);
    SetQuery(tRequest, "delimiter", tParams.strDelimiter);
    SetQuery(tRequest, "key-marker", tParams.strKeyMarker);
    SetQuery(tRequest, "upload-id-marker", tParams.strUploadIdMarker);
    SetQuery(tRequest, "max-uploads", std::to_string(tParams.nMaxRet));
    OssStatus tStatus = oss_process_request(tOptions, tRequest, tResponse);
    if (tStatus.IsOk() &&
        !oss_list_multipart_uploads_parse_from_body(aos_buf_list_content(tResponse.tBody), tParams, vUploads))
        tStatus = XmlParseFailed(tStatus);
    return Finish(tStatus, tResponse, ppRespHeaders);
}
