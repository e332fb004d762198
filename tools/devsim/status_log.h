// The status lines of one scan ("type#code#text"), read by offset: the offset
// a reader gets back is the number of lines it has seen.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CStatusLog
{
public:
    void Append(int nType, int nCode, const std::string &strText);
    // Lines after nOffset (an offset past the end or below 0 reads nothing new);
    // nNewOffset is the count of lines so far.
    std::vector<std::string> From(int64_t nOffset, int64_t &nNewOffset) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_vLines;
};
