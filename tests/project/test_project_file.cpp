// The project file: the writer's exact bytes, the full loader and the summary
// reader, damaged and foreign files, atomic replacement.
#include "app/regular_file.h"
#include "project/atomic_file.h"
#include "project/fixed_text.h"
#include "project/json_file.h"
#include "project/project_file.h"
#include "project/project_guid.h"
#include "project/project_paths.h"
#include "temp_dir.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Test data lives under the source tree. VESK_SOURCE_DIR, when set, takes the place of the path
// fixed at build time.
std::string SourceData(const std::string &strName)
{
    const char *pszRoot = getenv("VESK_SOURCE_DIR");
    return std::string(pszRoot != nullptr ? pszRoot : VESK_SOURCE_DIR_AT_BUILD) + "/tests/data/project/" + strName;
}

// A project with one scene, one node and one mark. Some fields are set only to show that the
// writer leaves them out.
ProjectContent SmallProject()
{
    ProjectContent t;
    CopyFixedText(t.tInfo.guid, "240101-1200-001");
    CopyFixedText(t.tInfo.ctime, "2024-01-01 12:00:00");
    CopyFixedText(t.tInfo.utime, "2024-01-01 12:00:00");
    CopyFixedText(t.tInfo.creator, "op");
    CopyFixedText(t.tInfo.name, "模型A");
    CopyFixedText(t.tInfo.sweep_param, "default");
    CopyFixedText(t.tInfo.oper_ver, "2.9.2");
    t.tInfo.scene_count = 1;
    t.tInfo.hsweep_count = 6; // derived: never written
    SceneInfo &s = t.mapScenes[0];
    CopyFixedText(s.name, "场景1");
    CopyFixedText(s.desp, "默认场景");
    NodeInfo &n = t.mapNodes[1];
    n.node_id = 1;
    n.status = 4;
    n.timecost = 65;
    n.standalone = true;
    n.error = 0x20000000;
    n.x = 48;
    n.angle = 1.5f; // not written
    n.sequence = 7; // not written
    // Initialised in member order. The written form shows mark_id 1, scene_id 0, type 2, x 1, y 2,
    // x2 3, y2 4 and r 40.
    t.mapMarks[1] = MarkInfo{1, 0, 2, 1, 2, 3, 4, 40.0f};
    return t;
}

TEST(ProjectFileWriter, CompactFormIsByteExact)
{
    // Members are sorted by key on one line ending in a newline. The error bits appear as the
    // decimal 536870912, standalone as 1 and r as 40.0. angle, sequence and hsweep_count are
    // absent.
    const std::string strExpected =
        R"({"creator":"op","ctime":"2024-01-01 12:00:00","customer_project_id":"","desp":"","dev_id":"",)"
        R"("dev_mac":"","dev_param":"","dev_ver":"","guid":"240101-1200-001","image_count":0,)"
        R"("mark_info":[{"mark_id":1,"r":40.0,"scene_id":0,"type":2,"x":1,"x2":3,"y":2,"y2":4}],"mark_list":[1],)"
        R"("name":"模型A","node_info":[{"desp":"","error":536870912,"node_id":1,"pnode_id":0,"room_no":0,)"
        R"("scene_id":0,"standalone":1,"status":4,"timecost":65,"type":0,"x":48,"y":0}],"node_list":[1],)"
        R"("oper_ver":"2.9.2","scene_count":1,"scene_info":[{"desp":"默认场景","floor_id":0,"name":"场景1",)"
        R"("scene_id":0,"scene_x_offset":0,"scene_y_offset":0}],"scene_list":[0],"status":0,)"
        R"("sweep_param":"default","upload_status":0,"upload_time":"","utime":"2024-01-01 12:00:00","ver":"1.2"})"
        "\n";
    EXPECT_EQ(CompactJsonText(ProjectToJson(SmallProject())), strExpected);
}

TEST(ProjectFileWriter, EmptyProjectHasNoListMembers)
{
    ProjectContent t;
    // A header scene count with no scene records still round-trips.
    t.tInfo.scene_count = 3;
    Json::Value js = ProjectToJson(t);
    // Empty maps leave out both the id list and the record array.
    for (const char *pszKey : {"node_list", "node_info", "scene_list", "scene_info", "mark_list", "mark_info"})
        EXPECT_FALSE(js.isMember(pszKey)) << pszKey;
    ProjectContent tRead;
    // Reading back an object without list members succeeds with empty maps.
    ASSERT_TRUE(ProjectFromJson(js, tRead));
    EXPECT_TRUE(tRead.mapNodes.empty());
    EXPECT_EQ(tRead.tInfo.scene_count, 3);
}

TEST(ProjectFileLoader, RoundTripKeepsStoredFields)
{
    TempDir dir;
    // Written through the atomic JSON writer, then read back with the full loader.
    ASSERT_TRUE(WriteJsonFile(dir.Sub("project.js"), ProjectToJson(SmallProject())));
    ProjectContent t;
    ASSERT_TRUE(LoadProjectFile(dir.Sub("project.js"), t));
    EXPECT_STREQ(t.tInfo.name, "模型A");
    ASSERT_EQ(t.mapNodes.count(1), 1u);
    const NodeInfo &n = t.mapNodes[1];
    EXPECT_EQ(n.error, 0x20000000u);
    EXPECT_TRUE(n.standalone);
    EXPECT_EQ(n.timecost, 65);
    EXPECT_EQ(n.sequence, 0); // the index in the file
    EXPECT_EQ(n.angle, 0.0f);
    EXPECT_EQ(t.mapMarks[1].r, 40.0f);
    EXPECT_STREQ(t.mapScenes[0].desp, "默认场景");
    // hsweep_count is not stored, so it reads back as zero.
    EXPECT_EQ(t.tInfo.hsweep_count, 0);
}

TEST(ProjectFileLoader, DuplicateIdsKeepTheFirstRecord)
{
    Json::Value js;
    // Two records share node id 5, and the scene list names scene 1, which has no record.
    ASSERT_TRUE(ParseJsonText(R"({"node_list":[5,5,6],"node_info":[{"node_id":5,"x":1},{"node_id":5,"x":2},)"
                              R"({"node_id":6,"x":3}],"scene_list":[0,1],"scene_info":[{"scene_id":0}]})",
                              js));
    ProjectContent t;
    ASSERT_TRUE(ProjectFromJson(js, t));
    ASSERT_EQ(t.mapNodes.size(), 2u);
    // The first record with id 5 wins (x 1). A node's sequence is its position counting the
    // duplicate, so node 6 gets 2.
    EXPECT_EQ(t.mapNodes[5].x, 1);
    EXPECT_EQ(t.mapNodes[6].sequence, 2);
    // the scene list names two scenes, but only one record exists
    EXPECT_EQ(t.mapScenes.size(), 1u);
    EXPECT_EQ(t.tInfo.scene_count, 1); // absent member
}

struct MemberCase {
    const char *pszName;
    const char *pszNodeJson; // members of the one node record
    int32_t nX;
    uint32_t nError;
    bool bStandalone;
    const char *pszDesp;
};

void PrintTo(const MemberCase &c, std::ostream *pOs)
{
    *pOs << c.pszNodeJson;
}

class NodeMemberTypes : public testing::TestWithParam<MemberCase>
{
};

// A member of another type than the format gives reads as absent; never throws.
TEST_P(NodeMemberTypes, ReadAsFormatSays)
{
    // The JSON is built around the case's members, so only node 1's record varies.
    const MemberCase &c = GetParam();
    Json::Value js;
    ASSERT_TRUE(
        ParseJsonText(std::string(R"({"node_list":[1],"node_info":[{"node_id":1,)") + c.pszNodeJson + "}]}", js));
    ProjectContent t;
    ASSERT_TRUE(ProjectFromJson(js, t));
    ASSERT_EQ(t.mapNodes.count(1), 1u);
    const NodeInfo &n = t.mapNodes[1];
    EXPECT_EQ(n.x, c.nX);
    EXPECT_EQ(n.error, c.nError);
    EXPECT_EQ(n.standalone, c.bStandalone);
    EXPECT_STREQ(n.desp, c.pszDesp);
}

// Only whole numbers in range are taken: 12.0 gives 12, while 12.5 or 2^32 read as absent. error
// accepts the 32-bit unsigned range, and negative 32-bit values keep their bits, so -2147483648
// gives 0x80000000. standalone takes a boolean or a whole number, with nonzero meaning true even
// beyond int64, while 0.5 reads as absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeMemberTypes,
    testing::Values(MemberCase{"absent", R"("y":1)", 0, 0, false, ""},
                    MemberCase{"proper", R"("x":-7,"error":5,"standalone":1,"desp":"d")", -7, 5, true, "d"},
                    MemberCase{"strings", R"("x":"12","error":"5","standalone":"1","desp":5)", 0, 0, false, ""},
                    MemberCase{"whole_real", R"("x":12.0,"error":3.0)", 12, 3, false, ""},
                    MemberCase{"fraction", R"("x":12.5,"standalone":0.5)", 0, 0, false, ""},
                    MemberCase{"out_of_range", R"("x":4294967296,"error":-4294967296)", 0, 0, false, ""},
                    MemberCase{"error_bits", R"("error":4294967295)", 0, 0xFFFFFFFFu, false, ""},
                    MemberCase{"negative_error_bits", R"("error":-2147483648)", 0, 0x80000000u, false, ""},
                    MemberCase{"boolean_standalone", R"("standalone":true,"x":true)", 0, 0, true, ""},
                    MemberCase{"standalone_beyond_int64", R"("standalone":1e19,"x":1e19)", 0, 0, true, ""},
                    MemberCase{"standalone_largest_uint64", R"("standalone":18446744073709551615)", 0, 0, true, ""},
                    MemberCase{"containers", R"("x":[1],"desp":{"a":1},"standalone":[])", 0, 0, false, ""},
                    MemberCase{"nulls", R"("x":null,"desp":null)", 0, 0, false, ""}),
    [](const testing::TestParamInfo<MemberCase> &i) { return std::string(i.param.pszName); });

TEST(ProjectFileLoader, WrongHeaderAndListTypesReadAsAbsent)
{
    Json::Value js;
    // Each header member has a wrong type, and node_list is an object rather than an array.
    ASSERT_TRUE(ParseJsonText(R"({"name":["x"],"scene_count":"3","status":1.5,"node_list":{"a":1},)"
                              R"("node_info":[{"node_id":1}],"scene_list":[0,1],"scene_info":[7,{"scene_id":1}],)"
                              R"("mark_list":[1],"mark_info":[{"mark_id":1,"r":"40"}]})",
                              js));
    ProjectContent t;
    ASSERT_TRUE(ProjectFromJson(js, t));
    EXPECT_STREQ(t.tInfo.name, "");
    // A scene_count that is not a number falls back to 1, as when it is absent.
    EXPECT_EQ(t.tInfo.scene_count, 1);
    EXPECT_EQ(t.tInfo.status, 0);
    // Node records are ignored when node_list is not an array, even though node_info holds one.
    EXPECT_TRUE(t.mapNodes.empty());
    ASSERT_EQ(t.mapScenes.size(), 1u); // the record that is not an object is skipped
    EXPECT_EQ(t.mapScenes.begin()->first, 1);
    // The string "40" reads as absent, which leaves r at zero.
    EXPECT_EQ(t.mapMarks[1].r, 0.0f);
}

TEST(ProjectFileLoader, RealsBeyondFloatDoNotBreakTheNextSave)
{
    // A float cannot hold 1e300: kept as infinity it would be written as a
    // number no reader accepts, and the project would not open again.
    Json::Value js;
    ASSERT_TRUE(
        ParseJsonText(R"({"mark_list":[1,2],"mark_info":[{"mark_id":1,"r":1e300},{"mark_id":2,"r":-1e39}]})", js));
    ProjectContent t;
    ASSERT_TRUE(ProjectFromJson(js, t));
    // Values beyond float range read as absent, that is zero.
    EXPECT_EQ(t.mapMarks[1].r, 0.0f);
    EXPECT_EQ(t.mapMarks[2].r, 0.0f);
    Json::Value jsAgain;
    // Writing and parsing again shows that no non-finite number reached the text.
    ASSERT_TRUE(ParseJsonText(CompactJsonText(ProjectToJson(t)), jsAgain));
}

struct UnreadableCase {
    const char *pszName;
    std::string strText;
};

void PrintTo(const UnreadableCase &c, std::ostream *pOs)
{
    *pOs << c.pszName;
}

// Each text is a damaged or foreign variant of a good file: cut short, padded with NULs, extended,
// binary, a non-object top level, or nested too deep.
std::vector<UnreadableCase> UnreadableCases()
{
    std::string strGood = CompactJsonText(ProjectToJson(SmallProject()));
    return {
        {"empty", ""},
        {"truncated", strGood.substr(0, strGood.size() / 2)},
        {"cut_before_last_brace", strGood.substr(0, strGood.size() - 2)},
        {"zeros_after_power_cut", strGood.substr(0, 100) + std::string(strGood.size() - 100, '\0')},
        {"trailing_text", strGood + "{}"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"not_an_object", "[1,2,3]\n"},
        {"string", "\"project\"\n"},
        {"deep_nesting", std::string(100000, '[') + std::string(100000, ']')},
    };
}

class UnreadableFile : public testing::TestWithParam<UnreadableCase>
{
};

TEST_P(UnreadableFile, LoaderAndSummaryRefuse)
{
    TempDir dir;
    ASSERT_TRUE(WriteTextFile(dir.Sub("project.js"), GetParam().strText));
    ProjectContent t;
    // A marker value shows that a failed load leaves the target untouched.
    CopyFixedText(t.tInfo.name, "kept");
    EXPECT_FALSE(LoadProjectFile(dir.Sub("project.js"), t));
    EXPECT_STREQ(t.tInfo.name, "kept"); // nothing taken over
    ProjectInfo tInfo;
    // The summary reader must refuse the same texts.
    EXPECT_FALSE(ReadProjectSummary(dir.Sub("project.js"), tInfo));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableFile, testing::ValuesIn(UnreadableCases()),
                         [](const testing::TestParamInfo<UnreadableCase> &i) { return std::string(i.param.pszName); });

// A FIFO must not hang the loader, a link to an endless device must not be
// read without end, and an oversized file is refused before it is read.
TEST(ProjectFileLoader, OnlyRegularFilesOfSaneSizeAreRead)
{
    TempDir dir;
    const std::string strPath = dir.Sub("project.js");
    // Each case puts a different non-regular or oversized object at the project path.
    const struct {
        const char *pszName;
        std::function<void()> fnMake;
    } aCases[] = {
        {"fifo", [&] { ASSERT_EQ(mkfifo(strPath.c_str(), 0644), 0); }},
        {"link to /dev/zero", [&] { ASSERT_EQ(symlink("/dev/zero", strPath.c_str()), 0); }},
        {"folder", [&] { ASSERT_EQ(mkdir(strPath.c_str(), 0755), 0); }},
        {"sparse giant",
         [&] {
             ASSERT_TRUE(WriteTextFile(strPath, "{"));
             // Makes a sparse 4 GiB file without writing its data. It must be refused by its size
             // before any read.
             ASSERT_EQ(truncate(strPath.c_str(), 1LL << 32), 0);
         }},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.pszName);
        // Clears the previous case: unlink removes a file, FIFO or link, and rmdir removes an
        // empty folder. Whichever call does not apply simply fails.
        unlink(strPath.c_str());
        rmdir(strPath.c_str());
        c.fnMake();
        std::string strText, strWhy;
        // The reason text names the path.
        EXPECT_EQ(ReadRegularFile(strPath, strText, &strWhy), FileReadResult::Refused);
        EXPECT_NE(strWhy.find(strPath), std::string::npos) << strWhy;
        ProjectContent t;
        // Both loaders refuse the same objects.
        EXPECT_FALSE(LoadProjectFile(strPath, t));
        ProjectInfo tInfo;
        EXPECT_FALSE(ReadProjectSummary(strPath, tInfo));
    }
    rmdir(strPath.c_str());
}

TEST(ProjectFileLoader, MissingFileIsUnreadable)
{
    ProjectContent t;
    // A missing file fails in the project loader and the JSON reader alike.
    EXPECT_FALSE(LoadProjectFile("/nonexistent/project.js", t));
    Json::Value js;
    EXPECT_FALSE(ReadJsonFile("/nonexistent/config.js", js));
}

TEST(ProjectFileLoader, GbkFileFromTheWindowsConsoleOpens)
{
    ProjectContent t;
    // The file in the source tree is GBK-encoded. The loader returns UTF-8 text.
    ASSERT_TRUE(LoadProjectFile(SourceData("gbk_project.js"), t));
    EXPECT_STREQ(t.tInfo.creator, "张工");
    EXPECT_STREQ(t.tInfo.name, "样板间");
    // 嘰 ends in a 0x5C byte, which the writer escaped as a backslash
    EXPECT_STREQ(t.tInfo.desp, "一楼 嘰 大厅");
    EXPECT_STREQ(t.mapNodes[1].desp, "门口");
    EXPECT_STREQ(t.mapScenes[0].name, "场景1");
    // Numbers inside the GBK file read as usual.
    EXPECT_EQ(t.mapNodes[1].room_no, 2);
}

TEST(ProjectSummary, HeaderLimitsDefaultsAndNodeCount)
{
    TempDir dir;
    std::string strLongName;
    for (int i = 0; i < 30; ++i)
        strLongName += "楼"; // 90 bytes
    Json::Value js;
    js["name"] = strLongName;
    js["sweep_param"] = "-B -y";
    js["guid"] = "190506-1011-007";
    js["node_list"].append(1);
    js["node_list"].append(2);
    ASSERT_TRUE(WriteJsonFile(dir.Sub("project.js"), js));
    ProjectInfo t;
    int32_t nNodes = -1;
    // The optional node count is filled from node_list.
    ASSERT_TRUE(ReadProjectSummary(dir.Sub("project.js"), t, &nNodes));
    EXPECT_EQ(std::string(t.name), strLongName.substr(0, 60)); // 62 bytes allowed, cut on a character
    // y_flag is set because sweep_param contains "-y".
    EXPECT_TRUE(t.y_flag);
    // Members absent from the file take their defaults: one scene, upload status 0 and an empty
    // dev_param.
    EXPECT_EQ(t.scene_count, 1);
    EXPECT_EQ(t.upload_status, 0);
    EXPECT_STREQ(t.dev_param, "");
    EXPECT_EQ(nNodes, 2);
}

// The list reader skips through the text instead of building a tree; for every
// kind of file it must agree with the full loader on the header, on the node
// count and on whether the file is readable at all.
TEST(ProjectSummary, AgreesWithTheFullLoader)
{
    // The writer's own output is the first case.
    const std::string strWritten = CompactJsonText(ProjectToJson(SmallProject()));
    // Cases cover member order, repeated members where the last wins, names reused inside nested
    // records, wrong types, number edges, escapes, comments and trailing commas, a byte order
    // mark, nesting around the limit, and a NUL inside the text.
    const struct {
        const char *pszName;
        std::string strText;
    } aCases[] = {
        {"as the console writes it", strWritten},
        {"header after the node records",
         R"({"node_list":[1,2],"node_info":[{"node_id":1,"name":"not me"},{"node_id":2}],"name":"后","ctime":)"
         R"("2024-05-06 07:08:09","upload_status":2,"scene_count":3,"sweep_param":"a -y"})"},
        {"same names inside records and nested lists",
         R"({"name":"top","scene_info":[{"name":"scene","scene_count":9,"status":[1]}],"x":{"status":7,"name":)"
         R"("deep"},"status":4})"},
        {"a later member replaces an earlier one", R"({"name":"first","name":"second","status":1,"status":2})"},
        {"a later member of a wrong type reads as absent",
         R"({"name":"first","name":5,"scene_count":4,"scene_count":"4"})"},
        {"wrong types", R"({"name":["x"],"ctime":{"a":1},"status":"3","upload_status":true,"scene_count":null,)"
                        R"("image_count":1.5,"desp":12,"node_list":{"a":1}})"},
        {"whole reals and range edges",
         R"({"status":2.0,"image_count":1e2,"upload_status":2147483647,"scene_count":-2147483648})"},
        {"beyond a 32-bit integer",
         R"({"status":2147483648,"image_count":-2147483649,"upload_status":18446744073709551615,"scene_count":1e300})"},
        {"escapes", R"({"name":"a\"b\\c\u00e9\ud83d\ude00","desp":"line\nnext"})"},
        {"comments and trailing commas", "{/* c */\"name\":\"n\", // line\n\"node_list\":[1,2,],}"},
        {"node list of nested lists", R"({"node_list":[[1,2],[3],{"a":[4,5]}]})"},
        {"empty object", "{}"},
        {"byte order mark", "\xEF\xBB\xBF{\"name\":\"bom\"}"},
        {"raw control character in text", "{\"name\":\"a\tb\"}"},
        {"nesting at the limit", "{\"a\":" + std::string(254, '[') + std::string(254, ']') + "}"},
        {"nesting beyond the limit", "{\"a\":" + std::string(300, '[') + std::string(300, ']') + "}"},
        {"text after a nul", strWritten.substr(0, strWritten.size() - 2) + std::string(1, '\0') + "}\n"},
    };
    TempDir dir;
    const std::string strPath = dir.Sub("project.js");
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(WriteTextFile(strPath, c.strText));
        ProjectContent tFull;
        const bool bLoaded = LoadProjectFile(strPath, tFull);
        auto pSummary = std::make_unique<ProjectInfo>();
        int32_t nNodes = -1;
        // Both readers must accept or refuse each text alike. Only accepted texts are compared
        // field by field.
        ASSERT_EQ(ReadProjectSummary(strPath, *pSummary, &nNodes), bLoaded);
        if (!bLoaded)
            continue;
        const ProjectInfo &a = tFull.tInfo, &b = *pSummary;
        const std::pair<const char *, const char *> aTexts[] = {
            {a.guid, b.guid},
            {a.name, b.name},
            {a.ctime, b.ctime},
            {a.utime, b.utime},
            {a.upload_time, b.upload_time},
            {a.creator, b.creator},
            {a.desp, b.desp},
            {a.dev_id, b.dev_id},
            {a.dev_ver, b.dev_ver},
            {a.dev_mac, b.dev_mac},
            {a.oper_ver, b.oper_ver},
            {a.customer_project_id, b.customer_project_id},
            {a.sweep_param, b.sweep_param},
            {a.dev_param, b.dev_param},
        };
        for (const auto &[pszFull, pszSummary] : aTexts)
            EXPECT_STREQ(pszFull, pszSummary);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.upload_status, b.upload_status);
        EXPECT_EQ(a.scene_count, b.scene_count);
        EXPECT_EQ(a.image_count, b.image_count);
        // The full loader has no y_flag, so the flag is checked against the sweep_param that
        // loader read.
        EXPECT_EQ(strstr(a.sweep_param, "-y") != nullptr, b.y_flag);
        Json::Value js;
        ASSERT_TRUE(ReadJsonFile(strPath, js));
        // The summary's count equals the number of top-level entries in node_list, or 0 when it is
        // not an array. A nested list counts as one entry.
        EXPECT_EQ(js["node_list"].isArray() ? static_cast<int32_t>(js["node_list"].size()) : 0, nNodes);
    }
}

TEST(ProjectSummary, GbkFileFromTheWindowsConsoleReads)
{
    ProjectInfo t;
    ASSERT_TRUE(ReadProjectSummary(SourceData("gbk_project.js"), t));
    EXPECT_STREQ(t.creator, "张工");
    EXPECT_STREQ(t.name, "样板间");
    EXPECT_STREQ(t.desp, "一楼 嘰 大厅");
}

TEST(FixedText, CutsOnCharacterBoundary)
{
    struct Case {
        std::string strText;
        size_t nMax;
        std::string strExpected;
    };
    // The field has 4 bytes, so it holds at most 3 bytes of text, and a cut never splits a UTF-8
    // character. nMax is a further limit on the bytes taken from the source.
    const Case aCases[] = {
        {"abcdef", SIZE_MAX, "abc"},      // capacity 4 keeps 3 bytes
        {"a中", SIZE_MAX, "a"},           // 4 bytes: the character does not fit
        {"中文", SIZE_MAX, "中"},         // exactly one character fits
        {"ab", SIZE_MAX, "ab"},           // shorter than the field
        {"中文", 2, ""},                  // a byte limit inside the first character
        {std::string("a\0b", 3), 9, "a"}, // text ends at NUL
    };
    for (const Case &c : aCases) {
        char szField[4];
        // Filled with 'x' first, so a missing terminator or leftover byte would show in the
        // result.
        memset(szField, 'x', sizeof(szField));
        CopyFixedText(szField, c.strText, c.nMax);
        EXPECT_EQ(std::string(szField), c.strExpected) << c.strText;
    }
}

TEST(ProjectPaths, NodeAndSceneFolders)
{
    // Ids are padded to two digits, and longer ids are written in full.
    EXPECT_EQ(NodeDataFolder("/d/project", "g", "color", 7), "/d/project/g/input/color/location_07");
    EXPECT_EQ(NodeDataFolder("/d/project", "g", "depth2", 123), "/d/project/g/input/depth2/location_123");
    EXPECT_EQ(NodeSummaryFile("/d/project", "g", 3), "/d/project/g/input/base/location_03.js");
    EXPECT_EQ(NodeLogFile("/d/project", "g", 3), "/d/project/g/input/base/location_03.log");
    // Output folders end in a slash; the input paths do not.
    EXPECT_EQ(NodeOutputFolder("/d/project", "g", 100), "/d/project/g/output/location_100/");
    EXPECT_EQ(SceneOutputFolder("/d/project", "g", 0), "/d/project/g/output/scene_00/");
}

// Replacing a file: an interrupted save must leave the previous file whole.
class AtomicSave : public testing::Test
{
protected:
    TempDir m_dir;
    std::string m_strPath = m_dir.Sub("project.js");
};

TEST_F(AtomicSave, KilledBeforeRenameKeepsPreviousFile)
{
    // fork without exec: the child writes into this test's folder
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_TRUE(WriteJsonFile(m_strPath, ProjectToJson(SmallProject())));
    const std::string strBefore = ReadTextFile(m_strPath);
    ProjectContent tChanged = SmallProject();
    // 498 extra nodes make the new content clearly differ from the old.
    for (int i = 2; i < 500; ++i)
        tChanged.mapNodes[i].node_id = i;
    // The hook fires after the side file is complete and before the rename, killing the child at
    // that point.
    EXPECT_EXIT(
        {
            SetAtomicWriteHook([](const std::string &) { raise(SIGKILL); });
            WriteJsonFile(m_strPath, ProjectToJson(tChanged));
        },
        testing::KilledBySignal(SIGKILL), "");
    // The original file is unchanged.
    EXPECT_EQ(ReadTextFile(m_strPath), strBefore);
    // the new content had been written completely, but only to the side file
    int nTemps = 0;
    for (const auto &entry : std::filesystem::directory_iterator(m_dir.Path())) {
        if (entry.path().filename().string().rfind("project.js.tmp-", 0) == 0) {
            ++nTemps;
            EXPECT_EQ(ReadTextFile(entry.path().string()), CompactJsonText(ProjectToJson(tChanged)));
        }
    }
    // Exactly one side file is left behind.
    EXPECT_EQ(nTemps, 1);
    ProjectContent t;
    EXPECT_TRUE(LoadProjectFile(m_strPath, t));
    // The old file still loads, with its single node.
    EXPECT_EQ(t.mapNodes.size(), 1u);
}

TEST_F(AtomicSave, FailedWriteReportsAndKeepsFile)
{
    ASSERT_TRUE(WriteTextFile(m_strPath, "{}\n"));
    // A missing parent folder makes the write fail.
    EXPECT_FALSE(WriteJsonFile(m_dir.Sub("missing/project.js"), Json::Value(1)));
    // a folder in the way of the rename
    std::filesystem::create_directory(m_dir.Sub("busy.js"));
    std::filesystem::create_directory(m_dir.Sub("busy.js/x"));
    // The rename cannot replace a folder that is not empty, so the write fails and the folder
    // stays.
    EXPECT_FALSE(WriteFileAtomic(m_dir.Sub("busy.js"), std::string("data")));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.Sub("busy.js/x")));
    // After both failures, no name containing ".tmp-" remains.
    for (const auto &entry : std::filesystem::directory_iterator(m_dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(AtomicSave, KeepsPermissionsOfReplacedFile)
{
    ASSERT_TRUE(WriteTextFile(m_strPath, "{}\n"));
    std::filesystem::permissions(m_strPath, std::filesystem::perms(0640));
    // The replacement takes over the old file's mode, 0640.
    ASSERT_TRUE(WriteFileAtomic(m_strPath, std::string("{\"a\":1}\n")));
    EXPECT_EQ(std::filesystem::status(m_strPath).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(ReadTextFile(m_strPath), "{\"a\":1}\n");
}

class ProjectGuid : public testing::Test
{
protected:
    // The counter file id.tmp lives in the current directory, so each test moves into its own.
    void SetUp() override
    {
        ASSERT_NE(getcwd(m_szOldDir, sizeof(m_szOldDir)), nullptr);
        ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(m_szOldDir), 0); }
    TempDir m_dir;
    char m_szOldDir[4096] = {};
};

TEST_F(ProjectGuid, CounterInIdFile)
{
    const std::regex reGuid(R"(\d{6}-\d{4}-(\d+))");
    struct Case {
        std::string strIdFile; // content before the call; "-" for none
        std::string strSuffix;
        std::string strAfter;
    };
    // The suffix is the stored count plus one, at least three digits wide, and the file is
    // rewritten with the number used, so 999 gives "1000". A file shorter than the counter is
    // treated as absent.
    const Case aCases[] = {
        {"-", "001", std::string("\x01\0\0\0", 4)},
        {std::string("\x01\0\0\0", 4), "002", std::string("\x02\0\0\0", 4)},
        {std::string("\xe7\x03\0\0", 4), "1000", std::string("\xe8\x03\0\0", 4)}, // 999
        {std::string("\x05\x01", 2), "001", std::string("\x01\0\0\0", 4)},        // short file: unreadable
    };
    for (const Case &c : aCases) {
        // Each case starts from a known file state.
        unlink("id.tmp");
        if (c.strIdFile != "-") {
            ASSERT_TRUE(WriteTextFile("id.tmp", c.strIdFile));
        }
        std::string strGuid = MakeProjectGuid();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(strGuid, m, reGuid)) << strGuid;
        EXPECT_EQ(m[1].str(), c.strSuffix);
        EXPECT_EQ(ReadTextFile("id.tmp"), c.strAfter);
    }
}

} // namespace
