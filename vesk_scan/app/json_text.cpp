/*
 * Parses JSON text from outside with jsoncpp into a Json::Value, catching the exceptions jsoncpp
 * can throw and reporting every failure as false with a reason. ParseAnsiJsonText parses through
 * ParseJsonValue first, then converts every string and member name from GBK to UTF-8 unless the
 * whole text is already valid UTF-8.
 */
#include "app/json_text.h"

#include "app/text_encoding.h"

#include <exception>
#include <json/reader.h>
#include <memory>

namespace
{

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
    // Numbers, booleans and null hold no text, so they are returned as they are.
    return jsValue;
}

} // namespace

bool ParseJsonValue(std::string_view strText, Json::Value &jsValue, std::string *pstrError,
                    const JsonParseOptions &tOptions)
{
    Json::CharReaderBuilder builder;
    // With bAllowTrailing false, text after the value, such as "{} x", makes the parse fail.
    builder["failIfExtra"] = !tOptions.bAllowTrailing;
    builder["collectComments"] = false;
    // Nesting deeper than this throws instead of returning false; the catch below turns that into
    // a false result.
    builder["stackLimit"] = tOptions.nStackLimit;
    std::string strErrors;
    Json::Value jsParsed;
    try {
        std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
        if (!pReader->parse(strText.data(), strText.data() + strText.size(), &jsParsed, &strErrors)) {
            if (pstrError != nullptr)
                *pstrError = strErrors.empty() ? "not JSON" : strErrors;
            return false;
        }
    } catch (const std::exception &e) {
        // jsoncpp throws when nesting exceeds the stack limit.
        if (pstrError != nullptr)
            *pstrError = e.what();
        return false;
    }
    // jsValue is written only on success, so on any failure the caller's value stays as it was.
    jsValue = std::move(jsParsed);
    return true;
}

bool ParseAnsiJsonText(std::string_view strText, Json::Value &jsValue, std::string *pstrError,
                       const JsonParseOptions &tOptions)
{
    Json::Value jsParsed;
    if (!ParseJsonValue(strText, jsParsed, pstrError, tOptions))
        return false;
    jsValue = IsValidUtf8(strText) ? std::move(jsParsed) : ConvertGbkStrings(jsParsed);
    return true;
}
