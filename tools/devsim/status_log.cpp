/*
 * Keeps the status lines in memory in arrival order. Append echoes each line to the simulator log
 * and stores it, and From returns the tail a reader has not seen yet.
 */
#include "status_log.h"

#include "sim_log.h"

void CStatusLog::Append(int nType, int nCode, const std::string &strText)
{
    std::string strLine = std::to_string(nType) + "#" + std::to_string(nCode) + "#" + strText;
    SimLog("status %s", strLine.c_str());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vLines.push_back(strLine);
}

std::vector<std::string> CStatusLog::From(int64_t nOffset, int64_t &nNewOffset) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nNewOffset = static_cast<int64_t>(m_vLines.size());
    if (nOffset < 0 || nOffset >= nNewOffset)
        return {};
    return std::vector<std::string>(m_vLines.begin() + nOffset, m_vLines.end());
}
