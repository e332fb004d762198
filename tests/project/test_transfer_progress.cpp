// How far a node got and whether a project is all on the server, read from
// transfer records as the console writes them.
#include "project/json_file.h"
#include "project/transfer_progress.h"
#include "project/transfer_record.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace
{

// A parse failure is recorded as a test failure that shows the text, but the value is still
// returned, so the case goes on and fails its own check as well.
Json::Value Parse(const std::string &strText)
{
    Json::Value js;
    EXPECT_TRUE(ParseJsonText(strText, js)) << strText;
    return js;
}

// Hops of node 3 (entry "location_03") in the record's own form.
const char *const kLocalOk = R"("device":{"state":"ok"},"local":{"state":"ok"})";
// The archive hop of node 3 with both of its archives, color and depth, checked ok.
const char *const kPackedOk =
    R"("archive":{"state":"ok","archives":{"color_location_03.7z":{"state":"ok"},"depth_location_03.7z":{"state":"ok"}}})";
// The object storage hop holding both of node 3's archives.
const char *const kOnOssBoth =
    R"("server":{"oss":{"state":"ok","archives":{"color_location_03.7z":{"state":"ok"},"depth_location_03.7z":{"state":"ok"}}}})";
// Only one of the two archives arrived: the hop itself says ok.
const char *const kOnOssOne = R"("server":{"oss":{"state":"ok","archives":{"color_location_03.7z":{"state":"ok"}}}})";
// Both the hop and its one archive have a state starting "failed:", which the stage check reports
// as an upload failure.
const char *const kOssFailed =
    R"("server":{"oss":{"state":"failed: error -2","archives":{"color_location_03.7z":{"state":"failed: error -2"}}}})";

// Wraps the hops into a record whose only entry is location_03, e.g. Node3(kLocalOk) gives
// {"location_03":{"device":{...},"local":{...}}}.
std::string Node3(const std::string &strHops)
{
    return R"({"location_03":{)" + strHops + "}}";
}

// An empty record, or one holding only node 4, gives node 3 an empty stage. A failed hop gives
// that hop's failure text. A later hop that is ok gives that hop's stage. With kOnOssOne the stage
// stays "packed" although the hop's own state is ok, so it takes every archive arriving, not the
// hop state.
TEST(TransferProgress, ANodeShowsTheFurthestHopOrTheOneThatFailed)
{
    struct Case {
        std::string strRecord;
        const char *pszStage;
    };
    const std::string strLocal = kLocalOk;
    const Case aCases[] = {
        {"{}", ""},
        {R"({"location_04":{)" + strLocal + "}}", ""},
        {Node3(strLocal), "已下载并校验"},
        {Node3(R"("device":{"state":"ok"},"local":{"state":"failed: h0_v0_color.jpg is short"})"), "下载校验失败"},
        {Node3(strLocal + "," + kPackedOk), "已打包"},
        {Node3(strLocal + R"(,"archive":{"state":"failed: x differs from the downloaded file"})"), "打包校验失败"},
        {Node3(strLocal + "," + kPackedOk + "," + kOnOssOne), "已打包"},
        {Node3(strLocal + "," + kPackedOk + "," + kOssFailed), "上传校验失败"},
        {Node3(strLocal + "," + kPackedOk + "," + kOnOssBoth), "已上传并校验"},
    };
    for (const Case &c : aCases)
        EXPECT_EQ(NodeJourneyStage(Parse(c.strRecord), 3), c.pszStage) << c.strRecord;
}

// The base.7z entry, packed and on object storage; the text closes its own entry, so it is
// appended after a comma as the last member of a record.
const char *const kBaseOnOss = R"("base.7z":{"archive":{"state":"ok","archives":{"base.7z":{"state":"ok"}}},)"
                               R"("server":{"oss":{"state":"ok","archives":{"base.7z":{"state":"ok"}}}}})";

// The record is verified only when node 3 and base.7z are both fully on object storage. It fails
// when base.7z is missing, when node 4 is only downloaded, when node 4 reached the upload server
// instead of object storage, and when node 3 has only one archive there.
TEST(TransferProgress, AProjectIsOnTheServerOnlyWhenEveryNodeAndTheBaseAreOnOneTarget)
{
    const std::string strNode3 =
        std::string(R"("location_03":{)") + kLocalOk + "," + kPackedOk + "," + kOnOssBoth + "}";
    // Node 4 reached the upload server, not object storage.
    const std::string strNode4OnServer =
        R"("location_04":{"archive":{"state":"ok","archives":{"depth_location_04.7z":{"state":"ok"}}},)"
        R"("server":{"192.168.0.200":{"state":"ok","archives":{"depth_location_04.7z":{"state":"ok"}}}}})";
    const std::string strNode4Local = std::string(R"("location_04":{)") + kLocalOk + "}";
    struct Case {
        std::string strRecord;
        bool bVerified;
    };
    const Case aCases[] = {
        {"{" + strNode3 + "," + kBaseOnOss + "}", true},
        {"{" + strNode3 + "}", false},                                          // no base.7z
        {"{" + strNode3 + "," + strNode4Local + "," + kBaseOnOss + "}", false}, // a node scanned since
        {"{" + strNode3 + "," + strNode4OnServer + "," + kBaseOnOss + "}", false},
        {std::string("{") + R"("location_03":{)" + kPackedOk + "," + kOnOssOne + "}," + kBaseOnOss + "}", false},
    };
    for (const Case &c : aCases)
        EXPECT_EQ(IsVerifiedOnServer(Parse(c.strRecord)), c.bVerified) << c.strRecord;
}

// The folder starts with no record file, then gets a record with one archive and then one with
// both. The last answer must reflect the rewritten file, so a result kept from the second read
// would fail here.
TEST(TransferProgress, AFolderWithoutARecordSaysSoAndAChangedRecordIsReadAgain)
{
    TempDir dir;
    const std::string strFolder = dir.Sub("project/guid-1");
    EXPECT_EQ(ProjectVerifiedOnServer(strFolder), ServerVerified::NoRecord);
    // Ends with a comma so that either object storage hop can be appended before the entry is
    // closed.
    const std::string strNode3 = std::string(R"("location_03":{)") + kLocalOk + "," + kPackedOk + ",";
    ASSERT_TRUE(WriteTextFile(TransferRecordPath(strFolder), "{" + strNode3 + kOnOssOne + "}," + kBaseOnOss + "}"));
    EXPECT_EQ(ProjectVerifiedOnServer(strFolder), ServerVerified::No);
    // The last archive arrives: a record of another size.
    ASSERT_TRUE(WriteTextFile(TransferRecordPath(strFolder), "{" + strNode3 + kOnOssBoth + "}," + kBaseOnOss + "}"));
    EXPECT_EQ(ProjectVerifiedOnServer(strFolder), ServerVerified::Yes);
}

} // namespace
