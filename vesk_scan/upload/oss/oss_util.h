// Request preparation (addressing, security token) and the common send-and-decode
// step of every object storage operation.
#pragma once

#include "upload/oss/aos_http_io.h"
#include "upload/oss/aos_status.h"

#include <string>

// Scheme, host, URI and signing resource for an object ("bucket/key").
void oss_init_object_request(RequestOptions &tOptions, const std::string &strBucket, const std::string &strObject,
                             HttpMethod eMethod, HttpRequest &tRequest, HttpResponse &tResponse);
// The same for the bucket itself ("bucket/").
void oss_init_bucket_request(RequestOptions &tOptions, const std::string &strBucket, HttpMethod eMethod,
                             HttpRequest &tRequest, HttpResponse &tResponse);

// Signs, sends and decodes: transport failures, error replies and the request id.
OssStatus oss_process_request(RequestOptions &tOptions, HttpRequest &tRequest, HttpResponse &tResponse);

// Copies every header of pFrom (may be nullptr) into pTo.
void oss_copy_headers(apr_table_t *pTo, const apr_table_t *pFrom);

// Sets a request header unless the caller already gave one.
void oss_set_default_content_type(HttpRequest &tRequest);
