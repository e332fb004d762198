/*
 * Reads object storage XML replies and writes the multipart completion body with Mini-XML. XmlDoc
 * owns one parse tree and hands out its document element through Root(). Each parser builds an
 * XmlDoc from the reply body and fails only when no root element came out. It then reads the
 * root's direct children with XmlChildText and walks repeated entries (Part, Upload) in document
 * order. The list parsers append to the caller's vectors without clearing them.
 */
#include "upload/oss/oss_xml.h"

#include <cstdlib>
#include <cstring>

namespace
{

// Mini-XML keeps an "<?xml ...?>" declaration and "<!...>" nodes as elements whose name starts
// with '?' or '!', so the first character of the name separates them from real elements.
bool IsDeclaration(mxml_node_t *pNode)
{
    const char *pszName = mxmlGetElement(pNode);
    return pszName != nullptr && (pszName[0] == '?' || pszName[0] == '!');
}

// Text nodes and declarations are skipped; returns nullptr when the parent holds no real element.
mxml_node_t *FirstChildElement(mxml_node_t *pParent)
{
    for (mxml_node_t *pNode = mxmlGetFirstChild(pParent); pNode != nullptr; pNode = mxmlGetNextSibling(pNode)) {
        if (mxmlGetType(pNode) == MXML_ELEMENT && !IsDeclaration(pNode))
            return pNode;
    }
    return nullptr;
}

// A truncated listing says so with "true"; only "false" means complete.
int ParseTruncated(const std::string &strText)
{
    // An absent IsTruncated element reaches here as "" and so counts as truncated.
    return strText == "false" ? 0 : 1;
}

} // namespace

XmlDoc::XmlDoc(const std::string &strXml)
{
    // Parsed under a holder node of our own: on malformed text Mini-XML frees
    // only the first node it made, and the others would leak without a parent
    // that this object deletes. The declaration and the document's element
    // are then siblings under the holder.
    m_pTree = mxmlNewElement(MXML_NO_PARENT, "holder");
    if (m_pTree == nullptr || mxmlLoadString(m_pTree, strXml.c_str(), MXML_OPAQUE_CALLBACK) == nullptr)
        return;
    // m_pRoot stays nullptr when the holder could not be made or the text did not parse, which is
    // what every parser tests through Root().
    m_pRoot = FirstChildElement(m_pTree);
}

XmlDoc::~XmlDoc()
{
    // Deleting the holder frees the whole tree, m_pRoot included; copying is deleted so no two
    // objects free the same tree.
    if (m_pTree != nullptr)
        mxmlDelete(m_pTree);
}

// Only direct children are searched, in document order; an element with no text child yields ""
// just like an absent one.
std::string XmlChildText(mxml_node_t *pParent, const char *pszName)
{
    for (mxml_node_t *pNode = mxmlGetFirstChild(pParent); pNode != nullptr; pNode = mxmlGetNextSibling(pNode)) {
        const char *pszElement = mxmlGetElement(pNode);
        if (mxmlGetType(pNode) != MXML_ELEMENT || pszElement == nullptr || strcmp(pszElement, pszName) != 0)
            continue;
        const char *pszText = mxmlGetOpaque(pNode);
        return pszText != nullptr ? pszText : "";
    }
    return "";
}

bool oss_upload_id_parse_from_body(const std::string &strBody, std::string &strUploadId)
{
    XmlDoc tDoc(strBody);
    if (tDoc.Root() == nullptr)
        return false;
    // MXML_DESCEND searches every level below the root, so the first UploadId at any depth is
    // taken; a parsed reply without one still returns true, with an empty id.
    mxml_node_t *pNode = mxmlFindElement(tDoc.Root(), tDoc.Root(), "UploadId", nullptr, nullptr, MXML_DESCEND);
    const char *pszText = pNode != nullptr ? mxmlGetOpaque(pNode) : nullptr;
    strUploadId = pszText != nullptr ? pszText : "";
    return true;
}

bool oss_list_parts_parse_from_body(const std::string &strBody, ListUploadPartParams &tParams,
                                    std::vector<ListPartContent> &vParts)
{
    XmlDoc tDoc(strBody);
    mxml_node_t *pRoot = tDoc.Root();
    if (pRoot == nullptr)
        return false;
    tParams.nTruncated = ParseTruncated(XmlChildText(pRoot, "IsTruncated"));
    tParams.strNextPartNumberMarker = XmlChildText(pRoot, "NextPartNumberMarker");
    // MXML_DESCEND_FIRST scans only the root's direct children for the first Part, and
    // MXML_NO_DESCEND then steps through its following siblings, so Part elements nested deeper
    // are not taken.
    for (mxml_node_t *pPart = mxmlFindElement(pRoot, pRoot, "Part", nullptr, nullptr, MXML_DESCEND_FIRST);
         pPart != nullptr; pPart = mxmlFindElement(pPart, pRoot, "Part", nullptr, nullptr, MXML_NO_DESCEND)) {
        ListPartContent tPart;
        tPart.strPartNumber = XmlChildText(pPart, "PartNumber");
        tPart.strLastModified = XmlChildText(pPart, "LastModified");
        tPart.strETag = XmlChildText(pPart, "ETag");
        tPart.strSize = XmlChildText(pPart, "Size");
        vParts.push_back(tPart);
    }
    return true;
}

bool oss_list_multipart_uploads_parse_from_body(const std::string &strBody, ListMultipartUploadParams &tParams,
                                                std::vector<ListMultipartUploadContent> &vUploads)
{
    XmlDoc tDoc(strBody);
    mxml_node_t *pRoot = tDoc.Root();
    if (pRoot == nullptr)
        return false;
    tParams.nTruncated = ParseTruncated(XmlChildText(pRoot, "IsTruncated"));
    tParams.strNextKeyMarker = XmlChildText(pRoot, "NextKeyMarker");
    tParams.strNextUploadIdMarker = XmlChildText(pRoot, "NextUploadIdMarker");
    for (mxml_node_t *pUp = mxmlFindElement(pRoot, pRoot, "Upload", nullptr, nullptr, MXML_DESCEND_FIRST);
         pUp != nullptr; pUp = mxmlFindElement(pUp, pRoot, "Upload", nullptr, nullptr, MXML_NO_DESCEND)) {
        ListMultipartUploadContent tUpload;
        tUpload.strKey = XmlChildText(pUp, "Key");
        tUpload.strUploadId = XmlChildText(pUp, "UploadId");
        tUpload.strInitiated = XmlChildText(pUp, "Initiated");
        vUploads.push_back(tUpload);
    }
    return true;
}

std::string oss_build_complete_multipart_upload_body(const std::vector<CompletePartContent> &vParts)
{
    mxml_node_t *pDoc = mxmlNewXML("1.0");
    mxml_node_t *pRoot = mxmlNewElement(pDoc, "CompleteMultipartUpload");
    for (const CompletePartContent &tPart : vParts) {
        mxml_node_t *pPart = mxmlNewElement(pRoot, "Part");
        mxmlNewOpaque(mxmlNewElement(pPart, "PartNumber"), tPart.strPartNumber.c_str());
        mxmlNewOpaque(mxmlNewElement(pPart, "ETag"), tPart.strETag.c_str());
    }
    // The tree is freed as soon as the text is made; Mini-XML allocates that text with malloc,
    // hence free(). An empty vParts gives a CompleteMultipartUpload element with no Part children.
    char *pszXml = mxmlSaveAllocString(pDoc, MXML_NO_CALLBACK);
    mxmlDelete(pDoc);
    if (pszXml == nullptr)
        return "";
    std::string strXml = pszXml;
    free(pszXml);
    return strXml;
}
