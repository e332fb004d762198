// Verification of a node's files against its summary file and the counts the
// scan parameters give.
#include "device/node_verify.h"
#include "device_test_config.h"
#include "project/project.h"
#include "project/project_paths.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

// A summary line is kind, name and size: the name gives h and v, and the suffix from its second
// underscore on picks the mask; "h60_v-40_color_2.jpg" gives h 60, v -40, suffix _color_2.jpg and
// mask 0xC0, an ir suffix parses with mask 0, and a line with other than three fields is refused.
TEST(ResolveDespItem, SummaryLines)
{
    struct Case {
        const char *pszLine;
        bool bOk;
        int h, v;
        const char *pszSuffix;
        uint32_t nMask;
        int64_t nSize;
    } cases[] = {
        {"color,h60_v-40_color_2.jpg,1024", true, 60, -40, "_color_2.jpg", 0xC0, 1024},
        {"color,h0_v0_color.jpg,77", true, 0, 0, "_color.jpg", 0x1, 77},
        {"depth2,h90_v40_depth.png,5", true, 90, 40, "_depth.png", 0x8, 5},
        {"align,h0_v0_align.jpg,1", true, 0, 0, "_align.jpg", 0x10, 1},
        {"ir,h0_v0_ir.png,1", true, 0, 0, "_ir.png", 0, 1},
        {"color,h0_v0_color.jpg", false, 0, 0, "", 0, 0},     // two fields
        {"color,h0_v0_color.jpg,1,2", false, 0, 0, "", 0, 0}, // four fields
        {"color,h0v0_color.jpg,1", false, 0, 0, "", 0, 0},    // only one '_'
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszLine);
        DespItem t;
        // An ASSERT here ends the whole test at the first wrong parse, since the later fields
        // would mean nothing.
        ASSERT_EQ(ResolveDespItem(c.pszLine, t), c.bOk);
        if (!c.bOk)
            continue;
        EXPECT_EQ(t.h, c.h);
        EXPECT_EQ(t.v, c.v);
        EXPECT_EQ(t.strSuffix, c.pszSuffix);
        EXPECT_EQ(t.nMask, c.nMask);
        EXPECT_EQ(t.nSize, c.nSize);
    }
}

namespace
{

// A project whose parameters give 4 positions at v 0 (h 0, 90, 180, 270).
class NodeVerify : public ::testing::Test
{
protected:
    // m_config is declared first, so its root exists before the project is built on it.
    explicit NodeVerify(const char *pszParam = "-Cxtion3:$2,$0,$1 -mhc0,hc90x3") : m_project(m_config.ProjectRoot())
    {
        m_project.CreateNew("verify", "tester", "", pszParam, "");
        NodeInfo tNode;
        m_nNode = m_project.AddNode(tNode, 400, 300);
    }
    std::string Folder(const char *pszKind) const
    {
        return NodeDataFolder(m_config.ProjectRoot(), m_project.GetGuid(), pszKind, m_nNode);
    }
    // Writes every expected file of every position with its name as content
    // and the matching summary.
    void WriteCompleteNode()
    {
        std::string strSummary;
        // Positions hold v in first and h in second; each expected-file entry holds the folder and
        // the name suffix.
        for (const ImagePosition &p : m_project.GetImagePositions()) {
            for (const auto &[strKey, tFile] : m_project.GetExpectedFiles()) {
                std::string strName = "h" + std::to_string(p.second) + "_v" + std::to_string(p.first) + tFile.second;
                // Writing the name as the content makes each file's size equal the name's length,
                // the size the summary records: h0_v0_color.jpg gets 15.
                WriteTextFile(Folder(tFile.first.c_str()) + "/" + strName, strName);
                strSummary += tFile.first + "," + strName + "," + std::to_string(strName.size()) + "\r\n";
            }
        }
        WriteTextFile(NodeSummaryFile(m_config.ProjectRoot(), m_project.GetGuid(), m_nNode), strSummary);
    }

    DeviceTestConfig m_config;
    CProject m_project;
    int32_t m_nNode = 0;
};

} // namespace

TEST_F(NodeVerify, CompleteNodePassesBothChecks)
{
    WriteCompleteNode();
    std::vector<DownloadRequest> vRequests;
    std::vector<std::string> vNames;
    std::string strText;
    // With every file matching its summary size nothing is asked for again.
    EXPECT_TRUE(VerifyNodeContent(m_project, m_nNode, vRequests, vNames, strText));
    EXPECT_TRUE(vRequests.empty());
    EXPECT_TRUE(CheckNodeFileCounts(m_project, m_nNode, strText)) << strText;
}

TEST_F(NodeVerify, ShortAndMissingFilesAskForTheirPositionsAndTheSummary)
{
    WriteCompleteNode();
    // A file fails by size or by absence: the 5-byte h90 color_3 file falls short of its 18-byte
    // name, and the h180 depth_0 file is gone.
    WriteTextFile(Folder("color") + "/h90_v0_color_3.jpg", "short");
    ASSERT_EQ(unlink((Folder("depth") + "/h180_v0_depth_0.png").c_str()), 0);
    std::vector<DownloadRequest> vRequests;
    std::vector<std::string> vNames;
    std::string strText;
    ASSERT_FALSE(VerifyNodeContent(m_project, m_nNode, vRequests, vNames, strText));
    // One request per damaged position in position order, then one for the summary.
    ASSERT_EQ(vRequests.size(), 3u);
    EXPECT_EQ(vRequests[0].nDataMask, 0xC0u); // a bracket exposure asks for both brackets
    EXPECT_EQ(vRequests[0].h, 90);
    EXPECT_EQ(vRequests[1].nDataMask, 0x2u);
    EXPECT_EQ(vRequests[1].h, 180);
    EXPECT_EQ(vRequests[2].nKind, DOWNLOAD_KIND_SUMMARY);
    // vNames lists the failing files in the same order.
    EXPECT_EQ(vNames, (std::vector<std::string>{"h90_v0_color_3.jpg", "h180_v0_depth_0.png"}));
}

TEST_F(NodeVerify, MissingSummaryAsksForItAndFailsTheCount)
{
    // Nothing is written, so the summary is missing and it alone is asked for.
    std::vector<DownloadRequest> vRequests;
    std::vector<std::string> vNames;
    std::string strText;
    EXPECT_FALSE(VerifyNodeContent(m_project, m_nNode, vRequests, vNames, strText));
    EXPECT_EQ(strText, "Error:missing summary file\n");
    ASSERT_EQ(vRequests.size(), 1u);
    EXPECT_EQ(vRequests[0].nKind, DOWNLOAD_KIND_SUMMARY);
}

TEST_F(NodeVerify, CountsFilesPerFolderWithExactExtension)
{
    WriteCompleteNode();
    std::string strText;
    // A file of another letter case is not counted: the count falls short.
    ASSERT_EQ(rename((Folder("color") + "/h0_v0_color.jpg").c_str(), (Folder("color") + "/h0_v0_color.JPG").c_str()),
              0);
    EXPECT_FALSE(CheckNodeFileCounts(m_project, m_nNode, strText));
    EXPECT_EQ(strText, "missing some color images\n");
    ASSERT_EQ(rename((Folder("color") + "/h0_v0_color.JPG").c_str(), (Folder("color") + "/h0_v0_color.jpg").c_str()),
              0);
    // One file too many fails the count the same way as one too few, with the same message.
    ASSERT_TRUE(WriteTextFile(Folder("depth") + "/h0_v0_depth_extra.png", "x"));
    EXPECT_FALSE(CheckNodeFileCounts(m_project, m_nNode, strText));
    EXPECT_EQ(strText, "missing some depth images\n");
}

TEST_F(NodeVerify, SummaryEntriesOutsideTheExpectedTableAreIgnored)
{
    WriteCompleteNode();
    // An ir entry (no such kind) and a depth2 entry (no dynamic depth here)
    // that are not on disk do not fail the node.
    std::string strSummary = NodeSummaryFile(m_config.ProjectRoot(), m_project.GetGuid(), m_nNode);
    // strText first carries the extended summary text and is then reused as VerifyNodeContent's
    // output.
    std::string strText = ReadTextFile(strSummary) + "ir,h0_v0_ir.png,9\ndepth2,h0_v0_depth.png,9\n";
    WriteTextFile(strSummary, strText);
    std::vector<DownloadRequest> vRequests;
    std::vector<std::string> vNames;
    EXPECT_TRUE(VerifyNodeContent(m_project, m_nNode, vRequests, vNames, strText));
}

// The download bar's last word on a node: the share of its files on disk and
// whole, never the 100 % of a verified node while one is missing or cut.
TEST_F(NodeVerify, DownloadShareCountsOnlyWholeFilesAndTheSummary)
{
    // Positions times expected kinds; the summary counts as one more file, so each share below is
    // out of nFiles + 1.
    const int nFiles = static_cast<int>(m_project.GetImagePositions().size() * m_project.GetExpectedFiles().size());
    ASSERT_GT(nFiles, 4);
    const std::string strSummary = NodeSummaryFile(m_config.ProjectRoot(), m_project.GetGuid(), m_nNode);
    // Each case gives the expected share, or -1 for a range check: with 20 files, say, one cut and
    // one missing leave 19 of 21 whole, 19 * 100 / 21 = 90, and the summary alone gives 100 / 21 =
    // 4.
    struct Case {
        const char *pszName;
        std::function<void()> fnDamage;
        int nPercent;
    } cases[] = {
        {"complete", [] {}, 100},
        {"one cut, one missing",
         [&] {
             WriteTextFile(Folder("color") + "/h90_v0_color_3.jpg", "short");
             unlink((Folder("depth") + "/h180_v0_depth_0.png").c_str());
         },
         (nFiles + 1 - 2) * 100 / (nFiles + 1)},
        {"nothing but the summary",
         [&] {
             // Removing every kind's folder leaves only the summary on disk.
             for (const auto &[strKey, tFile] : m_project.GetExpectedFiles())
                 std::filesystem::remove_all(Folder(tFile.first.c_str()));
         },
         100 / (nFiles + 1)},
        {"every image, no summary", [&] { unlink(strSummary.c_str()); }, -1},
        {"nothing at all",
         [&] {
             unlink(strSummary.c_str());
             for (const auto &[strKey, tFile] : m_project.GetExpectedFiles())
                 std::filesystem::remove_all(Folder(tFile.first.c_str()));
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case rewrites every file and the summary before its own damage, so no case sees the
        // damage of the one before.
        WriteCompleteNode();
        c.fnDamage();
        const int nShare = NodeDownloadShare(m_project, m_nNode);
        if (c.nPercent >= 0) {
            EXPECT_EQ(nShare, c.nPercent);
        } else { // the images are there, but unverified without the summary
            // Without the summary the images are counted but the share stays below 100, and the
            // test only bounds it between 80 and 99.
            EXPECT_GE(nShare, 80);
            EXPECT_LT(nShare, 100);
        }
    }
}
