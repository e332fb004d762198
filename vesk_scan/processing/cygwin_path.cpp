/*
 * Rewrites a Windows path into /cygdrive form by plain text replacement of the drive part, then of
 * every backslash.
 */
#include "processing/cygwin_path.h"

#include <algorithm>

namespace
{

void ReplaceAll(std::string &strText, const std::string &strFrom, const std::string &strTo)
{
    for (size_t nPos = strText.find(strFrom); nPos != std::string::npos;
         nPos = strText.find(strFrom, nPos + strTo.size()))
        strText.replace(nPos, strFrom.size(), strTo);
}

} // namespace

std::string ToCygwinPath(const std::string &strPath)
{
    std::string strResult = strPath;
    size_t nColon = strResult.find(':');
    if (nColon != std::string::npos) {
        std::string strDrive = strResult.substr(0, nColon + 1);
        std::string strReplacement = "/cygdrive/";
        // The drive text is everything before the first ':'. "ab:x" becomes "/cygdrive/bx", and a
        // leading ':' gives "/cygdrive/" with no letter.
        if (nColon > 0)
            strReplacement += strResult[nColon - 1];
        ReplaceAll(strResult, strDrive, strReplacement);
    }
    std::replace(strResult.begin(), strResult.end(), '\\', '/');
    return strResult;
}
