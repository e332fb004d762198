#include "project/json_file.h"

#include "app/debug_trace.h"
#include "app/text_encoding.h"
#include "project/atomic_file.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <json/reader.h>
#include <json/writer.h>
#include <memory>
#include <sstream>

namespace
{

bool ReadWholeFile(const std::string &strPath, std::string &strText)
{
    std::ifstream in(strPath, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return false;
    strText = ss.str();
    return true;
}

// Member names and strings of a GBK file, converted one by one after parsing:
// a GBK trail byte may be a backslash, so the raw text cannot be converted first.
Json::Value ConvertGbkStrings(const Json::Value &jsValue)
{
    if (jsValue.isString())
        return Json::Value(TextToUtf8(jsValue.asString()));
    if (jsValue.isArray()) {
        Json::Value jsOut(Json::arrayValue);
        for (const Json::Value &jsElement : jsValue)
            jsOut.append(ConvertGbkStrings(jsElement));
        return jsOut;
    }
    if (jsValue.isObject()) {
        Json::Value jsOut(Json::objectValue);
        for (auto it = jsValue.begin(); it != jsValue.end(); ++it)
            jsOut[TextToUtf8(it.name())] = ConvertGbkStrings(*it);
        return jsOut;
    }
    return jsValue;
}

} // namespace

bool ParseJsonText(const std::string &strText, Json::Value &jsValue)
{
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    builder["collectComments"] = false; // nobody reads them; keeping them slows the parse
    builder["stackLimit"] = 256;
    std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
    Json::Value jsParsed;
    std::string strErrors;
    try {
        if (!pReader->parse(strText.data(), strText.data() + strText.size(), &jsParsed, &strErrors))
            return false;
    } catch (const std::exception &e) {
        // jsoncpp throws when nesting exceeds the stack limit.
        DebugTrace("JSON parse failed: %s\n", e.what());
        return false;
    }
    jsValue = IsValidUtf8(strText) ? std::move(jsParsed) : ConvertGbkStrings(jsParsed);
    return true;
}

bool ReadJsonFile(const std::string &strPath, Json::Value &jsValue)
{
    std::string strText;
    if (!ReadWholeFile(strPath, strText))
        return false;
    return ParseJsonText(strText, jsValue);
}

std::string CompactJsonText(const Json::Value &jsValue)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, jsValue) + "\n";
}

bool WriteJsonFile(const std::string &strPath, const Json::Value &jsValue)
{
    std::string strText = CompactJsonText(jsValue);
    printf(" Write js:%s", strText.c_str());
    fflush(stdout);
    return WriteFileAtomic(strPath, strText);
}
