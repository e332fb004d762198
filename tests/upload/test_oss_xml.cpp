// Replies the object storage client reads and the completion document it writes.
#include "upload/oss/aos_status.h"
#include "upload/oss/oss_xml.h"

#include <gtest/gtest.h>

namespace
{

TEST(OssErrorXml, DecodesCodeAndMessageOnlyFromAnErrorRoot)
{
    // Each case pairs a reply body with the error code and message the status should hold after
    // parsing. Only a body whose root is Error yields its own code. Another root, an HTML page,
    // plain text and an empty body all give "UnknownError" with an empty message.
    struct Case {
        const char *pszBody;
        const char *pszCode;
        const char *pszMessage;
    } kCases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>NoSuchUpload</Code>"
         "<Message>The specified upload does not exist.</Message><RequestId>R1</RequestId></Error>",
         "NoSuchUpload", "The specified upload does not exist."},
        {"<Error><Code>SignatureDoesNotMatch</Code><Message>a &amp; b</Message>"
         "<StringToSign>GET\n\n\nx\n/b/k</StringToSign></Error>",
         "SignatureDoesNotMatch", "a & b"},
        {"<?xml version=\"1.0\"?><Fault><Code>Nope</Code><Message>m</Message></Fault>", "UnknownError", ""},
        {"<html><body>Bad Gateway</body></html>", "UnknownError", ""},
        {"not xml at all", "UnknownError", ""},
        {"", "UnknownError", ""},
    };
    for (const Case &tCase : kCases) {
        // The status starts at HTTP 502 with empty texts. The checks below then show that parsing
        // fills only the error code and message, keeps the HTTP code and leaves the status not ok.
        OssStatus tStatus = aos_status_create(502, "", "");
        aos_status_parse_from_body(tCase.pszBody, tStatus);
        EXPECT_EQ(tStatus.nCode, 502) << tCase.pszBody;
        EXPECT_EQ(tStatus.strErrorCode, tCase.pszCode) << tCase.pszBody;
        EXPECT_EQ(tStatus.strErrorMsg, tCase.pszMessage) << tCase.pszBody;
        EXPECT_FALSE(tStatus.IsOk());
    }
}

TEST(OssReplyXml, ListPartsKeepsTextsAsTheyStandAndOnlyOnePage)
{
    // The page says it is truncated and names a next marker, yet the parse is expected to return
    // exactly the 1000 parts written here, not go on to a further page.
    std::string strBody = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListPartsResult><Bucket>b</Bucket>"
                          "<NextPartNumberMarker>1000</NextPartNumberMarker><IsTruncated>true</IsTruncated>\n";
    for (int i = 1; i <= 1000; ++i) {
        // Every part gets the same ETag, quoted with "&quot;" entities, which the parser must turn
        // into plain double quotes.
        strBody += "<Part><PartNumber>" + std::to_string(i) +
                   "</PartNumber><LastModified>2024-01-01T00:00:00.000Z</LastModified>"
                   "<ETag>&quot;0123456789ABCDEF0123456789ABCDEF&quot;</ETag><Size>524288</Size></Part>\n";
    }
    strBody += "</ListPartsResult>";
    ListUploadPartParams tParams;
    std::vector<ListPartContent> vParts;
    // Part number, size and date stay strings exactly as written, so "524288" is compared as text,
    // not as a number.
    ASSERT_TRUE(oss_list_parts_parse_from_body(strBody, tParams, vParts));
    ASSERT_EQ(vParts.size(), 1000u);
    EXPECT_EQ(tParams.nTruncated, 1);
    EXPECT_EQ(tParams.strNextPartNumberMarker, "1000");
    EXPECT_EQ(vParts[0].strPartNumber, "1");
    EXPECT_EQ(vParts[999].strPartNumber, "1000");
    EXPECT_EQ(vParts[0].strETag, "\"0123456789ABCDEF0123456789ABCDEF\"");
    EXPECT_EQ(vParts[0].strSize, "524288");
    EXPECT_EQ(vParts[0].strLastModified, "2024-01-01T00:00:00.000Z");

    // tParams still holds the first parse's nTruncated of 1. Expecting 0 afterwards shows that
    // each parse overwrites the fields instead of keeping earlier values.
    std::vector<ListPartContent> vNone;
    EXPECT_TRUE(oss_list_parts_parse_from_body("<ListPartsResult><IsTruncated>false</IsTruncated></ListPartsResult>",
                                               tParams, vNone));
    EXPECT_EQ(tParams.nTruncated, 0);
    EXPECT_TRUE(vNone.empty());
    // An unclosed document makes the parse return false.
    EXPECT_FALSE(oss_list_parts_parse_from_body("<ListPartsResult><Part>", tParams, vNone));
}

TEST(OssReplyXml, ListUploadsAndInitiate)
{
    const char *pszBody = "<?xml version=\"1.0\"?><ListMultipartUploadsResult><IsTruncated>false</IsTruncated>"
                          "<NextKeyMarker>P/b</NextKeyMarker><NextUploadIdMarker>U2</NextUploadIdMarker>"
                          "<Upload><Key>P/a</Key><UploadId>U1</UploadId><Initiated>T1</Initiated></Upload>"
                          "<Upload><Key>P/b</Key><UploadId>U2</UploadId><Initiated>T2</Initiated></Upload>"
                          "</ListMultipartUploadsResult>";
    ListMultipartUploadParams tParams;
    std::vector<ListMultipartUploadContent> vUploads;
    ASSERT_TRUE(oss_list_multipart_uploads_parse_from_body(pszBody, tParams, vUploads));
    ASSERT_EQ(vUploads.size(), 2u);
    EXPECT_EQ(vUploads[1].strKey, "P/b");
    EXPECT_EQ(vUploads[1].strUploadId, "U2");
    EXPECT_EQ(vUploads[1].strInitiated, "T2");
    EXPECT_EQ(tParams.nTruncated, 0);
    EXPECT_EQ(tParams.strNextUploadIdMarker, "U2");

    // The upload id must come back unchanged, including its trailing "*" characters.
    std::string strId;
    ASSERT_TRUE(oss_upload_id_parse_from_body("<?xml version=\"1.0\"?><InitiateMultipartUploadResult><Bucket>b"
                                              "</Bucket><UploadId>0004B9894A22E5B1888A1E29F823****</UploadId>"
                                              "</InitiateMultipartUploadResult>",
                                              strId));
    EXPECT_EQ(strId, "0004B9894A22E5B1888A1E29F823****");
    // Text that is not XML at all makes the parse return false.
    EXPECT_FALSE(oss_upload_id_parse_from_body("<<<", strId));
}

TEST(OssReplyXml, CompletionDocumentRoundTripsTheListedTexts)
{
    // The second ETag holds an "&", which the builder has to escape for the document to parse back
    // to the same text.
    std::vector<CompletePartContent> vParts = {{"1", "\"AA\""}, {"2", "\"B&B\""}};
    std::string strXml = oss_build_complete_multipart_upload_body(vParts);
    // rfind with position 0 only matches at the very start, so this checks that the document opens
    // with the XML declaration.
    EXPECT_EQ(strXml.rfind("<?xml version=\"1.0\"", 0), 0u) << strXml;
    XmlDoc tDoc(strXml);
    ASSERT_NE(tDoc.Root(), nullptr);
    EXPECT_STREQ(mxmlGetElement(tDoc.Root()), "CompleteMultipartUpload");
    std::vector<CompletePartContent> vRead;
    // The first search uses MXML_DESCEND_FIRST to go one level below the root. Each later search
    // uses MXML_NO_DESCEND, so it only moves along the Part siblings and never enters their
    // children.
    for (mxml_node_t *pPart = mxmlFindElement(tDoc.Root(), tDoc.Root(), "Part", nullptr, nullptr, MXML_DESCEND_FIRST);
         pPart != nullptr; pPart = mxmlFindElement(pPart, tDoc.Root(), "Part", nullptr, nullptr, MXML_NO_DESCEND))
        vRead.push_back({XmlChildText(pPart, "PartNumber"), XmlChildText(pPart, "ETag")});
    ASSERT_EQ(vRead.size(), 2u);
    EXPECT_EQ(vRead[0].strPartNumber, "1");
    EXPECT_EQ(vRead[0].strETag, "\"AA\"");
    EXPECT_EQ(vRead[1].strETag, "\"B&B\"");
}

} // namespace
