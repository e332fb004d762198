// libFuzzer target: a device's reply body as the scan thread meets it. Any
// bytes must end in a parsed reply or a refusal, never an exception or a
// sanitizer report; what is accepted must keep the protocol's promises.
#include "device/device_reply.h"
#include "device/status_line.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strBody(reinterpret_cast<const char *>(pData), nSize);
    Json::Value tReply;
    std::string strWhy;
    if (!ParseDeviceReply(strBody, tReply, strWhy)) {
        if (strWhy.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    if (!tReply.isObject())
        __builtin_trap();
    StatusReply tStatus;
    if (!ReadStatusReply(tReply, tStatus, strWhy))
        return 0;
    if (tStatus.bHasOffset && tStatus.nOffset < 0)
        __builtin_trap();
    for (const std::string &strLine : tStatus.vLines) {
        StatusLine tLine;
        if (!ParseStatusLine(strLine, tLine))
            continue;
        FormatStatusLine(tLine);
        ErrorMaskBit(tLine.nCode);
        Notification t;
        int nFields = 0;
        ParseNotification(tLine.strText, false, t, nFields);
    }
    return 0;
}
