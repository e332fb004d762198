#include "device/device_rpc.h"

#include <algorithm>
#include <cstdio>
#include <json/reader.h>
#include <json/writer.h>
#include <mutex>

namespace {

struct CurlSlistDeleter {
    void operator()(curl_slist *p) const { curl_slist_free_all(p); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

size_t AppendBody(char *pData, size_t nSize, size_t nCount, void *pUser)
{
    static_cast<std::string *>(pUser)->append(pData, nSize * nCount);
    return nSize * nCount;
}

// libcurl has no send or receive limit of its own: a transfer that moves no
// byte for that long is ended by its low-speed check instead.
void ApplyLimits(CURL *pCurl, const RpcLimits &tLimits)
{
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT_MS, tLimits.nConnectMs);
    long nIdleMs = std::max(tLimits.nSendMs, tLimits.nReceiveMs);
    if (nIdleMs > 0) {
        curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_TIME, std::max(1L, nIdleMs / 1000));
    } else {
        curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_LIMIT, 0L);
        curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_TIME, 0L);
    }
}

bool ParseReply(const std::string &strBody, Json::Value &tReply)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
    std::string strErrors;
    Json::Value tValue;
    if (!pReader->parse(strBody.data(), strBody.data() + strBody.size(), &tValue, &strErrors))
        return false;
    tReply = std::move(tValue);
    return tReply.isObject();
}

} // namespace

CurlEasyHandle MakeCurlEasy()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlEasyHandle(curl_easy_init());
}

RpcLimits SystemServiceLimits()
{
    return RpcLimits{5000, 5000, 10000};
}

std::string CompactJson(const Json::Value &tValue)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, tValue);
}

bool PostJsonCommand(CURL *pCurl, const std::string &strUrl, const Json::Value &tRequest, Json::Value &tReply,
                     const RpcLimits &tLimits)
{
    if (pCurl == nullptr) {
        fprintf(stderr, "%s: no HTTP client\n", strUrl.c_str());
        return false;
    }
    const std::string strBody = CompactJson(tRequest);
    std::string strReplyBody;
    char szError[CURL_ERROR_SIZE] = {};
    CurlSlist pHeaders(curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_POST, 1L);
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE, static_cast<long>(strBody.size()));
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders.get());
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &strReplyBody);
    curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, szError);
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
    ApplyLimits(pCurl, tLimits);
    CURLcode eCode = curl_easy_perform(pCurl);
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, nullptr);
    if (eCode != CURLE_OK) {
        fprintf(stderr, "%s: %s\n", strUrl.c_str(), szError[0] != '\0' ? szError : curl_easy_strerror(eCode));
        return false;
    }
    if (!ParseReply(strReplyBody, tReply)) {
        fprintf(stderr, "%s: the reply is not a JSON object\n", strUrl.c_str());
        return false;
    }
    return true;
}

bool PostJsonCommand(const std::string &strUrl, const Json::Value &tRequest, Json::Value &tReply,
                     const RpcLimits &tLimits)
{
    CurlEasyHandle pCurl = MakeCurlEasy();
    return PostJsonCommand(pCurl.get(), strUrl, tRequest, tReply, tLimits);
}
