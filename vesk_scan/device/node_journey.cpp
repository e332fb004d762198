/*
 * Keeps a transfer record for each node with two hops. RecordNodeDownload writes a device hop with
 * the size of each summary file, and a local hop with the size and CRC-32 of each local copy.
 * CheckDeviceHop and CheckLocalHop later compare those hops with the summary and the files on disk
 * and answer a state word such as ok, changed or missing. Both writing and checking read the
 * summary through ReadSummaryFiles, so record keys and local paths match on both sides.
 */
#include "device/node_journey.h"

#include "app/file_crc32.h"
#include "app/regular_file.h"
#include "device/node_summary.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/transfer_record.h"

#include <cstdio>

namespace
{

// The summary's files of a known kind: their key in the record ("<kind>/<file
// name>"), size and local path relative to input/.
struct SummaryFile {
    std::string strKey;
    int64_t nSize = 0;
    std::string strLocal;
};

bool ReadSummaryFiles(CProject &project, int32_t nNode, std::vector<SummaryFile> &vFiles)
{
    std::string strSummary;
    // Returns false when the summary cannot be read. Entries whose input path comes back empty are
    // dropped, and the rest are appended to vFiles.
    if (ReadRegularFile(NodeSummaryFile(project.GetProjectRoot(), project.GetGuid(), nNode), strSummary, nullptr) !=
        FileReadResult::Ok)
        return false;
    const ExpectedFileTable mapExpected = project.GetExpectedFiles();
    for (const DespItem &t : ParseNodeSummary(strSummary)) {
        std::string strLocal = SummaryItemInputPath(t, mapExpected, nNode);
        if (!strLocal.empty())
            vFiles.push_back({t.strKind + "/" + t.strFileName, t.nSize, std::move(strLocal)});
    }
    return true;
}

std::string InputFolder(const CProject &project)
{
    return project.GetProjectFolder() + "/input/";
}

// A recorded hop that did not end well, or was never written.
bool UnfinishedHop(const Json::Value &jsHop, std::string &strState)
{
    if (!jsHop.isObject()) {
        strState = "not yet";
        return true;
    }
    // A hop without a state reads as an empty state, which counts as unfinished.
    strState = jsHop.get("state", "").asString();
    return strState != "ok";
}

} // namespace

bool RecordNodeDownload(CProject &project, int32_t nNode, bool bVerified, const std::string &strWhy)
{
    // With recording switched off, nothing is written and the call succeeds.
    if (!IsTransferRecording())
        return true;
    std::vector<SummaryFile> vFiles;
    const bool bSummary = ReadSummaryFiles(project, nNode, vFiles);
    Json::Value jsDevice(Json::objectValue), jsLocal(Json::objectValue);
    jsDevice["files"] = Json::objectValue;
    jsLocal["files"] = Json::objectValue;
    std::string strLocalWhy = strWhy;
    for (const SummaryFile &f : vFiles) {
        // Device sizes are recorded even once bVerified is false, so the device hop lists every
        // summary file.
        jsDevice["files"][f.strKey] = static_cast<Json::Int64>(f.nSize);
        if (!bVerified)
            continue;
        FileStamp tStamp;
        // A file that is missing or of another size clears bVerified. Later files get no local
        // entry, so the reason names this first mismatch.
        if (!StampFile(InputFolder(project) + f.strLocal, tStamp) || tStamp.nSize != f.nSize) {
            // Changed between the size check and this read.
            bVerified = false;
            strLocalWhy = f.strLocal + " is not the size the device gave";
            continue;
        }
        Json::Value &js = jsLocal["files"][f.strLocal];
        js["size"] = static_cast<Json::Int64>(tStamp.nSize);
        js["crc32"] = tStamp.strCrc;
    }
    const std::string strEntry = NodeFolderName(nNode);
    const std::string strFolder = project.GetProjectFolder();
    // The local hop is written only when the device hop was written, since && stops at the first
    // false.
    return RecordTransferHop(strFolder, strEntry, TRANSFER_HOP_DEVICE, jsDevice,
                             HopState(bSummary, "missing summary file")) &&
           RecordTransferHop(strFolder, strEntry, TRANSFER_HOP_LOCAL, jsLocal, HopState(bVerified, strLocalWhy));
}

std::string CheckDeviceHop(CProject &project, int32_t nNode, const Json::Value &jsHop)
{
    std::string strState;
    if (UnfinishedHop(jsHop, strState))
        return strState;
    std::vector<SummaryFile> vFiles;
    if (!ReadSummaryFiles(project, nNode, vFiles))
        return "missing";
    const Json::Value &jsFiles = jsHop["files"];
    // A count difference, for example 3 recorded files against 4 now in the summary, gives changed
    // before any size is compared.
    if (!jsFiles.isObject() || jsFiles.size() != vFiles.size())
        return "changed";
    for (const SummaryFile &f : vFiles) {
        if (!jsFiles.isMember(f.strKey) || jsFiles[f.strKey].asInt64() != f.nSize)
            return "changed";
    }
    return "ok";
}

std::string CheckLocalHop(CProject &project, const Json::Value &jsHop)
{
    std::string strState;
    if (UnfinishedHop(jsHop, strState))
        return strState;
    const Json::Value &jsFiles = jsHop["files"];
    if (!jsFiles.isObject())
        return "changed";
    bool bMissing = false;
    // A changed file returns at once, while missing files are only noted, so changed wins over
    // missing.
    for (const std::string &strLocal : jsFiles.getMemberNames()) {
        FileStamp tStamp;
        if (!StampFile(InputFolder(project) + strLocal, tStamp)) {
            bMissing = true;
            continue;
        }
        const Json::Value &js = jsFiles[strLocal];
        if (tStamp.nSize != js["size"].asInt64() || tStamp.strCrc != js["crc32"].asString())
            return "changed";
    }
    return bMissing ? "missing" : "ok";
}
