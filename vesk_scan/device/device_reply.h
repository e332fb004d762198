// What the console makes of a device's reply body: one JSON object, and for
// "API_querystatus2" its members, checked. A member of the wrong type or out
// of range makes the whole reply malformed rather than guessed at.
#pragma once

#include <cstdint>
#include <json/value.h>
#include <string>
#include <vector>

// false with the reason in strWhy unless the body is one JSON object (nesting
// beyond a small depth is refused). Never throws.
bool ParseDeviceReply(const std::string &strBody, Json::Value &tReply, std::string &strWhy);

// result is the string "ok".
bool IsOkReply(const Json::Value &tReply);
// The member when it is a string; any other value reads as empty.
std::string ReplyString(const Json::Value &tReply, const char *pszKey);
// The member as text: a string as it stands, nothing for null or absent, any
// other value as its JSON text (the system service's "val" may be a number).
std::string ReplyValueText(const Json::Value &tReply, const char *pszKey);

struct StatusReply {
    bool bOk = false;        // result is "ok"
    bool bHasOffset = false; // offset given (else the last one is kept)
    int64_t nOffset = 0;     // 0 .. 2^63 - 1
    std::string strError;    // the device's error text
    std::vector<std::string> vLines;
};

// Absent or null members read as absent. false, with the reason in strWhy,
// when result or error is not a string, offset is not a whole number from 0
// to 2^63 - 1, or info is not an array of strings.
bool ReadStatusReply(const Json::Value &tReply, StatusReply &tOut, std::string &strWhy);
