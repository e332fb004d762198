// What the project list shows of each project, read from its project.js
// once and again only when the file changed (another inode, size or
// modification time), so paging through many projects costs a stat per
// project instead of a parse. The summaries are kept in a small file of the
// per-user data folder between runs, so a restart reads that one file.
// Every operation may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

struct ProjectCellSummary {
    bool bReadable = false;
    std::string strName;
    std::string strCtime;
    time_t tCtime = 0; // local time of strCtime; 0 for a short or missing text
    int32_t nUploadStatus = 0;
    int32_t nSceneCount = 0;
    bool bYFlag = false;
};

// "YYYY-MM-DD hh:mm:ss" read by position as local time; fewer than 19
// characters give 0.
time_t ParseProjectCtime(const std::string &strCtime);

class CProjectSummaryCache
{
public:
    // Takes the summaries kept in strStoreFile (a missing or damaged file
    // gives none) and keeps them there from now on.
    void UseStoreFile(const std::string &strStoreFile);
    // The summary of the project file at strPath; bReadable is false when the
    // file is missing or cannot be parsed.
    ProjectCellSummary Get(const std::string &strPath);
    // Whether Get would answer without reading the file.
    bool IsCurrent(const std::string &strPath) const;
    void Forget(const std::string &strPath);
    // Writes the summaries asked for since the store was taken, when any of
    // them changed; the file is replaced atomically. false when it could not
    // be written.
    bool Save();
    // How many project files were parsed so far.
    size_t GetParseCount() const;

private:
    struct Entry {
        uint64_t nInode = 0;
        int64_t nSize = -1;
        int64_t nMtimeNs = 0;
        ProjectCellSummary tSummary;
        bool bAsked = false; // kept at the next save
    };
    static bool SameFile(const Entry &entry, const std::string &strPath, Entry &stamp);

    mutable std::mutex m_mutex;
    // Held through a whole save, so an older snapshot never replaces a newer one.
    std::mutex m_saveMutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::string m_strStoreFile;
    bool m_bDirty = false;
    size_t m_nParses = 0;
};
