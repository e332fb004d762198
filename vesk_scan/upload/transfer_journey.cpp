/*
 * Records the archive, server and registration hops of a project's transfer record, and answers
 * whether an archive already reached a target. Each recording function returns true without
 * writing when recording is off. It finds the archive's entry from its file name and returns false
 * when there is none. It prepares the archive's JSON first, then writes it inside
 * UpdateTransferRecord's callback and sets the hop's state from its archives. An archive's size
 * and nanosecond modification time identify one packing of it, so the sent checks compare them
 * with the file on disk now.
 */
#include "upload/transfer_journey.h"

#include "processing/pack_7z_files.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/transfer_record.h"

#include <filesystem>
#include <sys/stat.h>

namespace
{

std::string FileName(const std::string &strPath)
{
    return std::filesystem::path(strPath).filename().string();
}

// The input folder a node archive of this name was packed from ("depth" for
// "depth_location_03.7z"); color is packed as it came when not fused.
std::string SourceKind(const CProject &project, const std::string &strName)
{
    const size_t nAt = strName.rfind("_location_");
    if (nAt == std::string::npos)
        return "";
    const std::string strKind = strName.substr(0, nAt);
    if (strKind == "color_enfused" && project.GetProjectInfo().single_exposure)
        return "color";
    return strKind;
}

// The members against the node's downloaded files: "" when they agree.
std::string CompareWithLocal(const std::map<std::string, FileStamp> &mMembers, const Json::Value &jsLocalFiles,
                             const std::string &strSource, const std::string &strEntry)
{
    if (!jsLocalFiles.isObject() || strSource.empty())
        return "";
    // A member "location_03/a.png" of a depth archive is looked up as "depth/location_03/a.png".
    // Members with no downloaded counterpart are skipped, and the first size or CRC mismatch
    // fails.
    const std::string strPrefix = strSource + "/";
    for (const auto &[strMember, tStamp] : mMembers) {
        const std::string strKey = strPrefix + strMember;
        if (!jsLocalFiles.isMember(strKey))
            continue;
        const Json::Value &js = jsLocalFiles[strKey];
        if (js["size"].asInt64() != tStamp.nSize || js["crc32"].asString() != tStamp.strCrc)
            return strMember + " differs from the downloaded file";
    }
    // Then every downloaded key under "<source>/<entry>/" must be a member, so a file left out of
    // the archive fails too.
    const std::string strNodePrefix = strPrefix + strEntry + "/";
    for (const std::string &strKey : jsLocalFiles.getMemberNames()) {
        // rfind from position 0 is a starts-with test.
        if (strKey.rfind(strNodePrefix, 0) == 0 && mMembers.count(strKey.substr(strPrefix.size())) == 0)
            return strKey + " is not in the archive";
    }
    return "";
}

// A hop is as good as its worst archive.
std::string WorstState(const Json::Value &jsArchives)
{
    std::string strState = "ok";
    // The result is the last non-ok state met while iterating, not a ranked worst; all ok, or no
    // archives at all, gives "ok".
    for (const Json::Value &js : jsArchives)
        if (js["state"].asString() != "ok")
            strState = js["state"].asString();
    return strState;
}

} // namespace

bool ArchiveFileStamp(const std::string &strArchive, int64_t &nSize, int64_t &nTimeNs)
{
    struct stat tStat {
    };
    if (stat(strArchive.c_str(), &tStat) != 0 || !S_ISREG(tStat.st_mode))
        return false;
    nSize = static_cast<int64_t>(tStat.st_size);
    // For example, tv_sec 10 and tv_nsec 5 give 10000000005.
    nTimeNs = static_cast<int64_t>(tStat.st_mtim.tv_sec) * 1000000000 + tStat.st_mtim.tv_nsec;
    return true;
}

bool RecordPackedArchive(const CProject &project, const std::string &strArchive)
{
    if (!IsTransferRecording())
        return true;
    const std::string strName = FileName(strArchive);
    const std::string strEntry = TransferEntryOfArchive(strName);
    if (strEntry.empty())
        return false;
    const std::string strFolder = project.GetProjectFolder();
    std::map<std::string, FileStamp> mMembers;
    Json::Value jsArchive(Json::objectValue);
    std::string strWhy;
    int64_t nSize = 0, nTimeNs = 0;
    // A failed listing or stat is recorded as the hop's failure instead of returning false, and
    // the comparison with the downloaded files is then skipped.
    if (!ListArchiveMembers(strArchive, mMembers) || !ArchiveFileStamp(strArchive, nSize, nTimeNs)) {
        strWhy = "7z cannot read " + strName;
    } else {
        jsArchive["size"] = static_cast<Json::Int64>(nSize);
        jsArchive["mtime_ns"] = static_cast<Json::Int64>(nTimeNs);
        Json::Value &jsMembers = jsArchive["members"] = Json::objectValue;
        for (const auto &[strMember, tStamp] : mMembers) {
            jsMembers[strMember]["size"] = static_cast<Json::Int64>(tStamp.nSize);
            jsMembers[strMember]["crc32"] = tStamp.strCrc;
        }
    }
    return UpdateTransferRecord(strFolder, [&](Json::Value &jsRecord) {
        Json::Value &jsEntry = jsRecord[strEntry];
        // The comparison runs inside the callback so that the local hop it reads is the one in the
        // record being written.
        if (strWhy.empty())
            strWhy = CompareWithLocal(mMembers, jsEntry[TRANSFER_HOP_LOCAL]["files"], SourceKind(project, strName),
                                      strEntry);
        jsArchive["state"] = HopState(strWhy.empty(), strWhy);
        jsArchive["time"] = TransferTimeText();
        Json::Value &jsHop = jsEntry[TRANSFER_HOP_ARCHIVE];
        // Replacing the archive's object drops the members of an earlier packing; the hop's other
        // archives stay.
        jsHop["archives"][strName] = jsArchive;
        jsHop["state"] = WorstState(jsHop["archives"]);
        jsHop["time"] = jsArchive["time"];
    });
}

bool RecordArchiveOnServer(const CProject &project, const std::string &strTarget, const std::string &strArchive,
                           const ServerCheck &tCheck)
{
    if (!IsTransferRecording())
        return true;
    const std::string strName = FileName(strArchive);
    const std::string strEntry = TransferEntryOfArchive(strName);
    if (strEntry.empty())
        return false;
    Json::Value jsArchive(Json::objectValue);
    int64_t nSize = 0, nTimeNs = 0;
    // The stamp lets WasArchiveSent and the verifier tell whether the archive was repacked after
    // this check.
    if (ArchiveFileStamp(strArchive, nSize, nTimeNs)) {
        jsArchive["size"] = static_cast<Json::Int64>(nSize);
        jsArchive["mtime_ns"] = static_cast<Json::Int64>(nTimeNs);
    }
    jsArchive["check"] = tCheck.strKind;
    jsArchive["local"] = tCheck.strLocal;
    jsArchive["remote"] = tCheck.strRemote;
    jsArchive["state"] = HopState(tCheck.bOk, tCheck.strWhy);
    jsArchive["time"] = TransferTimeText();
    return UpdateTransferRecord(project.GetProjectFolder(), [&](Json::Value &jsRecord) {
        Json::Value &jsHop = jsRecord[strEntry][TRANSFER_HOP_SERVER][strTarget];
        jsHop["archives"][strName] = jsArchive;
        jsHop["state"] = WorstState(jsHop["archives"]);
        jsHop["time"] = jsArchive["time"];
    });
}

// Reads the record afresh on each call. Returns true only for a recorded "ok" whose size and mtime
// still equal those of the regular file on disk.
bool WasArchiveSent(const CProject &project, const std::string &strTarget, const std::string &strArchive)
{
    const std::string strName = FileName(strArchive);
    const Json::Value jsRecord = ReadTransferRecord(project.GetProjectFolder());
    const Json::Value &js =
        jsRecord[TransferEntryOfArchive(strName)][TRANSFER_HOP_SERVER][strTarget]["archives"][strName];
    int64_t nSize = 0, nTimeNs = 0;
    return js.isObject() && js["state"].asString() == "ok" && ArchiveFileStamp(strArchive, nSize, nTimeNs) &&
           js["size"].asInt64() == nSize && js["mtime_ns"].asInt64() == nTimeNs;
}

// Any recorded try counts, failed ones included.
bool WasArchiveRecorded(const CProject &project, const std::string &strTarget, const std::string &strArchive)
{
    const std::string strName = FileName(strArchive);
    const Json::Value jsRecord = ReadTransferRecord(project.GetProjectFolder());
    return jsRecord[TransferEntryOfArchive(strName)][TRANSFER_HOP_SERVER][strTarget]["archives"][strName].isObject();
}

bool RecordRegistration(const CProject &project, const std::string &strTarget, bool bOk, long nStatus)
{
    if (!IsTransferRecording())
        return true;
    return UpdateTransferRecord(project.GetProjectFolder(), [&](Json::Value &jsRecord) {
        Json::Value &js = jsRecord["registration"][strTarget];
        js["status"] = static_cast<Json::Int64>(nStatus);
        // A status of 0 is recorded as "no answer", and any other failing status as text such as
        // "HTTP 503".
        js["state"] = HopState(bOk, nStatus == 0 ? "no answer" : "HTTP " + std::to_string(nStatus));
        js["time"] = TransferTimeText();
    });
}
