// One JSON command over HTTP: the request object is POSTed as compact JSON text
// and the reply is read as one JSON object. libcurl carries it.
#pragma once

#include <curl/curl.h>
#include <json/value.h>
#include <memory>
#include <string>

struct CurlEasyDeleter {
    void operator()(CURL *pCurl) const { curl_easy_cleanup(pCurl); }
};
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyDeleter>;

// A fresh easy handle (libcurl's global set-up is done once, on first use).
CurlEasyHandle MakeCurlEasy();

// Time limits in milliseconds; 0 means none.
struct RpcLimits {
    long nConnectMs = 5000;
    long nSendMs = 0;
    long nReceiveMs = 0;
};

// A reply body larger than this is refused (a status reply is a few KB).
constexpr size_t MAX_REPLY_BYTES = 4u * 1024 * 1024;
// Once a reply's first byte has arrived, the whole reply must follow within
// this time (the system service's receive limit), on every channel.
constexpr long REPLY_LIMIT_MS = 10000;

// The system service's limits: connect 5 s, send 5 s, receive 10 s.
RpcLimits SystemServiceLimits();

// POSTs the request on the handle (its other options, such as socket
// callbacks, stay as the caller set them). false on a transport fault, whose
// text goes to standard error, or when the reply is not a JSON object, is
// larger than MAX_REPLY_BYTES or drips in slower than REPLY_LIMIT_MS allows
// (the reason goes to standard error too). Never throws.
bool PostJsonCommand(CURL *pCurl, const std::string &strUrl, const Json::Value &tRequest, Json::Value &tReply,
                     const RpcLimits &tLimits);

// The same with a handle made for this one call.
bool PostJsonCommand(const std::string &strUrl, const Json::Value &tRequest, Json::Value &tReply,
                     const RpcLimits &tLimits);

// The request as compact one-line JSON text.
std::string CompactJson(const Json::Value &tValue);
