// One HTTP exchange over a cached libcurl handle.
#pragma once

#include "upload/oss/aos_http_io.h"

#include <string>

// The full URL: scheme (http:// when none), host, "/", encoded URI, query string.
// AOSE_INVALID_ARGUMENT for an over-long URI or query.
int aos_build_url(const HttpRequest &tRequest, std::string &strUrl);

// Sends the request and fills the response. Returns AOSE_OK when an HTTP reply
// arrived (whatever its status), else a negative code; the reason text is then
// in the options' controller.
int aos_curl_http_transport_perform(RequestOptions &tOptions, HttpRequest &tRequest, HttpResponse &tResponse);
