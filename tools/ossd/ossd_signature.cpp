/*
 * Rebuilds on the server side the version-1 string to sign from a received request and checks the
 * Authorization header's HMAC-SHA1 signature against it. ServerStringToSign joins the method,
 * Content-MD5, Content-Type, the date, the canonical x-oss- headers and the canonical resource.
 * VerifySignature then looks up the key id, checks the date's skew, signs that string with the
 * key's secret and compares the base64 text. Each refusal is a 403 SignatureCheck with a code and
 * message, and only a signature mismatch also carries the server's string to sign.
 */
#include "ossd_signature.h"

#include <algorithm>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <set>
#include <vector>

namespace
{

// Query parameters that take part in the canonical resource; any other parameter is left out of
// the signed string. The set is built once, on first use.
const std::set<std::string> &SubResources()
{
    static const std::set<std::string> s_set = {"acl",
                                                "uploadId",
                                                "uploads",
                                                "partNumber",
                                                "response-content-type",
                                                "response-content-language",
                                                "response-expires",
                                                "response-cache-control",
                                                "response-content-disposition",
                                                "response-content-encoding",
                                                "append",
                                                "position",
                                                "lifecycle",
                                                "delete",
                                                "live",
                                                "status",
                                                "comp",
                                                "vod",
                                                "startTime",
                                                "endTime",
                                                "x-oss-process"};
    return s_set;
}

// Each char goes through unsigned char before tolower, so bytes above 127 never reach it as
// negative values.
std::string Lower(std::string strText)
{
    std::transform(strText.begin(), strText.end(), strText.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return strText;
}

// Strips only spaces and tabs from both ends, so "  a b\t" gives "a b". An empty or all-blank
// value gives "" because find_first_not_of returns npos.
std::string Trim(const std::string &strText)
{
    size_t nBegin = strText.find_first_not_of(" \t");
    if (nBegin == std::string::npos)
        return "";
    return strText.substr(nBegin, strText.find_last_not_of(" \t") - nBegin + 1);
}

// Names are lower-cased and values trimmed, then the pairs are sorted by name (value on ties) and
// each is written as "name:value\n". Example: X-OSS-Meta-B: 2 and x-oss-date: d give
// "x-oss-date:d\nx-oss-meta-b:2\n". With no such headers the result is empty, and the resource
// follows the date line directly.
std::string CanonicalHeaders(const httplib::Request &req)
{
    std::vector<std::pair<std::string, std::string>> vHeaders;
    for (const auto &[strName, strValue] : req.headers) {
        std::string strLower = Lower(strName);
        // A name shorter than six characters compares unequal here and is skipped.
        if (strLower.compare(0, 6, "x-oss-") == 0)
            vHeaders.emplace_back(strLower, Trim(strValue));
    }
    std::sort(vHeaders.begin(), vHeaders.end());
    std::string strOut;
    for (const auto &[strName, strValue] : vHeaders)
        strOut += strName + ":" + strValue + "\n";
    return strOut;
}

// Starts from the path as received, then appends only the sub-resource parameters sorted by name:
// the first after '?', the rest after '&'. A parameter with an empty value is written without '='.
// Example: /b/k with uploadId=7 and acl= gives "/b/k?acl&uploadId=7".
std::string CanonicalResource(const httplib::Request &req)
{
    std::vector<std::pair<std::string, std::string>> vSub;
    for (const auto &[strName, strValue] : req.params) {
        if (SubResources().count(strName) != 0)
            vSub.emplace_back(strName, strValue);
    }
    std::sort(vSub.begin(), vSub.end());
    std::string strOut = req.path;
    for (size_t i = 0; i < vSub.size(); ++i) {
        strOut += (i == 0 ? "?" : "&") + vSub[i].first;
        if (!vSub[i].second.empty())
            strOut += "=" + vSub[i].second;
    }
    return strOut;
}

// x-oss-date, when present, replaces Date both in the signed string and in the skew check, so both
// see the same value.
std::string RequestDate(const httplib::Request &req)
{
    return req.has_header("x-oss-date") ? req.get_header_value("x-oss-date") : req.get_header_value("Date");
}

// The SHA-1 digest is 20 bytes, which EVP_EncodeBlock turns into 28 base64 characters plus a NUL,
// well within szOut.
std::string Sign(const std::string &strSecret, const std::string &strToSign)
{
    unsigned char szDigest[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    HMAC(EVP_sha1(), strSecret.data(), static_cast<int>(strSecret.size()),
         reinterpret_cast<const unsigned char *>(strToSign.data()), strToSign.size(), szDigest, &nLen);
    unsigned char szOut[64];
    int nOut = EVP_EncodeBlock(szOut, szDigest, static_cast<int>(nLen));
    return std::string(reinterpret_cast<char *>(szOut), static_cast<size_t>(nOut));
}

SignatureCheck Refuse(const char *pszCode, const std::string &strMessage, const std::string &strToSign = "")
{
    SignatureCheck tCheck;
    tCheck.nStatus = 403;
    tCheck.strCode = pszCode;
    tCheck.strMessage = strMessage;
    tCheck.strStringToSign = strToSign;
    return tCheck;
}

// Accepts only the full RFC 1123 form ending in GMT; any text after it fails the parse. timegm
// reads the fields as UTC, so the server's own zone plays no part.
bool ParseHttpDate(const std::string &strDate, time_t &tWhen)
{
    tm tParsed{};
    const char *pszEnd = strptime(strDate.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tParsed);
    if (pszEnd == nullptr || *pszEnd != '\0')
        return false;
    tWhen = timegm(&tParsed);
    return true;
}

} // namespace

// Parts are joined by newlines. An absent Content-MD5 or Content-Type leaves an empty line,
// because get_header_value returns an empty value for a missing header.
std::string ServerStringToSign(const httplib::Request &req)
{
    return req.method + "\n" + req.get_header_value("Content-MD5") + "\n" + req.get_header_value("Content-Type") +
           "\n" + RequestDate(req) + "\n" + CanonicalHeaders(req) + CanonicalResource(req);
}

// Checks run in a fixed order: header form, key id, date, skew, then signature. This means an
// unknown key is reported before any date problem. On success only strKeyId is set, and nStatus
// stays 200.
SignatureCheck VerifySignature(const httplib::Request &req, const std::map<std::string, std::string> &mapKeys,
                               time_t tNow, int nMaxSkew)
{
    std::string strToSign = ServerStringToSign(req);
    std::string strAuth = req.get_header_value("Authorization");
    // The header must read "OSS keyid:signature". A missing prefix or colon is answered as a
    // mismatch, not as an unknown key.
    if (strAuth.compare(0, 4, "OSS ") != 0 || strAuth.find(':') == std::string::npos)
        return Refuse("SignatureDoesNotMatch",
                      "The request signature we calculated does not match the signature you "
                      "provided. Check your key and signing method.",
                      strToSign);
    size_t nColon = strAuth.find(':');
    // The key id lies between the prefix and the first colon. The signature is everything after
    // that colon.
    std::string strKeyId = strAuth.substr(4, nColon - 4);
    auto it = mapKeys.find(strKeyId);
    if (it == mapKeys.end())
        return Refuse("InvalidAccessKeyId", "The OSS Access Key Id you provided does not exist in our records.");
    time_t tWhen = 0;
    if (!ParseHttpDate(RequestDate(req), tWhen))
        return Refuse("AccessDenied", "OSS authentication requires a valid Date.");
    // The bounds are inclusive. With tNow 1000 and nMaxSkew 900, dates from 100 to 1900 pass.
    if (tWhen > tNow + nMaxSkew || tWhen < tNow - nMaxSkew)
        return Refuse("RequestTimeTooSkewed",
                      "The difference between the request time and the current time is too large.");
    if (strAuth.substr(nColon + 1) != Sign(it->second, strToSign))
        return Refuse("SignatureDoesNotMatch",
                      "The request signature we calculated does not match the signature you "
                      "provided. Check your key and signing method.",
                      strToSign);
    SignatureCheck tOk;
    tOk.strKeyId = strKeyId;
    return tOk;
}
