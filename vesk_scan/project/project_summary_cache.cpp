/*
 * Caches per-path summaries of project files, checked against a stat stamp of inode, size and
 * modification time in nanoseconds, and keeps them in a versioned JSON store. UseStoreFile loads
 * rows into m_entries. Get answers from an entry whose stamp still matches, or parses the file
 * again, and Save writes the entries Get asked for. m_mutex guards the map and the dirty flag,
 * while file parsing and the store write run outside it.
 */
#include "project/project_summary_cache.h"

#include "app/debug_trace.h"
#include "app/json_text.h"
#include "app/regular_file.h"
#include "project/atomic_file.h"
#include "project/json_file.h"
#include "project/project_file.h"
#include "project/project_types.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace
{

// Bumped when the store's rows change meaning; another value reads as no store.
constexpr int kStoreVersion = 1;
// A row: path, inode, size, mtime (ns), readable, name, ctime, upload status,
// scene count, y flag.
constexpr Json::ArrayIndex kRowSize = 10;

// Copies only the fields the list shows; bReadable is set because the parse succeeded.
ProjectCellSummary SummaryOf(const ProjectInfo &tInfo)
{
    ProjectCellSummary s;
    s.bReadable = true;
    s.strName = tInfo.name;
    s.strCtime = tInfo.ctime;
    s.tCtime = ParseProjectCtime(s.strCtime);
    s.nUploadStatus = tInfo.upload_status;
    s.nSceneCount = tInfo.scene_count;
    s.bYFlag = tInfo.y_flag;
    return s;
}

bool RowIsWellFormed(const Json::Value &js)
{
    return js.isArray() && js.size() == kRowSize && js[0].isString() && js[1].isUInt64() && js[2].isInt64() &&
           js[3].isInt64() && js[4].isBool() && js[5].isString() && js[6].isString() && js[7].isInt() &&
           js[8].isInt() && js[9].isBool();
}

} // namespace

// Fields are read by position and separators are not checked. atoi gives 0 for non-digits, mktime
// normalises out-of-range fields, and tm_isdst -1 lets it choose daylight saving. A failed mktime
// gives 0.
time_t ParseProjectCtime(const std::string &strCtime)
{
    if (strCtime.size() < 19)
        return 0;
    auto field = [&](size_t nPos, size_t nLen) { return std::atoi(strCtime.substr(nPos, nLen).c_str()); };
    struct tm tmTime = {};
    tmTime.tm_year = field(0, 4) - 1900;
    tmTime.tm_mon = field(5, 2) - 1;
    tmTime.tm_mday = field(8, 2);
    tmTime.tm_hour = field(11, 2);
    tmTime.tm_min = field(14, 2);
    tmTime.tm_sec = field(17, 2);
    tmTime.tm_isdst = -1;
    time_t t = mktime(&tmTime);
    return t == static_cast<time_t>(-1) ? 0 : t;
}

// Entries already held stay, and loaded rows replace those with the same path. No loaded row is
// marked asked, so Save drops it unless Get asks for it again. A missing store leaves the dirty
// flag alone.
void CProjectSummaryCache::UseStoreFile(const std::string &strStoreFile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strStoreFile = strStoreFile;
    std::string strText;
    Json::Value js;
    if (ReadRegularFile(strStoreFile, strText) != FileReadResult::Ok)
        return;
    // A damaged store costs one read of every project; it is rewritten at the next save.
    if (!ParseJsonValue(strText, js) || !js.isObject() || !js["ver"].isInt() || js["ver"].asInt() != kStoreVersion ||
        !js["projects"].isArray()) {
        DebugTrace("project summary store %s is damaged, ignored\n", strStoreFile.c_str());
        m_bDirty = true;
        return;
    }
    for (const Json::Value &jsRow : js["projects"]) {
        // A bad row is skipped and the store marked dirty, so the next Save rewrites it without
        // that row.
        if (!RowIsWellFormed(jsRow)) {
            m_bDirty = true;
            continue;
        }
        Entry entry;
        entry.nInode = jsRow[1].asUInt64();
        entry.nSize = jsRow[2].asInt64();
        entry.nMtimeNs = jsRow[3].asInt64();
        ProjectCellSummary &s = entry.tSummary;
        s.bReadable = jsRow[4].asBool();
        s.strName = jsRow[5].asString();
        s.strCtime = jsRow[6].asString();
        s.tCtime = ParseProjectCtime(s.strCtime);
        s.nUploadStatus = jsRow[7].asInt();
        s.nSceneCount = jsRow[8].asInt();
        s.bYFlag = jsRow[9].asBool();
        m_entries.insert_or_assign(jsRow[0].asString(), std::move(entry));
    }
}

// Fills stamp from the file; true when it matches entry.
bool CProjectSummaryCache::SameFile(const Entry &entry, const std::string &strPath, Entry &stamp)
{
    struct stat st {
    };
    // nSize -1 tells Get that no regular file is there.
    if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        stamp.nSize = -1;
        return false;
    }
    stamp.nInode = st.st_ino;
    stamp.nSize = st.st_size;
    // Example: 5 s and 7 ns give 5000000007.
    stamp.nMtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // An entry whose nSize is still -1, such as a default Entry, never matches.
    return entry.nSize >= 0 && entry.nInode == stamp.nInode && entry.nSize == stamp.nSize &&
           entry.nMtimeNs == stamp.nMtimeNs;
}

ProjectCellSummary CProjectSummaryCache::Get(const std::string &strPath)
{
    Entry stamp;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(strPath);
        // A path with no entry is compared against a default Entry, which never matches, so only
        // stamp is filled.
        const bool bSame = SameFile(it != m_entries.end() ? it->second : Entry(), strPath, stamp);
        if (bSame) {
            it->second.bAsked = true;
            return it->second.tSummary;
        }
        // The file is gone or not regular: any entry is dropped, and an unreadable summary is
        // returned without being cached.
        if (stamp.nSize < 0) {
            if (it != m_entries.end()) {
                m_entries.erase(it);
                m_bDirty = true;
            }
            return ProjectCellSummary();
        }
    }
    // Parsed without the lock, so other threads' answers do not wait for it.
    // ProjectInfo is large (two 4 KB texts): keep it off the stack.
    auto pInfo = std::make_unique<ProjectInfo>();
    const bool bRead = ReadProjectSummary(strPath, *pInfo);
    // A failed parse is cached too, with bReadable false, so the file is not read again until its
    // stamp changes. The stamp was taken before the read, so a file changed during the read is
    // parsed again next time.
    stamp.tSummary = bRead ? SummaryOf(*pInfo) : ProjectCellSummary();
    stamp.bAsked = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nParses;
    m_bDirty = true;
    // If two threads parse the same path, both insert and the later entry remains.
    return m_entries.insert_or_assign(strPath, std::move(stamp)).first->second.tSummary;
}

bool CProjectSummaryCache::IsCurrent(const std::string &strPath) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(strPath);
    Entry stamp;
    return it != m_entries.end() && SameFile(it->second, strPath, stamp);
}

void CProjectSummaryCache::Forget(const std::string &strPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a removal marks the store dirty.
    m_bDirty = m_entries.erase(strPath) > 0 || m_bDirty;
}

size_t CProjectSummaryCache::GetParseCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nParses;
}

bool CProjectSummaryCache::Save()
{
    std::lock_guard<std::mutex> saving(m_saveMutex);
    std::string strText, strStore;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // When nothing changed or no store was chosen, there is nothing to write, and that counts
        // as success.
        if (!m_bDirty || m_strStoreFile.empty())
            return true;
        Json::Value jsRows(Json::arrayValue);
        for (const auto &[strPath, entry] : m_entries) {
            if (!entry.bAsked)
                continue; // projects of an earlier data directory, or deleted meanwhile
            const ProjectCellSummary &s = entry.tSummary;
            Json::Value jsRow(Json::arrayValue);
            jsRow.append(strPath);
            jsRow.append(Json::UInt64(entry.nInode));
            jsRow.append(Json::Int64(entry.nSize));
            jsRow.append(Json::Int64(entry.nMtimeNs));
            jsRow.append(s.bReadable);
            jsRow.append(s.strName);
            jsRow.append(s.strCtime);
            jsRow.append(s.nUploadStatus);
            jsRow.append(s.nSceneCount);
            jsRow.append(s.bYFlag);
            jsRows.append(std::move(jsRow));
        }
        Json::Value js(Json::objectValue);
        js["ver"] = kStoreVersion;
        js["projects"] = std::move(jsRows);
        strText = CompactJsonText(js);
        strStore = m_strStoreFile;
        // Cleared before the write, which runs outside m_mutex, so changes made meanwhile set it
        // again and are kept for the next save.
        m_bDirty = false;
    }
    std::error_code ec;
    // A directory that cannot be made is left for WriteFileAtomic to report.
    std::filesystem::create_directories(std::filesystem::path(strStore).parent_path(), ec);
    if (WriteFileAtomic(strStore, strText))
        return true;
    DebugTrace("cannot write the project summary store %s\n", strStore.c_str());
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set again so a later Save retries.
    m_bDirty = true;
    return false;
}
