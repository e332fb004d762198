// libFuzzer target: the object storage replies the client parses (initiate
// multipart upload, list parts, list multipart uploads) on any bytes.
#include "upload/oss/oss_xml.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strBody(reinterpret_cast<const char *>(pData), nSize);
    std::string strUploadId;
    oss_upload_id_parse_from_body(strBody, strUploadId);
    ListUploadPartParams tParts;
    std::vector<ListPartContent> vParts;
    oss_list_parts_parse_from_body(strBody, tParts, vParts);
    ListMultipartUploadParams tUploads;
    std::vector<ListMultipartUploadContent> vUploads;
    oss_list_multipart_uploads_parse_from_body(strBody, tUploads, vUploads);
    XmlDoc doc(strBody);
    if (doc.Root() != nullptr)
        XmlChildText(doc.Root(), "UploadId");
    return 0;
}
