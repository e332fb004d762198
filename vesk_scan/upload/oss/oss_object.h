// Object operations: head, get into a local file, and delete.
#pragma once

#include "upload/oss/aos_status.h"
#include "upload/oss/oss_define.h"

#include <string>

// HEAD; *ppRespHeaders (optional) receives the reply's header table.
OssStatus oss_head_object(RequestOptions &tOptions, const std::string &strBucket, const std::string &strObject,
                          const apr_table_t *pHeaders, apr_table_t **ppRespHeaders);

// GET; a 2xx body goes into the file (created or truncated).
OssStatus oss_get_object_to_local_file(RequestOptions &tOptions, const std::string &strBucket,
                                       const std::string &strObject, const apr_table_t *pHeaders,
                                       const std::string &strFileName, apr_table_t **ppRespHeaders);

// DELETE; the service answers 204 whether or not the object was there.
OssStatus oss_delete_object(RequestOptions &tOptions, const std::string &strBucket, const std::string &strObject);
