/*
 * Builds the status value that object storage operations return, and reads the error code and
 * message out of an XML error reply body. Parsing sets the code to "UnknownError" first, so any
 * early return leaves that value in place.
 */
#include "upload/oss/aos_status.h"

#include "upload/oss/aos_log.h"
#include "upload/oss/oss_xml.h"

#include <mxml.h>

static constexpr const char kAosLogSource[] = "aos_status.c";

OssStatus aos_status_create(int nCode, const std::string &strErrorCode, const std::string &strErrorMsg)
{
    OssStatus tStatus;
    tStatus.nCode = nCode;
    tStatus.strErrorCode = strErrorCode;
    tStatus.strErrorMsg = strErrorMsg;
    return tStatus;
}

void aos_status_parse_from_body(const std::string &strBody, OssStatus &tStatus)
{
    // Set before any check, so an empty body, an unparsable one, or one with the wrong root all
    // end with "UnknownError".
    tStatus.strErrorCode = AOS_UNKNOWN_ERROR_CODE;
    if (strBody.empty())
        return;
    XmlDoc tDoc(strBody);
    mxml_node_t *pRoot = tDoc.Root();
    // A body that does not parse as XML gets the same message as a wrong root name.
    if (pRoot == nullptr) {
        aos_error_log("Xml format invalid, root node name is not Error.\n");
        aos_error_log("Xml Content:%s\n", strBody.c_str());
        return;
    }
    const char *pszName = mxmlGetElement(pRoot);
    if (pszName == nullptr || std::string(pszName) != "Error") {
        aos_error_log("Xml format invalid, root node name is not Error.\n");
        aos_error_log("Xml Content:%s\n", strBody.c_str());
        return;
    }
    // The code and message come from the root's "Code" and "Message" children.
    tStatus.strErrorCode = XmlChildText(pRoot, "Code");
    tStatus.strErrorMsg = XmlChildText(pRoot, "Message");
}
