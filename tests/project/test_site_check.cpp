// The site check's rules on small scenes: each case changes one fact of a
// walk that is otherwise ready and says which rule turns which colour and
// which node it names.
#include "project/project_types.h"
#include "project/site_check.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{

// n scanned, verified, placed, uploaded nodes along x, dStep metres apart,
// each linked to the one before.
SiteSceneFacts Walk(int n, double dStep = 2.0)
{
    // Every node gets the state each rule accepts. With the default dStep of 2.0 and n = 3, the
    // nodes sit at x = 0, 2 and 4. Each link is then 2 m long, which is under the 3.5 m limit the
    // spacing cases probe, so any single change in a case trips only the rule it targets.
    SiteSceneFacts t;
    t.strName = "场景1";
    // Ids run from 1 to n so that Node can find id i at vector index i - 1.
    for (int i = 1; i <= n; ++i) {
        SiteNodeFacts f;
        f.nNodeId = i;
        f.nLinkId = i - 1;
        f.nStatus = NODE_STATUS_DONE;
        f.strVerified = "ok";
        f.bUploaded = true;
        f.bPlaced = true;
        f.dX = (i - 1) * dStep;
        f.dY = 0.5;
        // 0.9 sits well above the 0.35 share that the threshold cases show is still green.
        f.dMatchShare = 0.9;
        t.vNodes.push_back(f);
    }
    return t;
}

// This depends on Walk's numbering: id nId lives at index nId - 1, so only ids 1..n may be passed.
// The returned reference stays valid only until vNodes grows.
SiteNodeFacts &Node(SiteSceneFacts &t, int nId)
{
    return t.vNodes[nId - 1];
}

// Each case holds the node count for Walk and the change applied to that walk. It also holds the
// rule to inspect, that rule's expected level, the ids it must name and the kind every one of its
// issues must have.
struct RuleCase {
    const char *pszName;
    int nNodes;
    std::function<void(SiteSceneFacts &)> fnChange;
    SiteRule eRule;
    SiteLevel eLevel;
    std::vector<int32_t> vNamed; // the nodes the rule names, in order
    // The kind is checked once per issue, so green cases with no named nodes never read this
    // default.
    SiteIssueKind eKind = SiteIssueKind::NotScanned;
};

const RuleCase RULE_CASES[] = {
    {"failed node",
     3,
     [](SiteSceneFacts &t) { Node(t, 2).nStatus = NODE_STATUS_FAILED; },
     SiteRule::Scanned,
     SiteLevel::Red,
     {2},
     SiteIssueKind::Failed},
    {"never scanned",
     3,
     [](SiteSceneFacts &t) { Node(t, 3).nStatus = NODE_STATUS_READY; },
     SiteRule::Scanned,
     SiteLevel::Red,
     {3},
     SiteIssueKind::NotScanned},
    {"scene without nodes",
     0,
     [](SiteSceneFacts &) {},
     SiteRule::Scanned,
     SiteLevel::Amber,
     {0},
     SiteIssueKind::EmptyScene},
    {"still downloading",
     3,
     [](SiteSceneFacts &t) { Node(t, 1).nStatus = NODE_STATUS_ON_DOWNLOADING; },
     SiteRule::Scanned,
     SiteLevel::Red,
     {1},
     SiteIssueKind::Unfinished},
    {"file changed since verified",
     3,
     [](SiteSceneFacts &t) { Node(t, 2).strVerified = "changed"; },
     SiteRule::Verified,
     SiteLevel::Red,
     {2},
     SiteIssueKind::NotVerified},
    {"verification failed",
     3,
     [](SiteSceneFacts &t) { Node(t, 1).strVerified = "failed: short file"; },
     SiteRule::Verified,
     SiteLevel::Red,
     {1},
     SiteIssueKind::NotVerified},
    {"match share below the threshold",
     3,
     [](SiteSceneFacts &t) { Node(t, 2).dMatchShare = 0.34; },
     SiteRule::Placed,
     SiteLevel::Amber,
     {2},
     SiteIssueKind::LowMatch},
    {"match share at the threshold",
     3,
     [](SiteSceneFacts &t) { Node(t, 2).dMatchShare = 0.35; },
     SiteRule::Placed,
     SiteLevel::Green,
     {}},
    {"projection failed",
     3,
     [](SiteSceneFacts &t) { Node(t, 3).bPlaced = false; },
     SiteRule::Placed,
     SiteLevel::Amber,
     {3},
     SiteIssueKind::NotPlaced},
    {"placement flagged as a jump",
     3,
     [](SiteSceneFacts &t) { Node(t, 3).nAlerts = 0x2; },
     SiteRule::Placed,
     SiteLevel::Amber,
     {3},
     SiteIssueKind::PlacementDoubt},
    {"link at 3.5 m",
     3,
     [](SiteSceneFacts &t) { Node(t, 3).dX = Node(t, 2).dX + 3.5; },
     SiteRule::Spacing,
     SiteLevel::Green,
     {}},
    {"link beyond 3.5 m",
     3,
     [](SiteSceneFacts &t) { Node(t, 3).dX = Node(t, 2).dX + 3.6; },
     SiteRule::Spacing,
     SiteLevel::Red,
     {3},
     SiteIssueKind::TooFar},
    {"diagonal link beyond 3.5 m",
     3,
     [](SiteSceneFacts &t) { Node(t, 2).dX = 2.5, Node(t, 2).dY = 3.0; },
     SiteRule::Spacing,
     SiteLevel::Red,
     {2},
     SiteIssueKind::TooFar},
    {"linked to a node that is not the one before",
     4,
     [](SiteSceneFacts &t) { Node(t, 4).nLinkId = 1, t.nMarks = 1; },
     SiteRule::Spacing,
     SiteLevel::Red,
     {4},
     SiteIssueKind::TooFar},
    {"standalone node far away",
     3,
     [](SiteSceneFacts &t) { Node(t, 3).nLinkId = -1, Node(t, 3).dX = 30; },
     SiteRule::Spacing,
     SiteLevel::Green,
     {}},
    {"linked to a node of another scene",
     3,
     [](SiteSceneFacts &t) { Node(t, 3).nLinkId = 9, Node(t, 3).dX = 40; },
     SiteRule::Spacing,
     SiteLevel::Green,
     {}},
    {"door-passing node 2 m from its predecessor",
     3,
     [](SiteSceneFacts &t) {
         // Node 2 keeps its 2 m gap to node 1 while node 3 moves to 1 m past it, so only the
         // predecessor side is too long for a door node. The link is still under 3.5 m, which
         // leaves Spacing amber rather than red.
         Node(t, 2).nType = NODE_TYPE_DOOR;
         Node(t, 3).dX = Node(t, 2).dX + 1.0;
     },
     SiteRule::Spacing,
     SiteLevel::Amber,
     {2},
     SiteIssueKind::DoorTooFar},
    {"door-passing node 2 m from the node after it",
     3,
     [](SiteSceneFacts &t) {
         Node(t, 2).nType = NODE_TYPE_DOOR;
         // Node 2 at x = 1.4 is 1.4 m from node 1 but 4 - 1.4 = 2.6 m from node 3. The far side
         // fails the door distance, yet it stays under the 3.5 m limit for a plain link.
         Node(t, 2).dX = Node(t, 1).dX + 1.4;
     },
     SiteRule::Spacing,
     SiteLevel::Amber,
     {2},
     SiteIssueKind::DoorTooFar},
    {"door-passing node within 1.5 m both ways",
     3,
     [](SiteSceneFacts &t) {
         Node(t, 2).nType = NODE_TYPE_DOOR;
         // Both links become exactly 1.5 m. The green expectation shows that the door limit counts
         // as inside.
         Node(t, 2).dX = 1.5;
         Node(t, 3).dX = 3.0;
     },
     SiteRule::Spacing,
     SiteLevel::Green,
     {}},
    {"four nodes and no mark",
     4,
     [](SiteSceneFacts &) {},
     SiteRule::Marks,
     SiteLevel::Amber,
     {0},
     SiteIssueKind::NoMarks},
    {"three nodes and no mark", 3, [](SiteSceneFacts &) {}, SiteRule::Marks, SiteLevel::Green, {}},
    {"four nodes and a mark", 4, [](SiteSceneFacts &t) { t.nMarks = 1; }, SiteRule::Marks, SiteLevel::Green, {}},
    {"a room behind a wall",
     4,
     [](SiteSceneFacts &t) {
         // Two marks keep the four-node walk clear of NoMarks, so the 0x4 alert on node 4 is the
         // only thing turning Marks amber.
         t.nMarks = 2;
         Node(t, 4).nAlerts = 0x4;
     },
     SiteRule::Marks,
     SiteLevel::Amber,
     {4},
     SiteIssueKind::UnmarkedMirror},
    {"not yet on the server",
     3,
     [](SiteSceneFacts &t) { Node(t, 1).bUploaded = false; },
     SiteRule::Uploaded,
     SiteLevel::Amber,
     {1},
     SiteIssueKind::NotUploaded},
};

} // namespace

// A plain three-node walk must give one green, issue-free result for every rule and a ready scene.
TEST(SiteCheckRules, ReadyWalkIsGreenEverywhere)
{
    const SiteSceneCheck t = CheckScene(Walk(3));
    // There is one result per rule; EachRuleNamesItsNodes relies on this when it indexes vRules by
    // the rule's enum value.
    ASSERT_EQ(t.vRules.size(), static_cast<size_t>(SITE_RULE_COUNT));
    for (const SiteRuleResult &r : t.vRules) {
        EXPECT_EQ(r.eLevel, SiteLevel::Green) << SiteRuleName(r.eRule, SiteLanguage::English);
        EXPECT_TRUE(r.vIssues.empty());
    }
    EXPECT_TRUE(t.IsReady());
}

// Each case builds its walk, applies its change and checks the scene. It then compares the chosen
// rule's level, its named ids in order and each issue's kind. It also checks that readiness
// follows the level and that every other rule stays green.
TEST(SiteCheckRules, EachRuleNamesItsNodes)
{
    for (const RuleCase &c : RULE_CASES) {
        SCOPED_TRACE(c.pszName);
        SiteSceneFacts tScene = Walk(c.nNodes);
        c.fnChange(tScene);
        const SiteSceneCheck t = CheckScene(tScene);
        // The index assumes vRules is ordered by SiteRule value; the ASSERT below stops the case
        // if it is not.
        const SiteRuleResult &r = t.vRules[static_cast<int>(c.eRule)];
        ASSERT_EQ(r.eRule, c.eRule);
        EXPECT_EQ(r.eLevel, c.eLevel);
        std::vector<int32_t> vNamed;
        for (const SiteIssue &i : r.vIssues) {
            vNamed.push_back(i.nNodeId);
            EXPECT_EQ(i.eKind, c.eKind);
        }
        // Vector equality makes the order count. Id 0 appears where the case expects a scene-wide
        // issue, such as an empty scene or no marks.
        EXPECT_EQ(vNamed, c.vNamed);
        // Only red keeps the crew on site.
        EXPECT_EQ(t.IsReady(), c.eLevel != SiteLevel::Red);
        for (const SiteRuleResult &o : t.vRules) {
            if (o.eRule != c.eRule) {
                EXPECT_EQ(o.eLevel, SiteLevel::Green) << SiteRuleName(o.eRule, SiteLanguage::English);
            }
        }
    }
}

// Node 3 is moved 5 m past node 2, beyond 3.5 m. The single issue must carry node 2 as nOther and
// 5.0 as dValue. The text prints the distance with one decimal in both languages.
TEST(SiteCheckRules, SpacingNamesTheDistanceAndTheOtherNode)
{
    SiteSceneFacts tScene = Walk(3);
    Node(tScene, 3).dX = Node(tScene, 2).dX + 5.0;
    const SiteSceneCheck t = CheckScene(tScene);
    const SiteRuleResult &r = t.vRules[static_cast<int>(SiteRule::Spacing)];
    ASSERT_EQ(r.vIssues.size(), 1u);
    EXPECT_EQ(r.vIssues[0].nOther, 2);
    EXPECT_NEAR(r.vIssues[0].dValue, 5.0, 1e-9);
    EXPECT_EQ(SiteIssueText(r.vIssues[0], SiteLanguage::English), "node 3: 5.0 m from node 2 (at most 3.5 m)");
    EXPECT_EQ(SiteIssueText(r.vIssues[0], SiteLanguage::Chinese), "节点 3: 距最近点 2 为 5.0 米 (应在3.5米以内)");
}

// The door node 2 keeps the walk's 2 m gaps, so its spacing rule is amber. Node 3 fails
// verification (red) and upload (amber), and the worst of those, red, wins. Node 1 has no issue
// and stays green.
TEST(SiteCheckRules, NodeLevelIsTheWorstOfItsRules)
{
    SiteSceneFacts tScene = Walk(3);
    Node(tScene, 2).nType = NODE_TYPE_DOOR; // amber: 2 m from both neighbours
    Node(tScene, 3).strVerified = "missing";
    Node(tScene, 3).bUploaded = false;
    const SiteSceneCheck t = CheckScene(tScene);
    EXPECT_EQ(t.NodeLevel(1), SiteLevel::Green);
    EXPECT_EQ(t.NodeLevel(2), SiteLevel::Amber);
    EXPECT_EQ(t.NodeLevel(3), SiteLevel::Red);
}

// Two floors with distinct scene ids are checked together. The project is ready only while both
// scenes are. An empty list is ready, and a default scene with no nodes is ready too, since
// EmptyScene is only amber.
TEST(SiteCheckRules, ProjectIsReadyOnlyWhenEveryScene)
{
    SiteSceneFacts tFloor1 = Walk(2), tFloor2 = Walk(2);
    tFloor2.nSceneId = 1;
    EXPECT_TRUE(CheckSite({tFloor1, tFloor2}).IsReady());
    Node(tFloor2, 2).nStatus = NODE_STATUS_FAILED;
    const SiteCheck t = CheckSite({tFloor1, tFloor2});
    EXPECT_TRUE(t.vScenes[0].IsReady());
    EXPECT_FALSE(t.vScenes[1].IsReady());
    EXPECT_FALSE(t.IsReady());
    EXPECT_TRUE(CheckSite({}).IsReady());
    EXPECT_TRUE(CheckSite({SiteSceneFacts{}}).IsReady()); // an empty floor is amber
}

// An unscanned node is named once, by the scan rule, not by every later rule.
TEST(SiteCheckRules, UnscannedNodeIsLeftToTheScanRule)
{
    SiteSceneFacts tScene = Walk(3);
    SiteNodeFacts &n = Node(tScene, 3);
    // Node 3 is unscanned and also fails verification, upload and placement, yet only the first
    // rule may report it.
    n.nStatus = NODE_STATUS_READY, n.strVerified = "not yet", n.bUploaded = false, n.bPlaced = false;
    const SiteSceneCheck t = CheckScene(tScene);
    EXPECT_EQ(t.vRules[0].eLevel, SiteLevel::Red);
    for (size_t i = 1; i < t.vRules.size(); ++i)
        EXPECT_TRUE(t.vRules[i].vIssues.empty()) << SiteRuleName(t.vRules[i].eRule, SiteLanguage::English);
}
