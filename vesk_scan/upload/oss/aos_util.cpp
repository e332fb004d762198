/*
 * Provides string helpers for the client. It percent-encodes URIs and query strings within length
 * limits and formats GMT dates for HTTP headers. It splits an endpoint into scheme and host,
 * detects IPv4 hosts, and trims blanks. It also does base64 encoding, HMAC-SHA1 through OpenSSL,
 * and strict 64-bit integer parsing with a fallback value.
 */
#include "upload/oss/aos_util.h"

#include "upload/oss/aos_log.h"
#include "upload/oss/aos_status.h"

#include <apr_base64.h>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/hmac.h>

static constexpr const char kAosLogSource[] = "aos_util.c";

namespace
{

bool StaysUnencoded(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also matches the terminating NUL, so that byte is excluded explicitly. The slash
    // stays literal, so URI paths keep their separators.
    return strchr("-_.!~*'()/", c) != nullptr && c != '\0';
}

bool StartsWith(const std::string &strText, const char *pszPrefix)
{
    return strText.compare(0, strlen(pszPrefix), pszPrefix) == 0;
}

} // namespace

int aos_url_encode(const std::string &strIn, std::string &strOut, size_t nMaxLen)
{
    static const char kHex[] = "0123456789ABCDEF";
    strOut.clear();
    // The limit applies to the raw length; an over-long input leaves the output empty.
    if (strIn.size() > nMaxLen)
        return AOSE_INVALID_ARGUMENT;
    strOut.reserve(strIn.size() * 3);
    for (unsigned char c : strIn) {
        if (StaysUnencoded(c)) {
            strOut += static_cast<char>(c);
        } else if (c == ' ') {
            strOut += "%20";
        } else {
            strOut += '%';
            strOut += kHex[c >> 4];
            strOut += kHex[c & 0x0F];
        }
    }
    return AOSE_OK;
}

int aos_query_params_to_string(const apr_table_t *pQuery, std::string &strOut)
{
    strOut.clear();
    const apr_array_header_t *pArr = apr_table_elts(pQuery);
    const auto *pElts = reinterpret_cast<const apr_table_entry_t *>(pArr->elts);
    for (int i = 0; i < pArr->nelts; ++i) {
        // A null value counts as empty.
        std::string strKey = pElts[i].key, strValue = pElts[i].val ? pElts[i].val : "";
        if (strKey.size() > AOS_MAX_QUERY_ARG_LEN) {
            aos_error_log("query params args too big, key:%s.", strKey.c_str());
            return AOSE_INVALID_ARGUMENT;
        }
        if (strValue.size() > AOS_MAX_QUERY_ARG_LEN) {
            aos_error_log("query params args too big, value:%s.", strValue.c_str());
            return AOSE_INVALID_ARGUMENT;
        }
        std::string strEncKey, strEncValue;
        // The results are not checked because both raw lengths already passed the same limit.
        aos_url_encode(strKey, strEncKey, AOS_MAX_QUERY_ARG_LEN);
        aos_url_encode(strValue, strEncValue, AOS_MAX_QUERY_ARG_LEN);
        // The first pair starts with "?" and later ones with "&". A key with an empty value is
        // written alone: {"partNumber":"3","uploadId":"x"} gives "?partNumber=3&uploadId=x".
        std::string strPiece = (i == 0 ? "?" : "&") + strEncKey;
        if (!strValue.empty())
            strPiece += "=" + strEncValue;
        // Encoding can triple the length, so a pair that passed the raw checks can still fail
        // here. The piece must also be strictly shorter than the limit.
        if (strPiece.size() >= AOS_MAX_QUERY_ARG_LEN) {
            aos_error_log("query params args too big, %s.", strPiece.c_str());
            return AOSE_INVALID_ARGUMENT;
        }
        strOut += strPiece;
    }
    return AOSE_OK;
}

std::string aos_get_gmt_str_time(time_t tWhen)
{
    static const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    tm tGmt{};
    // The fixed English names make the text independent of the locale, in the form "Day, DD Mon
    // YYYY HH:MM:SS GMT".
    gmtime_r(&tWhen, &tGmt);
    char szText[AOS_MAX_GMT_TIME_LEN];
    snprintf(szText, sizeof(szText), "%s, %.2d %s %.4d %.2d:%.2d:%.2d GMT", kDays[tGmt.tm_wday], tGmt.tm_mday,
             kMonths[tGmt.tm_mon], tGmt.tm_year + 1900, tGmt.tm_hour, tGmt.tm_min, tGmt.tm_sec);
    return szText;
}

std::string aos_endpoint_scheme(const std::string &strEndpoint)
{
    if (StartsWith(strEndpoint, "https://"))
        return "https://";
    if (StartsWith(strEndpoint, "http://"))
        return "http://";
    // An endpoint with no scheme yields an empty string, so its host is the whole endpoint.
    return "";
}

std::string aos_endpoint_host(const std::string &strEndpoint)
{
    return strEndpoint.substr(aos_endpoint_scheme(strEndpoint).size());
}

bool aos_host_is_ipv4(const std::string &strHost)
{
    // "127.0.0.1:9000" is an address too: the port does not make it a domain.
    std::string strAddr = strHost.substr(0, strHost.find(':'));
    in_addr tAddr{};
    if (inet_pton(AF_INET, strAddr.c_str(), &tAddr) != 1)
        return false;
    // The all-zero address is not counted as an address, and a host containing letters fails
    // inet_pton.
    return tAddr.s_addr != 0;
}

std::string aos_trim(const std::string &strText)
{
    // Only spaces and tabs are removed; a string made only of blanks gives an empty result.
    size_t nBegin = strText.find_first_not_of(" \t");
    if (nBegin == std::string::npos)
        return "";
    size_t nEnd = strText.find_last_not_of(" \t");
    return strText.substr(nBegin, nEnd - nBegin + 1);
}

std::string aos_base64_encode(const unsigned char *pData, size_t nLen)
{
    // The length APR reports includes the NUL: for 3 input bytes it is 5, and the string is cut
    // back to the 4 characters.
    std::string strOut(static_cast<size_t>(apr_base64_encode_len(static_cast<int>(nLen))), '\0');
    int nWritten = apr_base64_encode(strOut.data(), reinterpret_cast<const char *>(pData), static_cast<int>(nLen));
    strOut.resize(nWritten > 0 ? static_cast<size_t>(nWritten - 1) : 0); // the count includes the NUL
    return strOut;
}

std::string aos_hmac_sha1(const std::string &strKey, const std::string &strMessage)
{
    unsigned char szDigest[EVP_MAX_MD_SIZE];
    unsigned int nDigestLen = 0;
    // The result is the raw binary digest (20 bytes for SHA-1), not text. An empty string means
    // HMAC failed.
    if (HMAC(EVP_sha1(), strKey.data(), static_cast<int>(strKey.size()),
             reinterpret_cast<const unsigned char *>(strMessage.data()), strMessage.size(), szDigest,
             &nDigestLen) == nullptr)
        return "";
    return std::string(reinterpret_cast<char *>(szDigest), nDigestLen);
}

int64_t aos_atoi64(const char *pszText, int64_t nFallback)
{
    if (pszText == nullptr || *pszText == '\0')
        return nFallback;
    char *pEnd = nullptr;
    errno = 0;
    long long nValue = strtoll(pszText, &pEnd, 10);
    // The whole text must be a number: "12x", a value out of range (ERANGE) and trailing blanks
    // all give the fallback. strtoll skips leading blanks, so " 42" still gives 42.
    if (errno != 0 || pEnd == pszText || *pEnd != '\0')
        return nFallback;
    return nValue;
}
