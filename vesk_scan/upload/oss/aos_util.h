// Text helpers of the object storage client: URL encoding, query strings,
// HTTP dates, endpoint parsing, Base64 and HMAC-SHA1.
#pragma once

#include <apr_tables.h>
#include <cstdint>
#include <ctime>
#include <string>

constexpr size_t AOS_MAX_URI_LEN = 2048;
constexpr size_t AOS_MAX_QUERY_ARG_LEN = 1024;
constexpr size_t AOS_MAX_GMT_TIME_LEN = 128;

// Letters, digits and -_.!~*'()/ stay, a blank becomes %20, every other byte %XX.
// Returns AOSE_OK, or AOSE_INVALID_ARGUMENT when the input is longer than nMaxLen.
int aos_url_encode(const std::string &strIn, std::string &strOut, size_t nMaxLen);

// "?k1=v1&k2" from the table in its order; AOSE_INVALID_ARGUMENT for an oversize parameter.
int aos_query_params_to_string(const apr_table_t *pQuery, std::string &strOut);

// "Sun, 06 Nov 1994 08:49:37 GMT".
std::string aos_get_gmt_str_time(time_t tWhen);

// "http://" or "https://" when the endpoint begins with it, else "".
std::string aos_endpoint_scheme(const std::string &strEndpoint);
// The endpoint without its scheme.
std::string aos_endpoint_host(const std::string &strEndpoint);
// True for a non-zero dotted IPv4 address, with or without ":port".
bool aos_host_is_ipv4(const std::string &strHost);

// Blanks and tabs trimmed at both ends.
std::string aos_trim(const std::string &strText);

// Standard Base64 with "=" padding.
std::string aos_base64_encode(const unsigned char *pData, size_t nLen);
// The 20-byte HMAC-SHA1 of the message.
std::string aos_hmac_sha1(const std::string &strKey, const std::string &strMessage);

// Decimal text to a number; a text that is not wholly a number gives the fallback.
int64_t aos_atoi64(const char *pszText, int64_t nFallback);
