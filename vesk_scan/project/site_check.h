// "Ready to leave the site": before the crew packs up, each scene (floor) is
// checked by six rules, each green, amber or red with the nodes it concerns.
// A scene is ready when no rule is red, the project when every scene is.
// The rules work on plain facts (site_facts.h gathers them from a project),
// so they run the same for the console's panel, veskctl and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// From the guidance line the main screen shows: nodes within 3.5 m of the
// node they are linked to, door-passing nodes within 1.5 m of the nodes
// before and after them.
constexpr double SITE_MAX_LINK_M = 3.5;
constexpr double SITE_MAX_DOOR_LINK_M = 1.5;
// The projection tool's own threshold for a trusted placement.
constexpr double SITE_MIN_MATCH_SHARE = 0.35;
// A scene of more nodes than this is expected to have some marks.
constexpr int SITE_MARKS_FROM_NODES = 4;

// What is known of one node when the check runs.
struct SiteNodeFacts {
    int32_t nNodeId = 0;
    int32_t nLinkId = 0; // pnode_id: the node it was placed from (0 none, -1 standalone)
    int32_t nStatus = 0; // NodeStatus
    int32_t nType = 0;   // NodeType
    // "ok" when the transfer record holds the node's files verified against
    // the device's summary and they are all still in their folders; else why.
    std::string strVerified;
    bool bUploaded = false;  // every archive of the node verified on a server
    bool bPlaced = false;    // in the scene's projection map
    double dX = 0, dY = 0;   // placed position, metres in the scene's frame
    double dMatchShare = -1; // -1: not known
    uint32_t nAlerts = 0;    // PLACEMENT_ALERT_* of the projection's last run
};

struct SiteSceneFacts {
    int32_t nSceneId = 0;
    std::string strName;
    int nMarks = 0; // window, door and mirror marks
    // The scene's top view and its scale, for pictures of the check.
    std::string strPlanImage;
    double dMmPerPixel = 0;
    std::vector<SiteNodeFacts> vNodes; // ascending id
};

enum class SiteLevel { Green = 0, Amber = 1, Red = 2 };

enum class SiteRule { Scanned, Verified, Placed, Spacing, Marks, Uploaded };
constexpr int SITE_RULE_COUNT = 6;

// Why a rule names a node.
enum class SiteIssueKind {
    EmptyScene,     // the scene (nNodeId 0) has no node at all
    NotScanned,     // ready or connecting: never scanned
    Failed,         // failed or stopped
    Unfinished,     // still scanning or downloading
    NotVerified,    // strDetail: the record's or the disk's word
    NotPlaced,      // no place in the projection map
    LowMatch,       // dValue: the match share
    PlacementDoubt, // the projection tool flagged a jump
    TooFar,         // dValue metres from nOther, the node it is linked to
    DoorTooFar,     // door-passing node dValue metres from nOther
    NoMarks,        // the scene (nNodeId 0) has none
    UnmarkedMirror, // the projection sees a room behind a wall
    NotUploaded,
};

struct SiteIssue {
    int32_t nNodeId = 0;
    SiteIssueKind eKind = SiteIssueKind::NotScanned;
    SiteLevel eLevel = SiteLevel::Red;
    int32_t nOther = 0;
    double dValue = 0;
    std::string strDetail;
};

struct SiteRuleResult {
    SiteRule eRule = SiteRule::Scanned;
    SiteLevel eLevel = SiteLevel::Green; // the worst of its issues
    std::vector<SiteIssue> vIssues;
};

struct SiteSceneCheck {
    int32_t nSceneId = 0;
    std::string strName;
    std::vector<SiteRuleResult> vRules; // in SiteRule order
    bool IsReady() const;
    // The worst level any rule gives the node; Green when none names it.
    SiteLevel NodeLevel(int32_t nNodeId) const;
};

struct SiteCheck {
    std::vector<SiteSceneCheck> vScenes;
    bool IsReady() const;
};

SiteSceneCheck CheckScene(const SiteSceneFacts &tScene);
SiteCheck CheckSite(const std::vector<SiteSceneFacts> &vScenes);

// Texts for the crew: Chinese on the console and in the mailed report,
// English words on veskctl's table.
enum class SiteLanguage { Chinese, English };
const char *SiteRuleName(SiteRule eRule, SiteLanguage eLanguage);
const char *SiteLevelName(SiteLevel eLevel, SiteLanguage eLanguage);
// A symbol beside the colour, so the level never rests on colour alone.
const char *SiteLevelSymbol(SiteLevel eLevel);
// "节点 5: 距节点 4 5.0 米" / "node 5: 5.0 m from node 4"; the scene's own
// issues carry no node.
std::string SiteIssueText(const SiteIssue &tIssue, SiteLanguage eLanguage);
