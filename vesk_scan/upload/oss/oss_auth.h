// The object storage request signature, version 1.
#pragma once

#include "upload/oss/aos_http_io.h"

#include <ctime>
#include <string>

constexpr size_t OSS_MAX_RESOURCE_LEN = 2047;
constexpr size_t OSS_MAX_HEADER_LINE_LEN = 8192;
constexpr size_t OSS_MAX_QUERY_ARG_LEN = 1024;

// Each returns AOSE_OK or AOSE_INVALID_ARGUMENT (with a log line).
int oss_get_canonicalized_headers(const apr_table_t *pHeaders, std::string &strOut);
int oss_get_canonicalized_resource(const std::string &strResource, const apr_table_t *pQuery, std::string &strOut);
int oss_get_string_to_sign(HttpMethod eMethod, const std::string &strCanonResource, const apr_table_t *pHeaders,
                           std::string &strOut);

// "OSS id:Base64(HMAC-SHA1(secret, string to sign))".
std::string oss_sign_string(const std::string &strStringToSign, const std::string &strKeyId,
                            const std::string &strKeySecret);

// Sets "Date" (tNow, unless "x-oss-date" is present) and "Authorization".
int oss_sign_request(HttpRequest &tRequest, const ObjectStorageConfig &tConfig, time_t tNow);
