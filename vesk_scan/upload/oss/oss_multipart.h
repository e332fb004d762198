// Multipart upload operations. Each sends exactly one request; following
// "IsTruncated" is the caller's choice.
#pragma once

#include "upload/oss/aos_status.h"
#include "upload/oss/oss_define.h"

#include <string>
#include <vector>

OssStatus oss_init_multipart_upload(RequestOptions &tOptions, const std::string &strBucket,
                                    const std::string &strObject, std::string &strUploadId, const apr_table_t *pHeaders,
                                    apr_table_t **ppRespHeaders);

// Parts from tParams.strPartNumberMarker on, at most tParams.nMaxRet; fills the
// truncation flag and the next marker.
OssStatus oss_list_upload_part(RequestOptions &tOptions, const std::string &strBucket, const std::string &strObject,
                               const std::string &strUploadId, ListUploadPartParams &tParams,
                               std::vector<ListPartContent> &vParts, apr_table_t **ppRespHeaders);

// PUT of the byte range [nStart, nEnd) of the file as part nPartNum.
OssStatus oss_multipart_upload_part_from_file(RequestOptions &tOptions, const std::string &strBucket,
                                              const std::string &strObject, const std::string &strUploadId,
                                              int nPartNum, const UploadFileRange &tRange, apr_table_t **ppRespHeaders);

OssStatus oss_complete_multipart_upload(RequestOptions &tOptions, const std::string &strBucket,
                                        const std::string &strObject, const std::string &strUploadId,
                                        const std::vector<CompletePartContent> &vParts, const apr_table_t *pHeaders,
                                        apr_table_t **ppRespHeaders);

OssStatus oss_list_multipart_upload(RequestOptions &tOptions, const std::string &strBucket,
                                    ListMultipartUploadParams &tParams,
                                    std::vector<ListMultipartUploadContent> &vUploads, apr_table_t **ppRespHeaders);
