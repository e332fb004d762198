// A key=value text file (the LOCAL file, the registry file): blanks removed,
// '#' and ';' comment lines, the first occurrence of a key wins.
#pragma once

#include <map>
#include <string>

class CKeyValueStore
{
public:
    // A missing file gives an empty store; false only when it could not be read.
    bool Load(const std::string &strPath);
    // false when absent; strValue is then untouched.
    bool Get(const std::string &strKey, std::string &strValue) const;
    void Set(const std::string &strKey, const std::string &strValue);
    // Rewrites the loaded file, entries in ascending key order.
    bool Save() const;
    bool SaveAs(const std::string &strPath) const;

private:
    std::string m_strPath;
    std::map<std::string, std::string> m_mapValues;
};
