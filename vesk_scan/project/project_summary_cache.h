// What the project list shows of each project, read from its project.js
// once and again only when the file changed (another inode, size or
// modification time), so paging through many projects costs a stat per
// project instead of a parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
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
    // The summary of the project file at strPath; bReadable is false when the
    // file is missing or cannot be parsed.
    const ProjectCellSummary &Get(const std::string &strPath);
    void Forget(const std::string &strPath);
    // How many project files were parsed so far.
    size_t GetParseCount() const { return m_nParses; }

private:
    struct Entry {
        uint64_t nInode = 0;
        int64_t nSize = -1;
        int64_t nMtimeNs = 0;
        ProjectCellSummary tSummary;
    };
    std::unordered_map<std::string, Entry> m_entries;
    ProjectCellSummary m_missing;
    size_t m_nParses = 0;
};
