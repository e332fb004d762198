/*
 * Turns a device's reply body into a JSON object and reads its members. ParseDeviceReply accepts
 * only an object. IsOkReply, ReplyString and ReplyValueText read a member of the wrong type as
 * empty, while ReadStatusReply refuses the whole reply. Present treats absent and null members
 * alike.
 */
#include "device/device_reply.h"

#include "app/json_text.h"

#include <cstring>
#include <limits>

namespace
{

const Json::Value *Present(const Json::Value &tReply, const char *pszKey)
{
    const Json::Value *pValue = tReply.find(pszKey, pszKey + strlen(pszKey));
    // Null counts as absent, so {"offset": null} leaves bHasOffset false.
    return pValue != nullptr && !pValue->isNull() ? pValue : nullptr;
}

} // namespace

bool ParseDeviceReply(const std::string &strBody, Json::Value &tReply, std::string &strWhy)
{
    Json::Value tValue;
    if (!ParseJsonValue(strBody, tValue, &strWhy))
        return false;
    if (!tValue.isObject()) {
        strWhy = "not an object";
        return false;
    }
    tReply = std::move(tValue);
    return true;
}

bool IsOkReply(const Json::Value &tReply)
{
    return tReply.isObject() && tReply["result"].isString() && tReply["result"].asString() == "ok";
}

std::string ReplyString(const Json::Value &tReply, const char *pszKey)
{
    // A reply that is not an object is read through the null value, since indexing a non-object by
    // key is not allowed in JsonCpp.
    const Json::Value &v = tReply.isObject() ? tReply[pszKey] : Json::Value::nullSingleton();
    return v.isString() ? v.asString() : std::string();
}

std::string ReplyValueText(const Json::Value &tReply, const char *pszKey)
{
    const Json::Value &v = tReply.isObject() ? tReply[pszKey] : Json::Value::nullSingleton();
    // Example: {"val": 3} gives the styled text of 3, which ends in a newline ("3\n").
    return v.isString() ? v.asString() : (v.isNull() ? std::string() : v.toStyledString());
}

bool ReadStatusReply(const Json::Value &tReply, StatusReply &tOut, std::string &strWhy)
{
    // Reset first, so a refused reply carries no fields over from an earlier one.
    tOut = StatusReply();
    if (!tReply.isObject()) {
        strWhy = "not an object";
        return false;
    }
    if (const Json::Value *pResult = Present(tReply, "result")) {
        if (!pResult->isString()) {
            strWhy = "result is not a string";
            return false;
        }
        // A result other than "ok" is still well formed; only bOk stays false.
        tOut.bOk = pResult->asString() == "ok";
    }
    if (const Json::Value *pOffset = Present(tReply, "offset")) {
        // isInt64 covers whole doubles in range too; asInt64 would throw beyond it.
        if (!pOffset->isInt64() || pOffset->asInt64() < 0) {
            strWhy = "offset is not a whole number from 0 to 2^63-1";
            return false;
        }
        tOut.bHasOffset = true;
        tOut.nOffset = pOffset->asInt64();
    }
    if (const Json::Value *pError = Present(tReply, "error")) {
        if (!pError->isString()) {
            strWhy = "error is not a string";
            return false;
        }
        tOut.strError = pError->asString();
    }
    if (const Json::Value *pInfo = Present(tReply, "info")) {
        if (!pInfo->isArray()) {
            strWhy = "info is not an array";
            return false;
        }
        for (const Json::Value &tLine : *pInfo) {
            // One bad line refuses the whole reply, though the lines before it stay in
            // tOut.vLines.
            if (!tLine.isString()) {
                strWhy = "info holds a line that is not a string";
                return false;
            }
            tOut.vLines.push_back(tLine.asString());
        }
    }
    return true;
}
