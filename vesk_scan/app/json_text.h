// Parsing JSON text that comes from outside (files, device replies): jsoncpp
// throws on some inputs (nesting deeper than its stack limit), so every parse
// of outside text goes through here and ends in a result, never an exception.
#pragma once

#include <json/value.h>
#include <string>
#include <string_view>

struct JsonParseOptions {
    bool bAllowTrailing = false; // text after the value is ignored instead of refused
    int nStackLimit = 256;       // deeper nesting is refused
};

// false with the reason in strError (when given) on any malformed text.
bool ParseJsonValue(std::string_view strText, Json::Value &jsValue, std::string *pstrError = nullptr,
                    const JsonParseOptions &tOptions = JsonParseOptions());

// Text in the system's narrow code page (a file the Windows console wrote in
// GBK, or UTF-8): parsed first, then, unless the text is valid UTF-8, every
// member name and string converted from GBK. Converting the raw text first
// would break it where a GBK trail byte is a backslash.
bool ParseAnsiJsonText(std::string_view strText, Json::Value &jsValue, std::string *pstrError = nullptr,
                       const JsonParseOptions &tOptions = JsonParseOptions());
