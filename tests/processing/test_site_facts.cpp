// The site check's facts read from a real project folder: placed positions
// from the scene's map, doubts from its alerts, the verified and uploaded
// hops from the transfer record against the folders on disk; and the mailed
// report built from them.
#include "placement_check.h"
#include "processing/archive_paths.h"
#include "processing/map_text.h"
#include "processing/site_facts.h"
#include "processing/site_report_html.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/site_check.h"
#include "project/transfer_record.h"
#include "temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace
{

// Fixture: a project with three done nodes, each recorded as verified on both the device and the
// local hop. Scene 0's output folder holds a scale, a map and an alerts file. Each test changes
// one of these and reads the result through GatherSiteFacts.
class SiteFacts : public testing::Test
{
protected:
    void SetUp() override
    {
        // The project name holds every HTML-special character, so the report test can check that
        // each one is escaped.
        ASSERT_TRUE(m_project.CreateNew("walk <b>&\"'", "crew", "", "default", ""));
        for (int i = 0; i < 3; ++i) {
            NodeInfo t;
            // The id read from t after AddNode is the one the status and the transfer record are
            // written for.
            m_project.AddNode(t, 100, 100);
            m_project.SetNodeStatus(t.node_id, NODE_STATUS_DONE);
            RecordVerified(t.node_id);
        }
        // Node 3 stands 5 m north of node 2 and hardly matches; the tool doubts it.
        WriteScene("out_thumb_info.txt", "10.000000\n");
        // The tests read each line as node id, link id, a field, x and y in millimetres, a field,
        // and match share. Node 3's 2000 and 5000 become 2.0 and 5.0 m, its link is node 2 and its
        // share is 0.2.
        WriteScene("map.txt", "1 -1 0 0.0 0.0 0.000 0.900\n2 1 0 2000.0 0.0 10.000 0.800\n"
                              "3 2 0 2000.0 5000.0 0.000 0.200\n");
        // Only node 3 has alert bits (5). A node that is not listed reads as 0 alerts, as node 1
        // does below.
        WriteScene("out_alerts.txt", "3 5\n");
    }

    std::string Input(int nNode) const
    {
        // The single colour image each node has on disk; the verified rule compares it against the
        // local hop.
        return m_project.GetProjectFolder() + "/input/color/" + NodeFolderName(nNode) + "/h0_v0_color.jpg";
    }

    void RecordVerified(int nNode)
    {
        // Five bytes, so that the file matches the size 5 recorded for both hops below.
        ASSERT_TRUE(WriteTextFile(Input(nNode), "12345"));
        Json::Value jsDevice, jsLocal;
        // The device listing keys the file by its name within the node's colour folder and stores
        // a bare size. The local listing keys it with the node folder and stores an object with
        // "size".
        jsDevice["files"]["color/h0_v0_color.jpg"] = 5;
        jsLocal["files"]["color/" + NodeFolderName(nNode) + "/h0_v0_color.jpg"]["size"] = 5;
        const std::string strFolder = m_project.GetProjectFolder();
        ASSERT_TRUE(RecordTransferHop(strFolder, NodeFolderName(nNode), TRANSFER_HOP_DEVICE, jsDevice, "ok"));
        ASSERT_TRUE(RecordTransferHop(strFolder, NodeFolderName(nNode), TRANSFER_HOP_LOCAL, jsLocal, "ok"));
    }

    // Every archive of the node on the target; the last one with the given state.
    void RecordUploaded(int nNode, const std::string &strLastState)
    {
        // Entries are written for every path except the last one returned; with four paths, i runs
        // 0 to 2 and i = 2 gets strLastState.
        const std::vector<std::string> vPaths = ProjectArchivePaths(m_project, nNode);
        // At least two paths are needed, otherwise the loop writes nothing and the node would look
        // not uploaded for the wrong reason.
        ASSERT_GT(vPaths.size(), 1u);
        ASSERT_TRUE(UpdateTransferRecord(m_project.GetProjectFolder(), [&](Json::Value &js) {
            for (size_t i = 0; i + 1 < vPaths.size(); ++i) {
                const std::string strName = std::filesystem::path(vPaths[i]).filename().string();
                js[NodeFolderName(nNode)][TRANSFER_HOP_SERVER]["oss"]["archives"][strName]["state"] =
                    i + 2 == vPaths.size() ? strLastState : "ok";
            }
        }));
    }

    void WriteScene(const std::string &strName, const std::string &strText)
    {
        // The folder where GatherSiteFacts reads scene 0's scale, map and alerts for this project.
        ASSERT_TRUE(
            WriteTextFile(SceneOutputFolder(m_project.GetProjectRoot(), m_project.GetGuid(), 0) + strName, strText));
    }

    const SiteNodeFacts &Facts(const std::vector<SiteSceneFacts> &v, int nNode) const
    {
        // Node ids start at 1 and are expected at index nNode - 1 of scene 0. at() throws for a
        // scene or node that is absent instead of reading past the end.
        return v.at(0).vNodes.at(static_cast<size_t>(nNode - 1));
    }

    // Declared before m_project, so it is built first; m_project's folder lies inside it.
    TempDir m_dir;
    CProject m_project{m_dir.Sub("project")};
};

} // namespace

// The rules read the tool's alert bits and threshold by their own names.
TEST(SiteCheckConstants, MatchTheProjectionTool)
{
    // The site rules and the projection tool must agree on the threshold and the alert bits, or
    // facts read from the tool's files would be misjudged.
    EXPECT_EQ(SITE_MIN_MATCH_SHARE, MIN_MATCH_SHARE);
    EXPECT_EQ(PLACEMENT_ALERT_JUMP, PLACEMENT_JUMP);
    EXPECT_EQ(PLACEMENT_ALERT_MIRROR, PLACEMENT_MIRROR);
}

TEST_F(SiteFacts, PlacedPositionsAreTheMapsInMetres)
{
    const std::vector<SiteSceneFacts> v = GatherSiteFacts(m_project);
    ASSERT_EQ(v.size(), 1u);
    ASSERT_EQ(v[0].vNodes.size(), 3u);
    EXPECT_EQ(v[0].strName, "场景1");
    // Read from out_thumb_info.txt.
    EXPECT_DOUBLE_EQ(v[0].dMmPerPixel, 10.0);
    const SiteNodeFacts &t3 = Facts(v, 3);
    EXPECT_TRUE(t3.bPlaced);
    EXPECT_NEAR(t3.dX, 2.0, 1e-9);
    EXPECT_NEAR(t3.dY, 5.0, 1e-9);
    EXPECT_NEAR(t3.dMatchShare, 0.2, 1e-6);
    EXPECT_EQ(t3.nAlerts, 5u);
    EXPECT_EQ(t3.nLinkId, 2);
    EXPECT_EQ(Facts(v, 1).nAlerts, 0u);

    // Node 3 at (2, 5) is 5.0 m from its nearest placed node, node 2 at (2, 0). Node 2 is 2.0 m
    // from node 1 and is not flagged.
    const SiteSceneCheck t = CheckScene(v[0]);
    EXPECT_FALSE(t.IsReady());
    const SiteRuleResult &r = t.vRules[static_cast<int>(SiteRule::Spacing)];
    ASSERT_EQ(r.vIssues.size(), 1u);
    EXPECT_EQ(r.vIssues[0].nNodeId, 3);
    EXPECT_NEAR(r.vIssues[0].dValue, 5.0, 1e-9);
}

TEST_F(SiteFacts, NodeMissingFromTheMapIsNotPlaced)
{
    // Only node 1 keeps a map line.
    WriteScene("map.txt", "1 -1 0 0.0 0.0 0.000 0.900\n");
    const std::vector<SiteSceneFacts> v = GatherSiteFacts(m_project);
    EXPECT_TRUE(Facts(v, 1).bPlaced);
    EXPECT_FALSE(Facts(v, 2).bPlaced);
    EXPECT_FALSE(Facts(v, 3).bPlaced);
}

TEST_F(SiteFacts, VerifiedFollowsTheRecordAndTheDisk)
{
    // Both hops ok and the file present.
    EXPECT_EQ(Facts(GatherSiteFacts(m_project), 1).strVerified, "ok");
    // A file deleted, a folder emptied by a new scan: missing. (A changed
    // size or CRC is for "project verify", which reads every file.)
    std::filesystem::remove(Input(2));
    // The whole colour folder of node 3 is gone, not just one file.
    std::filesystem::remove_all(std::filesystem::path(Input(3)).parent_path());
    NodeInfo t;
    // No transfer record exists for node 4 at all.
    m_project.AddNode(t, 0, 0); // never verified
    // A failed local hop is reported by its own text even though node 1's file is still on disk.
    ASSERT_TRUE(RecordTransferHop(m_project.GetProjectFolder(), NodeFolderName(1), TRANSFER_HOP_LOCAL,
                                  Json::Value(Json::objectValue), "failed: h0_v0_color.jpg is short"));
    const std::vector<SiteSceneFacts> v = GatherSiteFacts(m_project);
    EXPECT_EQ(Facts(v, 1).strVerified, "failed: h0_v0_color.jpg is short");
    EXPECT_EQ(Facts(v, 2).strVerified, "missing");
    EXPECT_EQ(Facts(v, 3).strVerified, "missing");
    EXPECT_EQ(Facts(v, 4).strVerified, "not yet");
}

TEST_F(SiteFacts, UploadedWhenEveryArchiveOfTheNodeIsOnOneTarget)
{
    // Node 1 has all its recorded archives ok; node 2 has one failed; node 3 has no server record
    // at all.
    RecordUploaded(1, "ok");
    RecordUploaded(2, "failed: CRC-64 differs");
    const std::vector<SiteSceneFacts> v = GatherSiteFacts(m_project);
    EXPECT_TRUE(Facts(v, 1).bUploaded);
    EXPECT_FALSE(Facts(v, 2).bUploaded);
    EXPECT_FALSE(Facts(v, 3).bUploaded);
}

TEST_F(SiteFacts, MarksCountPerScene)
{
    SceneInfo tScene;
    snprintf(tScene.name, sizeof(tScene.name), "二楼");
    // The returned id is the scene_id the mark below is filed under.
    const int32_t nFloor2 = m_project.AddScene(tScene);
    // Two marks in scene 0 and one in the new scene: counts are kept per scene, not summed.
    for (auto [nScene, nType] : {std::pair{0, MARK_TYPE_WINDOW}, {0, MARK_TYPE_MIRROR}, {nFloor2, MARK_TYPE_DOOR}}) {
        MarkInfo t;
        t.scene_id = nScene, t.type = nType;
        m_project.AddMark(t);
    }
    const std::vector<SiteSceneFacts> v = GatherSiteFacts(m_project);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].nMarks, 2);
    EXPECT_EQ(v[1].nMarks, 1);
    EXPECT_EQ(v[1].strName, "二楼");
    // All three nodes from SetUp are in scene 0.
    EXPECT_TRUE(v[1].vNodes.empty());
}

TEST_F(SiteFacts, ReportEscapesProjectTextAndEmbedsThePlan)
{
    SceneInfo tScene;
    m_project.GetScene(0, tScene);
    // Scene text goes into the page too, so it needs the same escaping as the project name.
    snprintf(tScene.name, sizeof(tScene.name), "<img src=x onerror=alert(1)>");
    m_project.SetScene(0, tScene);
    const std::vector<SiteSceneFacts> v = GatherSiteFacts(m_project);
    const std::string strHtml = SiteReportHtml(m_project, v, CheckSite(v));
    EXPECT_EQ(strHtml.find("<b>"), std::string::npos);
    EXPECT_EQ(strHtml.find("<img src=x"), std::string::npos);
    // The name from SetUp with each of < > & " ' turned into its entity.
    EXPECT_NE(strHtml.find("walk &lt;b&gt;&amp;&quot;&#39;"), std::string::npos);
    EXPECT_NE(strHtml.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    // A PNG ("\x89PNG" is "iVBORw0KGgo" in base64), not a link to a file.
    EXPECT_NE(strHtml.find("src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
    // The not-ready verdict, caused by node 3's spacing.
    EXPECT_NE(strHtml.find("不能离场"), std::string::npos);
    // The spacing issue found in the first test, in the page's language: node 3, 5.0 m from node
    // 2.
    EXPECT_NE(strHtml.find("节点 3: 距最近点 2 为 5.0 米"), std::string::npos);
}

// Each placed node is a disc of its worst level where the map puts it.
TEST_F(SiteFacts, PlanMarksNodesInTheirColour)
{
    // With every node uploaded, nodes 1 and 2 have no amber left and are drawn green. Node 3 stays
    // red because of its spacing.
    for (int n = 1; n <= 3; ++n)
        RecordUploaded(n, "ok");
    const std::vector<SiteSceneFacts> v = GatherSiteFacts(m_project);
    // PNG bytes in a string; empty means no plan could be drawn.
    const std::string strPng = SitePlanPng(v[0], CheckScene(v[0]));
    ASSERT_FALSE(strPng.empty());
    std::vector<unsigned char> vBytes(strPng.begin(), strPng.end());
    const cv::Mat image = cv::imdecode(vBytes, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    // No top view: the nodes are fitted into the picture, node 3 north (up) of node 2.
    const auto Bgr = [&](int x, int y) { return image.at<cv::Vec3b>(y, x); };
    // Image rows grow downward, so node 3 lying north means its topmost red pixel has a smaller
    // row than the lowest green one.
    int nRedTop = image.rows, nGreenBottom = -1;
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const cv::Vec3b c = Bgr(x, y);
            // OpenCV pixels are BGR: c[2] is red and c[0] is blue.
            if (c[2] > 180 && c[1] < 60 && c[0] < 60)
                nRedTop = std::min(nRedTop, y);
            if (c[1] > 110 && c[2] < 70 && c[0] < 70)
                nGreenBottom = std::max(nGreenBottom, y);
        }
    EXPECT_GE(nGreenBottom, 0) << "no green node";
    EXPECT_LT(nRedTop, nGreenBottom) << "the red node 3 is not north of the green ones";
}
