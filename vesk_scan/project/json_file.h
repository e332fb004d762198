// Whole JSON files: the project file, "./config.js", node summaries and the
// other JSON files of the console.
#pragma once

#include <json/value.h>
#include <string>

// Parses the whole file into one value. false when the file cannot be opened
// or is not exactly one JSON value (trailing bytes, as a truncated or binary
// file has, make it unreadable). Text that is not valid UTF-8 was written by
// the Windows console in GBK and is converted.
bool ReadJsonFile(const std::string &strPath, Json::Value &jsValue);
// The same for text already in memory.
bool ParseJsonText(const std::string &strText, Json::Value &jsValue);

// Compact one-line form: object members in ascending byte order of their keys,
// no blanks, non-ASCII text unescaped, followed by a line end.
std::string CompactJsonText(const Json::Value &jsValue);

// Writes " Write js:" and the compact text to standard output, then replaces
// the file atomically with it. false when the file could not be written; the
// previous file is then untouched.
bool WriteJsonFile(const std::string &strPath, const Json::Value &jsValue);
