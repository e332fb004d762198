/*
 * Builds the service's XML replies as plain strings, and reads the part list from a completion
 * request body with Mini-XML. Every reply starts with the same declaration line. Values are placed
 * through Element, which escapes the text but writes the element name as given. ParseCompleteXml
 * is the only parser, and its tree is freed through a unique_ptr on every return.
 */
#include "ossd_xml.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mxml.h>

namespace
{

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string Element(const char *pszName, const std::string &strText)
{
    return std::string("<") + pszName + ">" + XmlEscape(strText) + "</" + pszName + ">";
}

struct TreeFree {
    void operator()(mxml_node_t *p) const { mxmlDelete(p); }
};

// Searches among pParent's children and returns the element's opaque text. A missing element or
// missing text gives "".
std::string ChildText(mxml_node_t *pParent, const char *pszName)
{
    mxml_node_t *pNode = mxmlFindElement(pParent, pParent, pszName, nullptr, nullptr, MXML_DESCEND_FIRST);
    const char *pszText = pNode != nullptr ? mxmlGetOpaque(pNode) : nullptr;
    return pszText != nullptr ? pszText : "";
}

} // namespace

// Escapes &, <, > and the double quote; the single quote and control bytes pass through unchanged.
// Example: a<b&"c" becomes a&lt;b&amp;&quot;c&quot;.
std::string XmlEscape(const std::string &strText)
{
    std::string strOut;
    for (char c : strText) {
        switch (c) {
        case '&':
            strOut += "&amp;";
            break;
        case '<':
            strOut += "&lt;";
            break;
        case '>':
            strOut += "&gt;";
            break;
        case '"':
            strOut += "&quot;";
            break;
        default:
            strOut += c;
        }
    }
    return strOut;
}

// Code, Message, RequestId and HostId come first. Then each extra pair becomes its own element, in
// the order given.
std::string ErrorXml(const std::string &strCode, const std::string &strMessage, const std::string &strRequestId,
                     const std::vector<std::pair<std::string, std::string>> &vExtra)
{
    std::string strXml = std::string(kDecl) + "<Error>\n  " + Element("Code", strCode) + "\n  " +
                         Element("Message", strMessage) + "\n  " + Element("RequestId", strRequestId) + "\n  " +
                         Element("HostId", "vesk-ossd") + "\n";
    for (const auto &[strName, strText] : vExtra)
        strXml += "  " + Element(strName.c_str(), strText) + "\n";
    return strXml + "</Error>\n";
}

std::string InitiateXml(const std::string &strBucket, const std::string &strKey, const std::string &strUploadId)
{
    return std::string(kDecl) + "<InitiateMultipartUploadResult>\n  " + Element("Bucket", strBucket) + "\n  " +
           Element("Key", strKey) + "\n  " + Element("UploadId", strUploadId) + "\n</InitiateMultipartUploadResult>\n";
}

std::string CompleteXml(const std::string &strBucket, const std::string &strKey, const std::string &strETag)
{
    return std::string(kDecl) + "<CompleteMultipartUploadResult>\n  " +
           Element("Location", "/" + strBucket + "/" + strKey) + "\n  " + Element("Bucket", strBucket) + "\n  " +
           Element("Key", strKey) + "\n  " + Element("ETag", strETag) + "\n</CompleteMultipartUploadResult>\n";
}

// Lists parts numbered above nMarker, at most nMax of them, and sets IsTruncated when one more
// part exists. NextPartNumberMarker is the last part listed, or nMarker when none are. Example:
// with parts 1, 2 and 3, nMarker 1 and nMax 1, part 2 is listed with next marker 2 and truncated
// true.
std::string ListPartsXml(const UploadRecord &tUpload, int nMarker, int nMax)
{
    std::string strParts;
    int nCount = 0, nLast = nMarker;
    bool bTruncated = false;
    for (auto it = tUpload.mapParts.upper_bound(nMarker); it != tUpload.mapParts.end(); ++it) {
        if (nCount == nMax) {
            bTruncated = true;
            break;
        }
        const PartRecord &tPart = it->second;
        strParts += "  <Part>" + Element("PartNumber", std::to_string(tPart.nNumber)) +
                    Element("LastModified", tPart.strLastModified) + Element("ETag", tPart.strETag) +
                    Element("Size", std::to_string(tPart.nSize)) + "</Part>\n";
        nLast = tPart.nNumber;
        ++nCount;
    }
    return std::string(kDecl) + "<ListPartsResult>\n  " + Element("Bucket", tUpload.strBucket) +
           Element("Key", tUpload.strKey) + Element("UploadId", tUpload.strUploadId) +
           Element("PartNumberMarker", std::to_string(nMarker)) +
           Element("NextPartNumberMarker", std::to_string(nLast)) + Element("MaxParts", std::to_string(nMax)) +
           Element("IsTruncated", bTruncated ? "true" : "false") + "\n" + strParts + "</ListPartsResult>\n";
}

std::string ListUploadsXml(const std::string &strBucket, const std::string &strPrefix,
                           const std::vector<UploadRecord> &vUploads, int nMax)
{
    std::string strItems, strNextKey, strNextId;
    // At most nMax uploads are listed. The key and id of the last one listed become the next
    // markers, or stay empty when none are listed. IsTruncated is true only when some uploads were
    // left out.
    size_t nCount = std::min(vUploads.size(), static_cast<size_t>(nMax));
    for (size_t i = 0; i < nCount; ++i) {
        strItems += "  <Upload>" + Element("Key", vUploads[i].strKey) + Element("UploadId", vUploads[i].strUploadId) +
                    Element("Initiated", vUploads[i].strInitiated) + "</Upload>\n";
        strNextKey = vUploads[i].strKey;
        strNextId = vUploads[i].strUploadId;
    }
    bool bTruncated = vUploads.size() > nCount;
    return std::string(kDecl) + "<ListMultipartUploadsResult>\n  " + Element("Bucket", strBucket) +
           Element("Prefix", strPrefix) + Element("MaxUploads", std::to_string(nMax)) +
           Element("IsTruncated", bTruncated ? "true" : "false") + Element("NextKeyMarker", strNextKey) +
           Element("NextUploadIdMarker", strNextId) + "\n" + strItems + "</ListMultipartUploadsResult>\n";
}

bool ParseCompleteXml(const std::string &strBody, std::vector<std::pair<int, std::string>> &vParts)
{
    // The opaque callback keeps each element's text as one string, so values with spaces stay
    // whole.
    std::unique_ptr<mxml_node_t, TreeFree> pTree(mxmlLoadString(nullptr, strBody.c_str(), MXML_OPAQUE_CALLBACK));
    if (!pTree)
        return false;
    // MXML_DESCEND searches the whole tree, so the root element may sit anywhere below the
    // document node.
    mxml_node_t *pRoot =
        mxmlFindElement(pTree.get(), pTree.get(), "CompleteMultipartUpload", nullptr, nullptr, MXML_DESCEND);
    if (pRoot == nullptr)
        return false;
    // Walks the root's Part children in document order. Complete then checks this order for rising
    // numbers.
    for (mxml_node_t *pPart = mxmlFindElement(pRoot, pRoot, "Part", nullptr, nullptr, MXML_DESCEND_FIRST);
         pPart != nullptr; pPart = mxmlFindElement(pPart, pRoot, "Part", nullptr, nullptr, MXML_NO_DESCEND)) {
        std::string strNumber = ChildText(pPart, "PartNumber");
        char *pEnd = nullptr;
        long nNumber = strtol(strNumber.c_str(), &pEnd, 10);
        // An empty or non-numeric PartNumber rejects the whole body. A missing ETag is kept as
        // empty text for Complete to compare. A body with no Part elements succeeds with an empty
        // list, which Complete answers with MalformedXML.
        if (strNumber.empty() || *pEnd != '\0')
            return false;
        vParts.emplace_back(static_cast<int>(nNumber), ChildText(pPart, "ETag"));
    }
    return true;
}
