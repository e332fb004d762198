// XML read and written by the object storage client (Mini-XML).
#pragma once

#include "upload/oss/oss_define.h"

#include <mxml.h>
#include <string>
#include <vector>

// A parsed document; element texts are kept as they stand.
class XmlDoc
{
public:
    explicit XmlDoc(const std::string &strXml);
    ~XmlDoc();
    XmlDoc(const XmlDoc &) = delete;
    XmlDoc &operator=(const XmlDoc &) = delete;

    // The root element (after any declaration); nullptr when the text did not parse.
    mxml_node_t *Root() const { return m_pRoot; }

private:
    mxml_node_t *m_pTree = nullptr;
    mxml_node_t *m_pRoot = nullptr;
};

// Text of the first direct child element of that name; empty when absent.
std::string XmlChildText(mxml_node_t *pParent, const char *pszName);

// Each returns false when the reply cannot be parsed.
bool oss_upload_id_parse_from_body(const std::string &strBody, std::string &strUploadId);
bool oss_list_parts_parse_from_body(const std::string &strBody, ListUploadPartParams &tParams,
                                    std::vector<ListPartContent> &vParts);
bool oss_list_multipart_uploads_parse_from_body(const std::string &strBody, ListMultipartUploadParams &tParams,
                                                std::vector<ListMultipartUploadContent> &vUploads);

// The CompleteMultipartUpload document, parts in list order.
std::string oss_build_complete_multipart_upload_body(const std::vector<CompletePartContent> &vParts);
