// Packing for upload with the real 7z and enfuse: archive names and order,
// totals, fusion, reuse by modification time, stops, and failing tools.
#include "pack_fixture.h"
#include "project/pack_progress.h"
#include "project/project_paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace
{

// One callback call: its kind, count and text.
struct Report {
    int nKind;
    int64_t nCount;
    std::string strValue;
};

// Records every report; answers false at report number nStopAt (0 based).
struct Recorder {
    std::vector<Report> vReports;
    int nStopAt = -1;
    // Static so it can be passed as a plain function pointer, with the Recorder as context. With
    // nStopAt = 2, reports 0 and 1 return true, and report 2 and every later one return false.
    static bool Callback(int nKind, int64_t nCount, const std::string &strValue, void *pContext)
    {
        auto *p = static_cast<Recorder *>(pContext);
        p->vReports.push_back({nKind, nCount, strValue});
        // Like the upload's stop flag, a stop stays asked for.
        return p->nStopAt < 0 || static_cast<int>(p->vReports.size()) - 1 < p->nStopAt;
    }
    std::vector<std::string> Values(int nKind) const
    {
        std::vector<std::string> v;
        for (const Report &r : vReports)
            if (r.nKind == nKind)
                v.push_back(r.strValue);
        return v;
    }
    size_t Count(int nKind, const std::string &strValue) const
    {
        return std::count_if(vReports.begin(), vReports.end(),
                             [&](const Report &r) { return r.nKind == nKind && r.strValue == strValue; });
    }
    bool HasTextContaining(const std::string &strPart) const
    {
        return std::any_of(vReports.begin(), vReports.end(), [&](const Report &r) {
            return r.nKind == PACK_PROGRESS_TEXT && r.strValue.find(strPart) != std::string::npos;
        });
    }
};

// Three exposures at h 0 and 180 (two positions per node).
constexpr const char *PARAM_BRACKETED = "-Cxtion: -mhc0,hc180";
constexpr const char *PARAM_SINGLE = "-Cxtion: -B -mhc0,hc180";
// A second colour camera: three levels at h 0, one second-camera image.
constexpr const char *PARAM_CAMERA2 = "-chauto -Cxtion3canonex: -B -mhc0";

// 0 for a missing file, so a missing file always compares as older.
time_t MTime(const std::string &strPath)
{
    struct stat st {
    };
    return stat(strPath.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Expected archive order for each node: align, depth, color_enfused, depth2, then color2 when
// asked for. Node numbers are padded to two digits, as in location_01.7z.
std::vector<std::string> NodeArchives(const PackFixture &f, int nNodes, bool bColor2)
{
    std::vector<std::string> v;
    for (int n = 1; n <= nNodes; ++n) {
        char szNode[16];
        snprintf(szNode, sizeof(szNode), "location_%02d.7z", n);
        for (const char *pszKind : {"align_", "depth_", "color_enfused_", "depth2_"})
            v.push_back(f.Zip(pszKind + std::string(szNode)));
        if (bColor2)
            v.push_back(f.Zip("color2_" + std::string(szNode)));
    }
    return v;
}

// Archive times have whole seconds: a later run must see a newer second.
void NextSecond()
{
    // 1.1 s moves the clock past at least one whole-second boundary.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

} // namespace

TEST(CompressData, PacksEveryNodeKindInOrderAndBaseLast)
{
    PackFixture f;
    CProject &p = f.Make(PARAM_BRACKETED, 3);
    Recorder rec;
    std::vector<std::string> vArchives;
    ASSERT_TRUE(p.CompressData(-1, vArchives, &Recorder::Callback, &rec));

    std::vector<std::string> vExpected = NodeArchives(f, 3, false);
    // Archive reports name only node archives; base.7z arrives in the final report.
    EXPECT_EQ(rec.Values(PACK_PROGRESS_ARCHIVE), vExpected);
    vExpected.push_back(f.Zip("base.7z"));
    EXPECT_EQ(vArchives, vExpected);
    ASSERT_FALSE(rec.vReports.empty());
    EXPECT_EQ(rec.vReports.front().nKind, PACK_PROGRESS_TOTAL);
    // 13 = 3 nodes × 4 archives + base.7z.
    EXPECT_EQ(rec.vReports.front().nCount, 13);
    EXPECT_EQ(rec.vReports.back().nKind, PACK_PROGRESS_FINAL);
    EXPECT_EQ(rec.vReports.back().strValue, f.Zip("base.7z"));
    // The fusion text and the node text each appear once per node.
    EXPECT_EQ(rec.Count(PACK_PROGRESS_TEXT, "融合压缩数据"), 3u);
    EXPECT_EQ(rec.Count(PACK_PROGRESS_TEXT, "\n打包采集点\n"), 3u);
    // Two fusions and four archives per node.
    EXPECT_EQ(rec.Count(PACK_PROGRESS_TEXT, "."), 3u * (2 + 4));
    for (const std::string &strArchive : vExpected)
        EXPECT_TRUE(fs::is_regular_file(strArchive)) << strArchive;
}

TEST(CompressData, ArchiveContents)
{
    PackFixture f;
    CProject &p = f.Make(PARAM_BRACKETED, 1);
    std::vector<std::string> vArchives;
    ASSERT_TRUE(p.CompressData(-1, vArchives, nullptr, nullptr));

    // The fused images are real JPEG files made by enfuse.
    for (const char *pszName : {"h0_v0_color.jpg", "h180_v0_color.jpg"})
        EXPECT_GT(fs::file_size(f.NodeFolder("color_enfused", 1) + "/" + pszName), 100u) << pszName;
    // The colour archive holds the fused image only, not the raw exposures.
    std::vector<std::string> vColor = ArchiveEntries(f.Zip("color_enfused_location_01.7z"));
    EXPECT_NE(std::find(vColor.begin(), vColor.end(), "location_01/h180_v0_color.jpg"), vColor.end());
    EXPECT_EQ(std::find(vColor.begin(), vColor.end(), "location_01/h180_v0_color_2.jpg"), vColor.end());

    std::vector<std::string> vDepth2 = ArchiveEntries(f.Zip("depth2_location_01.7z"));
    EXPECT_NE(std::find(vDepth2.begin(), vDepth2.end(), "location_01/h0_v0_depth.png"), vDepth2.end());
    // The device's own archive in depth2 is left out of depth2's archive.
    EXPECT_EQ(std::find(vDepth2.begin(), vDepth2.end(), "location_01/old_frames.7z"), vDepth2.end());

    std::vector<std::string> vBase = ArchiveEntries(f.Zip("base.7z"));
    std::sort(vBase.begin(), vBase.end());
    // base.7z holds each node's summary and log plus project.js.
    EXPECT_EQ(vBase, (std::vector<std::string>{"location_01.js", "location_01.log", "project.js"}));
}

TEST(CompressData, SingleExposurePacksPlainColourWithoutFusion)
{
    PackFixture f;
    CProject &p = f.Make(PARAM_SINGLE, 2);
    Recorder rec;
    std::vector<std::string> vArchives;
    // Node 2 only: 4 archives + base.7z = 5 announced.
    ASSERT_TRUE(p.CompressData(2, vArchives, &Recorder::Callback, &rec));

    EXPECT_EQ(rec.vReports.front().nCount, 5);
    EXPECT_EQ(rec.Count(PACK_PROGRESS_TEXT, "融合压缩数据"), 0u);
    // Without fusion the color_enfused folder stays empty, yet the raw "_color.jpg" is packed
    // under that archive's name.
    EXPECT_TRUE(fs::is_empty(f.NodeFolder("color_enfused", 2)));
    std::vector<std::string> vColor = ArchiveEntries(f.Zip("color_enfused_location_02.7z"));
    EXPECT_NE(std::find(vColor.begin(), vColor.end(), "location_02/h0_v0_color.jpg"), vColor.end());
    // Only the chosen node was packed.
    EXPECT_FALSE(fs::exists(f.Zip("align_location_01.7z")));
}

TEST(CompressData, SecondCameraAddsOneArchivePerNode)
{
    PackFixture f;
    CProject &p = f.Make(PARAM_CAMERA2, 3);
    Recorder rec;
    std::vector<std::string> vArchives;
    ASSERT_TRUE(p.CompressData(-1, vArchives, &Recorder::Callback, &rec));
    // 16 = 3 nodes × 5 archives + base.7z.
    EXPECT_EQ(rec.vReports.front().nCount, 16);
    EXPECT_EQ(rec.Values(PACK_PROGRESS_ARCHIVE), NodeArchives(f, 3, true));
}

TEST(CompressData, UnknownNodeReportsNothing)
{
    PackFixture f;
    CProject &p = f.Make(PARAM_SINGLE, 1);
    Recorder rec;
    std::vector<std::string> vArchives;
    // An unknown node id fails before any report is sent.
    EXPECT_FALSE(p.CompressData(9, vArchives, &Recorder::Callback, &rec));
    EXPECT_TRUE(rec.vReports.empty());
    EXPECT_TRUE(vArchives.empty());
}

TEST(CompressData, SecondRunReusesNodeArchivesAndRebuildsBase)
{
    PackFixture f;
    CProject &p = f.Make(PARAM_BRACKETED, 2);
    std::vector<std::string> vFirst;
    ASSERT_TRUE(p.CompressData(-1, vFirst, nullptr, nullptr));
    const time_t tFused = MTime(f.NodeFolder("color_enfused", 1) + "/h0_v0_color.jpg");
    const time_t tAlign = MTime(f.Zip("align_location_01.7z"));
    NextSecond();
    // Only the base input changes here, so node archives must be reused while base.7z is rebuilt.
    WriteTextFile(NodeSummaryFile(f.Root(), p.GetGuid(), 1), "{\"node\":1,\"again\":1}\n");

    Recorder rec;
    std::vector<std::string> vSecond;
    ASSERT_TRUE(p.CompressData(-1, vSecond, &Recorder::Callback, &rec));
    EXPECT_EQ(vSecond, vFirst);
    // No "." at all: neither enfuse nor 7z ran for the nodes.
    EXPECT_EQ(rec.Count(PACK_PROGRESS_TEXT, "."), 0u);
    EXPECT_EQ(MTime(f.NodeFolder("color_enfused", 1) + "/h0_v0_color.jpg"), tFused);
    EXPECT_EQ(MTime(f.Zip("align_location_01.7z")), tAlign);
    EXPECT_EQ(rec.vReports.back().nKind, PACK_PROGRESS_FINAL);
    // base.7z was rebuilt after the first run's align archive.
    EXPECT_GT(MTime(f.Zip("base.7z")), tAlign);

    // A changed file remakes only its own node's archive.
    NextSecond();
    // A file newer than node 2's align archive; exactly one 7z run follows, giving one "." report.
    WriteTextFile(f.NodeFolder("align", 2) + "/extra_align.jpg", "x");
    Recorder rec3;
    std::vector<std::string> vThird;
    ASSERT_TRUE(p.CompressData(-1, vThird, &Recorder::Callback, &rec3));
    EXPECT_EQ(rec3.Count(PACK_PROGRESS_TEXT, "."), 1u);
    std::vector<std::string> vAlign2 = ArchiveEntries(f.Zip("align_location_02.7z"));
    EXPECT_NE(std::find(vAlign2.begin(), vAlign2.end(), "location_02/extra_align.jpg"), vAlign2.end());
}

TEST(CompressData, StopsAtTheReportThatAsksForIt)
{
    struct Case {
        const char *pszName;
        int nKind;              // stop at the first report of this kind...
        const char *pszValue;   // ...with this text (nullptr: any)
        size_t nArchivesBefore; // archives in the list afterwards
        size_t nReportsAfter;   // the fusion stops first, the packer at its next report
    };
    const Case vCases[] = {
        {"fusion text", PACK_PROGRESS_TEXT, "融合压缩数据", 0, 1},
        {"first fusion dot", PACK_PROGRESS_TEXT, ".", 0, 1},
        {"node text", PACK_PROGRESS_TEXT, "\n打包采集点\n", 0, 0},
        {"first archive", PACK_PROGRESS_ARCHIVE, nullptr, 1, 0},
    };
    for (const Case &c : vCases) {
        PackFixture f;
        CProject &p = f.Make(PARAM_BRACKETED, 1);
        // Find the report's position in a full run, then stop there.
        Recorder full;
        std::vector<std::string> vIgnored;
        ASSERT_TRUE(p.CompressData(-1, vIgnored, &Recorder::Callback, &full));
        // The first run's archives and fused images are removed so the second run does all the
        // work again and emits the same report sequence; reuse would shorten it.
        fs::remove_all(ArchiveFolder(f.Root(), p.GetGuid()));
        fs::remove_all(f.NodeFolder("color_enfused", 1));
        auto it = std::find_if(full.vReports.begin(), full.vReports.end(), [&](const Report &r) {
            return r.nKind == c.nKind && (c.pszValue == nullptr || r.strValue == c.pszValue);
        });
        ASSERT_NE(it, full.vReports.end()) << c.pszName;

        Recorder rec;
        // The index in the full run is where the callback first answers false.
        rec.nStopAt = static_cast<int>(it - full.vReports.begin());
        std::vector<std::string> vArchives;
        EXPECT_FALSE(p.CompressData(-1, vArchives, &Recorder::Callback, &rec)) << c.pszName;
        EXPECT_EQ(vArchives.size(), c.nArchivesBefore) << c.pszName;
        EXPECT_EQ(rec.Values(PACK_PROGRESS_FINAL).size(), 0u) << c.pszName;
        // The fusion texts are followed by one further report before the run ends; the node text
        // and the first archive end it at once.
        EXPECT_EQ(rec.vReports.size(), rec.nStopAt + 1 + c.nReportsAfter) << c.pszName;
    }
}

TEST(CompressData, FailedArchiveIsNeverHandedOn)
{
    PackFixture f;
    CProject &p = f.Make(PARAM_SINGLE, 2);
    // A stale archive of the missing folder must not survive as "current".
    fs::create_directories(ArchiveFolder(f.Root(), p.GetGuid()));
    WriteTextFile(f.Zip("depth_location_02.7z"), "stale");
    NextSecond();
    // With its source folder gone, node 2's depth archive cannot be made; the stale file must be
    // deleted, not passed on.
    fs::remove_all(f.NodeFolder("depth", 2));

    Recorder rec;
    std::vector<std::string> vArchives;
    ASSERT_TRUE(p.CompressData(-1, vArchives, &Recorder::Callback, &rec));
    EXPECT_EQ(std::find(vArchives.begin(), vArchives.end(), f.Zip("depth_location_02.7z")), vArchives.end());
    EXPECT_EQ(rec.Count(PACK_PROGRESS_ARCHIVE, f.Zip("depth_location_02.7z")), 0u);
    EXPECT_FALSE(fs::exists(f.Zip("depth_location_02.7z")));
    EXPECT_TRUE(rec.HasTextContaining("打包失败: " + f.Zip("depth_location_02.7z")));
    // The total stays as announced; base.7z still ends the run.
    EXPECT_EQ(rec.vReports.front().nCount, 9);
    EXPECT_EQ(rec.Values(PACK_PROGRESS_ARCHIVE).size(), 7u);
    EXPECT_EQ(rec.vReports.back().nKind, PACK_PROGRESS_FINAL);
}

// A position that cannot be fused keeps the node's colour archive from being
// handed on (the upload then ends incomplete); the next run fuses and packs it whole.
TEST(CompressData, FailedFusionIsReportedAndRetriedNextTime)
{
    PackFixture f;
    CProject &p = f.Make(PARAM_BRACKETED, 1);
    const std::string strMissing = f.NodeFolder("color", 1) + "/h180_v0_color_3.jpg";
    const std::string strArchive = f.Zip("color_enfused_location_01.7z");
    // Hiding the third exposure of h180 makes that one position impossible to fuse.
    fs::rename(strMissing, strMissing + ".away");
    Recorder rec;
    std::vector<std::string> vArchives;
    ASSERT_TRUE(p.CompressData(-1, vArchives, &Recorder::Callback, &rec));
    const std::string strFused = f.NodeFolder("color_enfused", 1) + "/h180_v0_color.jpg";
    EXPECT_TRUE(rec.HasTextContaining("融合失败: " + strFused));
    EXPECT_TRUE(rec.HasTextContaining("打包失败: " + strArchive));
    EXPECT_FALSE(fs::exists(strFused));
    // The other position is still fused.
    EXPECT_TRUE(fs::exists(f.NodeFolder("color_enfused", 1) + "/h0_v0_color.jpg"));
    EXPECT_EQ(std::find(vArchives.begin(), vArchives.end(), strArchive), vArchives.end());
    EXPECT_EQ(rec.Count(PACK_PROGRESS_ARCHIVE, strArchive), 0u);
    EXPECT_FALSE(fs::exists(strArchive));
    // Fewer archives than announced: the upload counts it as incomplete.
    EXPECT_LT(static_cast<int64_t>(rec.Values(PACK_PROGRESS_ARCHIVE).size() + 1), rec.vReports.front().nCount);

    NextSecond();
    fs::rename(strMissing + ".away", strMissing);
    Recorder rec2;
    std::vector<std::string> vAgain;
    ASSERT_TRUE(p.CompressData(-1, vAgain, &Recorder::Callback, &rec2));
    EXPECT_FALSE(rec2.HasTextContaining("失败"));
    EXPECT_TRUE(fs::exists(strFused));
    EXPECT_EQ(rec2.Count(PACK_PROGRESS_ARCHIVE, strArchive), 1u);
    const std::vector<std::string> vEntries = ArchiveEntries(strArchive);
    const size_t nPositions = p.GetImagePositions().size();
    // One fused "_color.jpg" per position, so the archive was rebuilt whole.
    EXPECT_EQ(std::count_if(vEntries.begin(), vEntries.end(),
                            [](const std::string &s) { return s.find("_color.jpg") != std::string::npos; }),
              static_cast<long>(nPositions));
    EXPECT_NE(std::find_if(vEntries.begin(), vEntries.end(),
                           [](const std::string &s) { return s.find("h180_v0_color.jpg") != std::string::npos; }),
              vEntries.end());
}

TEST(CompressData, MissingArchiverFailsEveryArchive)
{
    PackFixture f;
    CProject &p = f.Make(PARAM_SINGLE, 1);
    std::string strPath = getenv("PATH");
    // With PATH pointing at the project folder, the archiver cannot be found; PATH is restored
    // right after the call, before any check.
    setenv("PATH", f.Root().c_str(), 1);
    Recorder rec;
    std::vector<std::string> vArchives;
    bool bResult = p.CompressData(-1, vArchives, &Recorder::Callback, &rec);
    setenv("PATH", strPath.c_str(), 1);
    EXPECT_FALSE(bResult);
    EXPECT_TRUE(vArchives.empty());
    EXPECT_TRUE(rec.Values(PACK_PROGRESS_ARCHIVE).empty());
    EXPECT_TRUE(rec.Values(PACK_PROGRESS_FINAL).empty());
    // The failure text names the package that provides 7z.
    EXPECT_TRUE(rec.HasTextContaining("p7zip-full"));
}
