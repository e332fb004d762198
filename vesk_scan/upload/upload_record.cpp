/*
 * Records, per target, which archives reached it, in <project>/input/log/uploaded.json, as archive
 * name mapped to size and nanosecond mtime. AllArchivesSent compares each archive's current stamp
 * with the recorded one, so an archive changed or remade since it was sent no longer counts. Both
 * functions hold the same mutex, and writes replace the file atomically.
 */
#include "upload/upload_record.h"

#include "app/file_utils.h"
#include "project/atomic_file.h"
#include "project/json_file.h"

#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace
{

// The upload thread writes while the window's thread reads.
std::mutex &RecordMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

bool ArchiveStamp(const std::string &strArchive, Json::Value &jsStamp)
{
    struct stat tStat {
    };
    // A missing or non-regular file has no stamp: RecordArchiveSent then writes nothing and
    // AllArchivesSent answers false.
    if (stat(strArchive.c_str(), &tStat) != 0 || !S_ISREG(tStat.st_mode))
        return false;
    jsStamp = Json::objectValue;
    jsStamp["size"] = static_cast<Json::Int64>(tStat.st_size);
    // For example, 1700000000 s and 5 ns give 1700000000000000005.
    jsStamp["mtime_ns"] =
        static_cast<Json::Int64>(static_cast<int64_t>(tStat.st_mtim.tv_sec) * 1000000000 + tStat.st_mtim.tv_nsec);
    return true;
}

std::string ArchiveName(const std::string &strArchive)
{
    // Entries are keyed by file name only, so archives of the same name in different folders share
    // one entry.
    return std::filesystem::path(strArchive).filename().string();
}

} // namespace

std::string UploadRecordPath(const std::string &strProjectFolder)
{
    return strProjectFolder + "/input/log/uploaded.json";
}

bool RecordArchiveSent(const std::string &strProjectFolder, const std::string &strTarget, const std::string &strArchive)
{
    Json::Value jsStamp;
    if (!ArchiveStamp(strArchive, jsStamp))
        return false;
    std::lock_guard<std::mutex> lock(RecordMutex());
    const std::string strPath = UploadRecordPath(strProjectFolder);
    Json::Value jsRecord;
    // A damaged record only forgets what was sent: the next upload sends it again.
    if (!ReadJsonFile(strPath, jsRecord) || !jsRecord.isObject())
        jsRecord = Json::objectValue;
    // Each target keeps its own object, such as "oss" or a server address.
    if (!jsRecord[strTarget].isObject())
        jsRecord[strTarget] = Json::objectValue;
    jsRecord[strTarget][ArchiveName(strArchive)] = jsStamp;
    MakeFoldersForPath(strPath);
    return WriteFileAtomic(strPath, CompactJsonText(jsRecord));
}

bool AllArchivesSent(const std::string &strProjectFolder, const std::string &strTarget,
                     const std::vector<std::string> &vArchives)
{
    std::lock_guard<std::mutex> lock(RecordMutex());
    Json::Value jsRecord;
    // No record, or none for the target, answers false; an empty list with the target present
    // answers true.
    if (!ReadJsonFile(UploadRecordPath(strProjectFolder), jsRecord) || !jsRecord.isObject())
        return false;
    const Json::Value &jsTarget = jsRecord[strTarget];
    if (!jsTarget.isObject())
        return false;
    for (const std::string &strArchive : vArchives) {
        Json::Value jsStamp;
        // Object equality compares both size and mtime_ns, so a remade archive of the same size
        // still fails.
        if (!ArchiveStamp(strArchive, jsStamp) || jsTarget[ArchiveName(strArchive)] != jsStamp)
            return false;
    }
    return true;
}
