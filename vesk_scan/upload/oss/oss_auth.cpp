/*
 * Builds and applies the version 1 request signature. The x-oss-* headers are lowercased, trimmed,
 * sorted by name and written as "name:value\n" lines. The resource gets the listed sub-resource
 * query parameters in sorted order. Both are joined with the method, Content-MD5, Content-Type and
 * date into the string to sign, and HMAC-SHA1 with the secret plus Base64 turns that into the
 * Authorization value. oss_sign_request runs the steps in that order and makes sure a date header
 * exists before the string to sign is built.
 */
#include "upload/oss/oss_auth.h"

#include "upload/oss/aos_log.h"
#include "upload/oss/aos_status.h"
#include "upload/oss/aos_util.h"

#include <algorithm>
#include <apr_strings.h>
#include <strings.h>
#include <utility>
#include <vector>

static constexpr const char kAosLogSource[] = "oss_auth.c";

namespace
{

// Only query parameters named here go into the canonical resource; others such as "max-parts" or
// "prefix" are sent with the request but are not signed.
const char *const kSubResources[] = {
    "acl",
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
    "x-oss-process",
};

// The match is an exact strcmp, so case counts: "uploadid" is not a sub-resource.
bool IsSubResource(const char *pszName)
{
    for (const char *pszSub : kSubResources) {
        if (strcmp(pszSub, pszName) == 0)
            return true;
    }
    return false;
}

using NameValue = std::pair<std::string, std::string>;

// The service sorts by name in plain byte order ("x-oss-meta-a10" before
// "x-oss-meta-a9"); a natural or case-folding order signs a different text
// and the request is refused.
void SortByName(std::vector<NameValue> &vItems)
{
    // The sort is stable, so entries with the same name, which an APR table allows, keep their
    // table order.
    std::stable_sort(vItems.begin(), vItems.end(),
                     [](const NameValue &a, const NameValue &b) { return a.first < b.first; });
}

// Every entry is copied in table order, duplicates included; a null value becomes "", so later
// concatenation never meets a null pointer.
std::vector<NameValue> TableItems(const apr_table_t *pTable)
{
    std::vector<NameValue> vItems;
    const apr_array_header_t *pArr = apr_table_elts(pTable);
    const auto *pElts = reinterpret_cast<const apr_table_entry_t *>(pArr->elts);
    for (int i = 0; i < pArr->nelts; ++i)
        vItems.emplace_back(pElts[i].key, pElts[i].val ? pElts[i].val : "");
    return vItems;
}

const char *MethodName(HttpMethod eMethod)
{
    static const char *kNames[] = {"GET", "HEAD", "PUT", "POST", "DELETE"};
    // Indexing by the enum value works because HTTP_GET..HTTP_DELETE are 0..4 in the same order as
    // kNames; any other value is signed as "GET".
    return eMethod >= HTTP_GET && eMethod <= HTTP_DELETE ? kNames[eMethod] : "GET";
}

std::string HeaderOrEmpty(const apr_table_t *pHeaders, const char *pszName)
{
    const char *pszValue = apr_table_get(pHeaders, pszName);
    // A missing header still gives an empty line in the string to sign, e.g. no Content-MD5 and no
    // Content-Type give "PUT\n\n\n<date>\n...".
    return pszValue != nullptr ? pszValue : "";
}

} // namespace

int oss_get_canonicalized_headers(const apr_table_t *pHeaders, std::string &strOut)
{
    strOut.clear();
    std::vector<NameValue> vOss;
    for (NameValue &tItem : TableItems(pHeaders)) {
        // The prefix test ignores case and the name is then lowercased, so "X-Oss-Meta-A" and
        // "x-oss-meta-a" end up under the same name.
        if (strncasecmp(tItem.first.c_str(), "x-oss-", 6) != 0)
            continue;
        std::transform(tItem.first.begin(), tItem.first.end(), tItem.first.begin(),
                       [](unsigned char c) { return static_cast<char>(tolower(c)); });
        vOss.push_back(std::move(tItem));
    }
    SortByName(vOss);
    for (const NameValue &tItem : vOss) {
        std::string strLine = tItem.first + ":" + aos_trim(tItem.second);
        // The limit is per line: name, colon and trimmed value, without the newline. On failure
        // strOut keeps the lines already written.
        if (strLine.size() > OSS_MAX_HEADER_LINE_LEN) {
            aos_error_log("user meta header too many, %d > %d.", static_cast<int>(strLine.size()),
                          static_cast<int>(OSS_MAX_HEADER_LINE_LEN));
            return AOSE_INVALID_ARGUMENT;
        }
        strOut += strLine + "\n";
    }
    return AOSE_OK;
}

// Example: resource "/bkt/obj" with query uploadId=abc, partNumber=3, max-parts=1000 gives
// "/bkt/obj?partNumber=3&uploadId=abc". An empty value such as "uploads" is written without "=",
// as "?uploads".
int oss_get_canonicalized_resource(const std::string &strResource, const apr_table_t *pQuery, std::string &strOut)
{
    strOut = strResource;
    std::vector<NameValue> vSub;
    for (NameValue &tItem : TableItems(pQuery)) {
        if (IsSubResource(tItem.first.c_str()))
            vSub.push_back(std::move(tItem));
    }
    SortByName(vSub);
    bool bFirst = true;
    for (const NameValue &tItem : vSub) {
        std::string strPiece = (bFirst ? "?" : "&") + tItem.first;
        if (!tItem.second.empty())
            strPiece += "=" + tItem.second;
        // The length includes the leading "?" or "&", so a piece of exactly 1024 characters
        // already fails.
        if (strPiece.size() >= OSS_MAX_QUERY_ARG_LEN) {
            aos_error_log("http query params too long, %s.", strPiece.c_str());
            return AOSE_INVALID_ARGUMENT;
        }
        strOut += strPiece;
        bFirst = false;
    }
    return AOSE_OK;
}

int oss_get_string_to_sign(HttpMethod eMethod, const std::string &strCanonResource, const apr_table_t *pHeaders,
                           std::string &strOut)
{
    // x-oss-date wins over Date; with neither header present the request cannot be signed.
    std::string strDate = HeaderOrEmpty(pHeaders, "x-oss-date");
    if (strDate.empty())
        strDate = HeaderOrEmpty(pHeaders, "Date");
    if (strDate.empty()) {
        aos_error_log("http header date is empty.");
        return AOSE_INVALID_ARGUMENT;
    }
    std::string strCanonHeaders;
    int nResult = oss_get_canonicalized_headers(pHeaders, strCanonHeaders);
    if (nResult != AOSE_OK)
        return nResult;
    // Method, MD5, type and date each end with "\n". The canonical header lines carry their own
    // newlines, and the resource comes last with no trailing newline.
    strOut = std::string(MethodName(eMethod)) + "\n" + HeaderOrEmpty(pHeaders, "Content-MD5") + "\n" +
             HeaderOrEmpty(pHeaders, "Content-Type") + "\n" + strDate + "\n" + strCanonHeaders + strCanonResource;
    return AOSE_OK;
}

std::string oss_sign_string(const std::string &strStringToSign, const std::string &strKeyId,
                            const std::string &strKeySecret)
{
    // The secret is the HMAC key and the string to sign is the message; 20 digest bytes give 28
    // Base64 characters.
    std::string strDigest = aos_hmac_sha1(strKeySecret, strStringToSign);
    std::string strSignature =
        aos_base64_encode(reinterpret_cast<const unsigned char *>(strDigest.data()), strDigest.size());
    return "OSS " + strKeyId + ":" + strSignature;
}

int oss_sign_request(HttpRequest &tRequest, const ObjectStorageConfig &tConfig, time_t tNow)
{
    // strResource is "bucket/key" or "bucket/" as set by the request initializers; with the slash
    // the result must stay below 2047 characters.
    std::string strResource = "/" + tRequest.strResource;
    if (strResource.size() >= OSS_MAX_RESOURCE_LEN) {
        aos_error_log("http resource too long, %s.", strResource.c_str());
        return AOSE_INVALID_ARGUMENT;
    }
    // Date is only set when x-oss-date is absent, and apr_table_set replaces any Date already
    // there. This must happen before oss_get_string_to_sign, which fails without a date.
    if (apr_table_get(tRequest.pHeaders, "x-oss-date") == nullptr)
        apr_table_set(tRequest.pHeaders, "Date", aos_get_gmt_str_time(tNow).c_str());
    std::string strCanonResource, strToSign;
    int nResult = oss_get_canonicalized_resource(strResource, tRequest.pQueryParams, strCanonResource);
    if (nResult == AOSE_OK)
        nResult = oss_get_string_to_sign(tRequest.eMethod, strCanonResource, tRequest.pHeaders, strToSign);
    if (nResult != AOSE_OK)
        return nResult;
    std::string strAuth = oss_sign_string(strToSign, tConfig.strAccessKeyId, tConfig.strAccessKeySecret);
    // apr_table_set replaces an earlier Authorization, so signing the same request again leaves
    // one header.
    apr_table_set(tRequest.pHeaders, "Authorization", strAuth.c_str());
    return AOSE_OK;
}
