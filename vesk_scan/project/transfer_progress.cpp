/*
 * Turns a parsed transfer record into what the screens show: the furthest stage one node's entry
 * reached, and whether every node and base.7z are checked on a single server target. The small
 * helpers read a hop's "state" field, which is either exactly "ok" or begins with "failed". They
 * then match the archive hop's packed archive names against each target's per-archive results.
 * ProjectVerifiedOnServer wraps IsVerifiedOnServer in a process-wide cache guarded by a mutex. The
 * cache is keyed by record path and stamped with file size and modification time, so the record is
 * reread only after the file changes.
 */
#include "project/transfer_progress.h"

#include "app/ui_text.h"
#include "project/transfer_record.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace
{

// A missing hop reads as a null value, which fails isObject, so it is never ok.
bool IsOk(const Json::Value &jsHop)
{
    return jsHop.isObject() && jsHop["state"].asString() == "ok";
}

bool IsFailed(const Json::Value &jsHop)
{
    // rfind at position 0 is a prefix test: "failed: size" matches, while "not failed" does not.
    return jsHop.isObject() && jsHop["state"].asString().rfind("failed", 0) == 0;
}

// Every archive packed for the entry arrived checked on the target.
bool EntryOnTarget(const Json::Value &jsEntry, const std::string &strTarget)
{
    // The entry is const, so reading a missing key yields a null value instead of inserting one,
    // and the isObject tests below reject it.
    const Json::Value &jsPacked = jsEntry[TRANSFER_HOP_ARCHIVE]["archives"];
    const Json::Value &jsSent = jsEntry[TRANSFER_HOP_SERVER][strTarget]["archives"];
    // An entry with no packed archives never counts as being on a target, so an empty archive hop
    // cannot pass vacuously.
    if (!jsPacked.isObject() || jsPacked.empty() || !jsSent.isObject())
        return false;
    // Each packed archive must have an ok result under the target; archives the target lists but
    // packing does not are ignored.
    for (const std::string &strName : jsPacked.getMemberNames())
        if (!IsOk(jsSent[strName]))
            return false;
    return true;
}

// One target holding the whole entry is enough; the entry's archives are not combined across
// targets.
bool EntryOnAnyTarget(const Json::Value &jsEntry)
{
    const Json::Value &jsServer = jsEntry[TRANSFER_HOP_SERVER];
    if (!jsServer.isObject())
        return false;
    for (const std::string &strTarget : jsServer.getMemberNames())
        if (EntryOnTarget(jsEntry, strTarget))
            return true;
    return false;
}

bool AnyTargetFailed(const Json::Value &jsEntry)
{
    const Json::Value &jsServer = jsEntry[TRANSFER_HOP_SERVER];
    if (!jsServer.isObject())
        return false;
    // This looks at the "state" of each target object itself, not at the results of its archives.
    for (const Json::Value &jsTarget : jsServer)
        if (IsFailed(jsTarget))
            return true;
    return false;
}

} // namespace

// Builds "location_" plus the node number padded to two digits: node 7 gives "location_07" and
// node 123 gives "location_123". The checks run from the furthest hop backwards, so a later
// success hides an earlier failure. For example, a failed local hop under an ok archive hop shows
// "已打包".
std::string NodeJourneyStage(const Json::Value &jsRecord, int32_t nNode)
{
    char szEntry[32];
    snprintf(szEntry, sizeof(szEntry), "location_%02d", nNode);
    if (!jsRecord.isObject() || !jsRecord.isMember(szEntry))
        return "";
    const Json::Value &jsEntry = jsRecord[szEntry];
    if (EntryOnAnyTarget(jsEntry))
        return QT_TRANSLATE_NOOP("TransferStage", "已上传并校验");
    if (AnyTargetFailed(jsEntry))
        return QT_TRANSLATE_NOOP("TransferStage", "上传校验失败");
    if (IsFailed(jsEntry[TRANSFER_HOP_ARCHIVE]))
        return QT_TRANSLATE_NOOP("TransferStage", "打包校验失败");
    if (IsOk(jsEntry[TRANSFER_HOP_ARCHIVE]))
        return QT_TRANSLATE_NOOP("TransferStage", "已打包");
    if (IsFailed(jsEntry[TRANSFER_HOP_DEVICE]) || IsFailed(jsEntry[TRANSFER_HOP_LOCAL]))
        return QT_TRANSLATE_NOOP("TransferStage", "下载校验失败");
    if (IsOk(jsEntry[TRANSFER_HOP_LOCAL]))
        return QT_TRANSLATE_NOOP("TransferStage", "已下载并校验");
    return "";
}

// One target holds all of it: base.7z names the targets to look at.
bool IsVerifiedOnServer(const Json::Value &jsRecord)
{
    // Only targets named under base.7z are candidates; a target that appears only in a node entry
    // is never tried.
    if (!jsRecord.isObject() || !jsRecord[TRANSFER_BASE_ENTRY][TRANSFER_HOP_SERVER].isObject())
        return false;
    for (const std::string &strTarget : jsRecord[TRANSFER_BASE_ENTRY][TRANSFER_HOP_SERVER].getMemberNames()) {
        bool bAll = true;
        // For a candidate target, every "location_" entry and base.7z must be wholly on it, and
        // other keys are skipped. Entries spread over two targets give false.
        for (const std::string &strEntry : jsRecord.getMemberNames()) {
            const bool bNode = strEntry.rfind("location_", 0) == 0;
            if ((bNode || strEntry == TRANSFER_BASE_ENTRY) && !EntryOnTarget(jsRecord[strEntry], strTarget)) {
                bAll = false;
                break;
            }
        }
        if (bAll)
            return true;
    }
    return false;
}

// The cache is shared by all threads and lives as long as the process; entries are never removed.
ServerVerified ProjectVerifiedOnServer(const std::string &strProjectFolder)
{
    struct Known {
        int64_t nSize = -1;
        int64_t nMtimeNs = 0;
        bool bVerified = false;
    };
    static std::mutex s_mutex;
    static std::map<std::string, Known> s_known;
    const std::string strPath = TransferRecordPath(strProjectFolder);
    struct stat st {
    };
    // A missing record or a path that is not a regular file answers NoRecord and is not cached, so
    // a record that appears later is noticed at once.
    if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ServerVerified::NoRecord;
    // The modification time in nanoseconds: 12 s and 500 ns give 12000000500. It is compared
    // together with the size, so rewriting a record changes the stamp.
    const Known tStamp{static_cast<int64_t>(st.st_size),
                       static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, false};
    {
        // The lock covers only the lookup. Reading and judging the record run unlocked, so two
        // callers may both compute, and the later store wins.
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = s_known.find(strPath);
        if (it != s_known.end() && it->second.nSize == tStamp.nSize && it->second.nMtimeNs == tStamp.nMtimeNs)
            return it->second.bVerified ? ServerVerified::Yes : ServerVerified::No;
    }
    Known tNow = tStamp;
    // The stamp was taken before this read. If the file changes in between, the next stat sees a
    // new stamp and recomputes.
    tNow.bVerified = IsVerifiedOnServer(ReadTransferRecord(strProjectFolder));
    std::lock_guard<std::mutex> lock(s_mutex);
    s_known[strPath] = tNow;
    return tNow.bVerified ? ServerVerified::Yes : ServerVerified::No;
}
