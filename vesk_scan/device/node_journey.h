// The first two hops of a node's journey: what the device said it has (its
// summary: name and size of each file) and what arrived on disk (size and
// CRC-32 of each file, read once while the download is verified). Written to
// the project's transfer record when the node's verification ends, and
// checked again from the files on disk by "veskctl project verify".
#pragma once

#include <cstdint>
#include <json/value.h>
#include <string>

class CProject;

// Records both hops; with bVerified false the local hop says strWhy. false
// when the record could not be written.
bool RecordNodeDownload(CProject &project, int32_t nNode, bool bVerified, const std::string &strWhy);

// One hop's state against the files now on disk: "ok", "missing" (a file or
// the summary is gone), "changed" (a size or CRC differs), "not yet" (nothing
// recorded) or the recorded failure ("failed: ..").
std::string CheckDeviceHop(CProject &project, int32_t nNode, const Json::Value &jsHop);
std::string CheckLocalHop(CProject &project, const Json::Value &jsHop);
