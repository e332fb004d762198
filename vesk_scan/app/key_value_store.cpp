/*
 * Loads a key=value text file into a sorted map and writes it back whole. Load keeps the path for
 * Save, converts each line to UTF-8, strips its blanks and keeps the first value seen for each
 * key. SaveAs rebuilds the text in key order and replaces the file through a renamed temporary.
 */
#include "app/key_value_store.h"

#include "app/regular_file.h"
#include "app/text_encoding.h"
#include "app/unique_fd.h"

#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string StripBlanks(const std::string &strLine)
{
    std::string strOut;
    for (char c : strLine) {
        // Blanks inside a value go too: "a b = c d" gives key "ab" and value "cd".
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            strOut.push_back(c);
    }
    return strOut;
}

// Through a temporary file in the same folder, so that a crash leaves the old
// file or the new one, never half of one.
bool WriteFileAtomic(const std::string &strPath, const std::string &strText)
{
    std::string strTemp = strPath + ".tmp";
    CUniqueFd fd(open(strTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.Valid())
        return false;
    // The fsync puts the new text on disk before the rename lets it replace the old file.
    bool bOk = WriteAll(fd.Get(), strText.data(), strText.size()) && fsync(fd.Get()) == 0;
    fd.Reset();
    if (!bOk || std::rename(strTemp.c_str(), strPath.c_str()) != 0) {
        // On any failure the temporary file is removed and the existing file is left as it was.
        unlink(strTemp.c_str());
        return false;
    }
    return true;
}

} // namespace

bool CKeyValueStore::Load(const std::string &strPath)
{
    m_strPath = strPath;
    // Entries from an earlier Load are dropped, and the path is kept even when the file is
    // missing, so a later Save creates it.
    m_mapValues.clear();
    std::string strText, strWhy;
    switch (ReadRegularFile(strPath, strText, &strWhy)) {
    case FileReadResult::Ok:
        break;
    case FileReadResult::Missing:
        return true;
    default:
        fprintf(stderr, "%s\n", strWhy.c_str());
        return false;
    }
    std::istringstream in(strText);
    std::string strLine;
    while (std::getline(in, strLine)) {
        strLine = StripBlanks(TextToUtf8(strLine));
        if (strLine.empty() || strLine[0] == ';' || strLine[0] == '#')
            continue;
        size_t nEq = strLine.find('=');
        if (nEq == std::string::npos)
            continue;
        // emplace ignores a key that is already present, so the first occurrence wins; "k=a=b"
        // gives key "k" and value "a=b".
        m_mapValues.emplace(strLine.substr(0, nEq), strLine.substr(nEq + 1));
    }
    return true;
}

bool CKeyValueStore::Get(const std::string &strKey, std::string &strValue) const
{
    auto it = m_mapValues.find(strKey);
    if (it == m_mapValues.end())
        return false;
    strValue = it->second;
    return true;
}

void CKeyValueStore::Set(const std::string &strKey, const std::string &strValue)
{
    m_mapValues[strKey] = strValue;
}

bool CKeyValueStore::Save() const
{
    return SaveAs(m_strPath);
}

bool CKeyValueStore::SaveAs(const std::string &strPath) const
{
    if (strPath.empty())
        return false;
    std::string strText;
    for (const auto &[strKey, strValue] : m_mapValues)
        strText += strKey + '=' + strValue + '\n';
    return WriteFileAtomic(strPath, strText);
}
