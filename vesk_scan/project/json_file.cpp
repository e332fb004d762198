/*
 * Reads and writes whole JSON files. Reading goes through ReadRegularFileOrWarn and
 * ParseAnsiJsonText; writing serialises the value to one compact line and hands it to
 * WriteFileAtomic.
 */
#include "project/json_file.h"

#include "app/debug_trace.h"
#include "app/json_text.h"
#include "app/regular_file.h"
#include "project/atomic_file.h"

#include <cstdio>
#include <json/writer.h>

bool ParseJsonText(const std::string &strText, Json::Value &jsValue)
{
    // The callers name the file that could not be read.
    return ParseAnsiJsonText(strText, jsValue);
}

bool ReadJsonFile(const std::string &strPath, Json::Value &jsValue)
{
    std::string strText;
    if (!ReadRegularFileOrWarn(strPath, strText))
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
    fprintf(stderr, " Write js:%s", strText.c_str());
    return WriteFileAtomic(strPath, strText);
}
