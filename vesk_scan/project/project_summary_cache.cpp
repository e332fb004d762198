#include "project/project_summary_cache.h"

#include "project/project_file.h"
#include "project/project_types.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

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

const ProjectCellSummary &CProjectSummaryCache::Get(const std::string &strPath)
{
    struct stat st {
    };
    if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_entries.erase(strPath);
        return m_missing;
    }
    const int64_t nMtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    auto it = m_entries.find(strPath);
    if (it != m_entries.end() && it->second.nInode == st.st_ino && it->second.nSize == st.st_size &&
        it->second.nMtimeNs == nMtimeNs)
        return it->second.tSummary;

    Entry &entry = m_entries[strPath];
    entry.nInode = st.st_ino;
    entry.nSize = st.st_size;
    entry.nMtimeNs = nMtimeNs;
    entry.tSummary = ProjectCellSummary();
    // ProjectInfo is large (two 4 KB texts): keep it off the stack.
    auto pInfo = std::make_unique<ProjectInfo>();
    ++m_nParses;
    if (ReadProjectSummary(strPath, *pInfo)) {
        ProjectCellSummary &s = entry.tSummary;
        s.bReadable = true;
        s.strName = pInfo->name;
        s.strCtime = pInfo->ctime;
        s.tCtime = ParseProjectCtime(s.strCtime);
        s.nUploadStatus = pInfo->upload_status;
        s.nSceneCount = pInfo->scene_count;
        s.bYFlag = pInfo->y_flag;
    }
    return entry.tSummary;
}

void CProjectSummaryCache::Forget(const std::string &strPath)
{
    m_entries.erase(strPath);
}
