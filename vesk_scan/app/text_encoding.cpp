#include "app/text_encoding.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace
{

// Length of the UTF-8 sequence that starts with byte c, 0 when c cannot start one.
int SequenceLength(unsigned char c)
{
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

bool ValidSecondByte(unsigned char cLead, unsigned char c)
{
    // Overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
    if (cLead == 0xE0)
        return c >= 0xA0 && c <= 0xBF;
    if (cLead == 0xED)
        return c >= 0x80 && c <= 0x9F;
    if (cLead == 0xF0)
        return c >= 0x90 && c <= 0xBF;
    if (cLead == 0xF4)
        return c >= 0x80 && c <= 0x8F;
    return c >= 0x80 && c <= 0xBF;
}

class CIconv
{
public:
    CIconv(const char *pszTo, const char *pszFrom) : m_cd(iconv_open(pszTo, pszFrom)) {}
    ~CIconv()
    {
        if (Valid())
            iconv_close(m_cd);
    }
    CIconv(const CIconv &) = delete;
    CIconv &operator=(const CIconv &) = delete;
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

bool IsValidUtf8(std::string_view svText)
{
    size_t i = 0;
    while (i < svText.size()) {
        // Project files are mostly ASCII: eight such bytes at a time.
        if (i + sizeof(uint64_t) <= svText.size()) {
            uint64_t nWord;
            memcpy(&nWord, svText.data() + i, sizeof nWord);
            if ((nWord & 0x8080808080808080ULL) == 0) {
                i += sizeof nWord;
                continue;
            }
        }
        unsigned char cLead = static_cast<unsigned char>(svText[i]);
        int nLen = SequenceLength(cLead);
        if (nLen == 0 || i + nLen > svText.size())
            return false;
        for (int j = 1; j < nLen; ++j) {
            unsigned char c = static_cast<unsigned char>(svText[i + j]);
            if (j == 1 ? !ValidSecondByte(cLead, c) : (c < 0x80 || c > 0xBF))
                return false;
        }
        i += nLen;
    }
    return true;
}

std::string TextToUtf8(const std::string &strText)
{
    if (IsValidUtf8(strText))
        return strText;
    CIconv conv("UTF-8", "GBK");
    if (!conv.Valid())
        return strText;
    std::string strOut;
    std::string strIn = strText;
    char *pIn = strIn.data();
    size_t nInLeft = strIn.size();
    char szBuf[4096];
    while (nInLeft > 0) {
        char *pOut = szBuf;
        size_t nOutLeft = sizeof(szBuf);
        size_t nRet = iconv(conv.Get(), &pIn, &nInLeft, &pOut, &nOutLeft);
        strOut.append(szBuf, pOut - szBuf);
        if (nRet == static_cast<size_t>(-1) && errno != E2BIG) {
            // A byte that is not GBK either: mark it and go on after it.
            strOut.push_back('?');
            ++pIn;
            --nInLeft;
        }
    }
    return strOut;
}

std::string_view Utf8Prefix(std::string_view svText, size_t nMaxBytes)
{
    if (svText.size() <= nMaxBytes)
        return svText;
    size_t n = nMaxBytes;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(svText[n]) & 0xC0) == 0x80)
        --n;
    return svText.substr(0, n);
}
