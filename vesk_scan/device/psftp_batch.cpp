/*
 * Quotes words for psftp batch lines and screens text for control bytes.
 */
#include "device/psftp_batch.h"

#include <algorithm>

std::string PsftpBatchWord(const std::string &strWord)
{
    // An empty word becomes "", and a"b c becomes "a""b c".
    if (!strWord.empty() && strWord.find_first_of(" \t\"") == std::string::npos)
        return strWord;
    std::string strQuoted = "\"";
    for (char c : strWord) {
        strQuoted += c;
        if (c == '"')
            strQuoted += '"';
    }
    return strQuoted + "\"";
}

bool HasUnsafeBatchText(const std::string &strText)
{
    // Bytes from 0x80 up pass.
    return std::any_of(strText.begin(), strText.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}
