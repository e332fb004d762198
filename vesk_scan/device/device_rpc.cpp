/*
 * Sends one JSON command as an HTTP POST through libcurl and reads the reply as a JSON object,
 * within bounds on size and timing. PostJsonCommand sets the per-call options on the handle, runs
 * the transfer and then resets the header list, error buffer and progress data. AppendBody caps
 * the body at MAX_REPLY_BYTES, WatchTransfer ends a reply that is still arriving REPLY_LIMIT_MS
 * after its first byte, and ApplyLimits turns the send and receive limits into libcurl's low-speed
 * check.
 */
#include "device/device_rpc.h"

#include "device/device_reply.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <json/writer.h>
#include <mutex>

namespace
{

struct CurlSlistDeleter {
    void operator()(curl_slist *p) const { curl_slist_free_all(p); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// What one call collects of the reply, and the bounds on it.
struct ReplyState {
    std::string strBody;
    bool bTooLarge = false;
    bool bTooSlow = false;
    // Milliseconds allowed from tFirstByte to the end of the reply.
    long nReplyMs = 0;
    std::chrono::steady_clock::time_point tFirstByte{};
    // Set once libcurl reports a start-transfer time, that is, once the first reply byte has come.
    bool bStarted = false;
};

size_t AppendBody(char *pData, size_t nSize, size_t nCount, void *pUser)
{
    auto *pState = static_cast<ReplyState *>(pUser);
    const size_t nBytes = nSize * nCount;
    // Example: with 10 bytes short of 4 MiB already held, a 16-byte chunk is refused and
    // curl_easy_perform returns a write error, which PostJsonCommand reports as a size fault
    // because bTooLarge is checked first.
    if (pState->strBody.size() + nBytes > MAX_REPLY_BYTES) {
        pState->bTooLarge = true;
        return 0; // ends the transfer with a write error
    }
    pState->strBody.append(pData, nBytes);
    return nBytes;
}

struct WatchContext {
    CURL *pCurl;
    ReplyState *pState;
};

// Once the first byte of the reply has arrived, the rest must follow within
// the reply limit: a device that drips its answer cannot hold the caller.
// Before that only the caller's own limits (or an abort) apply.
int WatchTransfer(void *pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *pContext = static_cast<WatchContext *>(pUser);
    ReplyState &tState = *pContext->pState;
    const auto tNow = std::chrono::steady_clock::now();
    if (!tState.bStarted) {
        curl_off_t nStart = 0;
        // The start-transfer time stays 0 until the first response byte, so until then the clock
        // is not started.
        if (curl_easy_getinfo(pContext->pCurl, CURLINFO_STARTTRANSFER_TIME_T, &nStart) != CURLE_OK || nStart <= 0)
            return 0;
        tState.bStarted = true;
        tState.tFirstByte = tNow;
    }
    // Example: with nReplyMs 10000, a reply whose first byte came 10001 ms ago is aborted at the
    // next progress callback.
    if (std::chrono::duration_cast<std::chrono::milliseconds>(tNow - tState.tFirstByte).count() > tState.nReplyMs) {
        tState.bTooSlow = true;
        return 1; // aborts the transfer
    }
    return 0;
}

// libcurl has no send or receive limit of its own: a transfer that moves no
// byte for that long is ended by its low-speed check instead.
void ApplyLimits(CURL *pCurl, const RpcLimits &tLimits)
{
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT_MS, tLimits.nConnectMs);
    // Example: send 5000 and receive 10000 give a 10 s window, so less than 1 byte/s for 10 s ends
    // the transfer; anything under 1000 ms still gives 1 s.
    long nIdleMs = std::max(tLimits.nSendMs, tLimits.nReceiveMs);
    if (nIdleMs > 0) {
        curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_TIME, std::max(1L, nIdleMs / 1000));
    } else {
        // Zero turns the check off and clears what an earlier call on the same handle set.
        curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_LIMIT, 0L);
        curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_TIME, 0L);
    }
}

} // namespace

CurlEasyHandle MakeCurlEasy()
{
    static std::once_flag s_once;
    // call_once keeps the global set-up to one run even when several threads make handles
    // together.
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlEasyHandle(curl_easy_init());
}

RpcLimits SystemServiceLimits()
{
    // Connect, send and receive limits in milliseconds.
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
    ReplyState tState;
    // The first-byte limit applies on every call, whatever tLimits holds.
    tState.nReplyMs = REPLY_LIMIT_MS;
    WatchContext tWatch{pCurl, &tState};
    char szError[CURL_ERROR_SIZE] = {};
    CurlSlist pHeaders(curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_POST, 1L);
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE, static_cast<long>(strBody.size()));
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders.get());
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &tState);
    // Progress must be on for libcurl to call WatchTransfer.
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, WatchTransfer);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, &tWatch);
    curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, szError);
    // NOSIGNAL stops libcurl from using signals for its timeouts, which threads sharing the
    // process could receive.
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    // "*" bypasses any proxy set in the environment, for every host.
    curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
    ApplyLimits(pCurl, tLimits);
    CURLcode eCode = curl_easy_perform(pCurl);
    // Header list and error buffer are locals of this call, and the handle may be reused after it
    // returns.
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 1L);
    // Size and slowness are checked before eCode because both end the transfer with a libcurl
    // error whose text would hide the reason.
    if (tState.bTooLarge) {
        fprintf(stderr, "%s: the reply is larger than %zu bytes\n", strUrl.c_str(), MAX_REPLY_BYTES);
        return false;
    }
    if (tState.bTooSlow) {
        fprintf(stderr, "%s: the reply did not arrive within %ld ms of its first byte\n", strUrl.c_str(),
                tState.nReplyMs);
        return false;
    }
    if (eCode != CURLE_OK) {
        // The error buffer holds the more specific text when libcurl filled it; otherwise the
        // generic text for the code is used.
        fprintf(stderr, "%s: %s\n", strUrl.c_str(), szError[0] != '\0' ? szError : curl_easy_strerror(eCode));
        return false;
    }
    std::string strWhy;
    if (!ParseDeviceReply(tState.strBody, tReply, strWhy)) {
        fprintf(stderr, "%s: the reply is not a JSON object (%s)\n", strUrl.c_str(), strWhy.c_str());
        return false;
    }
    return true;
}

bool PostJsonCommand(const std::string &strUrl, const Json::Value &tRequest, Json::Value &tReply,
                     const RpcLimits &tLimits)
{
    // A null handle from a failed init is reported by the overload above.
    CurlEasyHandle pCurl = MakeCurlEasy();
    return PostJsonCommand(pCurl.get(), strUrl, tRequest, tReply, tLimits);
}
