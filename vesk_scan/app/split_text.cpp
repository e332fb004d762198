/*
 * Example: "a,,b" split at ',' finds commas at 1 and 2 and gives "a", "", "b". An empty text gives
 * one empty field, and for the last field npos minus nStart makes substr take the rest.
 */
#include "app/split_text.h"

std::vector<std::string> SplitText(const std::string &strText, char cSep)
{
    std::vector<std::string> v;
    size_t nStart = 0;
    for (;;) {
        size_t nPos = strText.find(cSep, nStart);
        v.push_back(strText.substr(nStart, nPos - nStart));
        if (nPos == std::string::npos)
            return v;
        nStart = nPos + 1;
    }
}
