// What each hop of a project's data checked on its way to the server, kept in
// the project's "input/log/transfer.json" so that a crew can tell, before it
// wipes the tablet, that every node is on the server intact. One entry per
// node ("location_NN") and one for "base.7z"; each hop is written once, by the
// stage that does that hop's work:
//   "device":  the node's summary as the device wrote it (file name: size)
//   "local":   every downloaded file's size and CRC-32, read while verifying
//   "archive": per archive, its members as 7z lists them (size and CRC-32)
//   "server":  per target, per archive, the checksum compared with the server
// and, per target, "registration" (time and HTTP status). A hop holds
// "state": "ok" or "failed: <why>" and the time it was written.
#pragma once

#include <cstdint>
#include <functional>
#include <json/value.h>
#include <string>

constexpr const char *TRANSFER_HOP_DEVICE = "device";
constexpr const char *TRANSFER_HOP_LOCAL = "local";
constexpr const char *TRANSFER_HOP_ARCHIVE = "archive";
constexpr const char *TRANSFER_HOP_SERVER = "server";
constexpr const char *TRANSFER_BASE_ENTRY = "base.7z";

std::string TransferRecordPath(const std::string &strProjectFolder);

// The entry an archive belongs to: "location_NN" for a node's archive,
// "base.7z" for the project's; empty for anything else.
std::string TransferEntryOfArchive(const std::string &strArchiveName);

// The whole record; an empty object when there is none or it is damaged.
Json::Value ReadTransferRecord(const std::string &strProjectFolder);

// Changes the record in one step under the process's lock and writes it
// atomically, indented for a person to read. false when it was not written.
bool UpdateTransferRecord(const std::string &strProjectFolder, const std::function<void(Json::Value &)> &fnChange);

// Sets one hop of one entry, with "state" and "time" added.
bool RecordTransferHop(const std::string &strProjectFolder, const std::string &strEntry, const std::string &strHop,
                       Json::Value jsHop, const std::string &strState);

// The record reads every downloaded file once more for its CRCs, lists each
// archive with 7z and digests each archive sent over rsync; the benchmark
// weighs that against the same work with recording off. The console never
// turns it off.
void SetTransferRecording(bool bOn);
bool IsTransferRecording();

// "ok" or "failed: <why>".
std::string HopState(bool bOk, const std::string &strWhy);
// The local time, "2026-12-13 14:25:11".
std::string TransferTimeText();
