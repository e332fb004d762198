/*
 * Judges each scene's gathered facts against six rules and turns the outcome into texts for the
 * crew. CheckScene indexes the nodes by id, creates one result per rule in SiteRule order and runs
 * one check function per rule; each check appends issues through Add, which keeps the rule's level
 * at the worst issue seen. CheckSite repeats this per scene, and the IsReady and NodeLevel methods
 * only read the finished results.
 */
#include "project/site_check.h"

#include "project/project_types.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace
{

// Bits of the projection's out_alerts.txt (see processing/map_text.h).
constexpr uint32_t ALERT_JUMP = 0x2;
constexpr uint32_t ALERT_MIRROR = 0x4;

using NodeIndex = std::map<int32_t, const SiteNodeFacts *>;

// Builds an issue in one call; the trailing arguments default to no other node, no value and no
// detail.
SiteIssue Issue(int32_t nNodeId, SiteIssueKind eKind, SiteLevel eLevel, int32_t nOther = 0, double dValue = 0,
                std::string strDetail = "")
{
    SiteIssue t;
    t.nNodeId = nNodeId, t.eKind = eKind, t.eLevel = eLevel, t.nOther = nOther, t.dValue = dValue;
    t.strDetail = std::move(strDetail);
    return t;
}

// Relies on the ordering Green < Amber < Red, so an amber issue added after a red one leaves the
// rule red.
void Add(SiteRuleResult &tRule, SiteIssue tIssue)
{
    if (tIssue.eLevel > tRule.eLevel)
        tRule.eLevel = tIssue.eLevel;
    tRule.vIssues.push_back(std::move(tIssue));
}

bool IsDone(const SiteNodeFacts &t)
{
    return t.nStatus == NODE_STATUS_DONE;
}

void CheckScanned(const SiteSceneFacts &tScene, SiteRuleResult &tRule)
{
    // A floor made by mistake keeps nobody on site, but is worth a look.
    if (tScene.vNodes.empty())
        Add(tRule, Issue(0, SiteIssueKind::EmptyScene, SiteLevel::Amber));
    for (const SiteNodeFacts &t : tScene.vNodes) {
        if (t.nStatus == NODE_STATUS_DONE)
            continue;
        // Ready and connecting keep NotScanned, as does any status value outside the named ones.
        SiteIssueKind eKind = SiteIssueKind::NotScanned;
        if (t.nStatus == NODE_STATUS_FAILED)
            eKind = SiteIssueKind::Failed;
        else if (t.nStatus == NODE_STATUS_ON_SCANNING || t.nStatus == NODE_STATUS_ON_DOWNLOADING)
            eKind = SiteIssueKind::Unfinished;
        Add(tRule, Issue(t.nNodeId, eKind, SiteLevel::Red));
    }
}

// The later rules speak of scanned nodes only: an unscanned node is already
// red above and has nothing to verify, place or upload.
void CheckVerified(const SiteSceneFacts &tScene, SiteRuleResult &tRule)
{
    // Anything but exactly "ok", an empty string included, is red, and the string itself becomes
    // the issue's detail.
    for (const SiteNodeFacts &t : tScene.vNodes)
        if (IsDone(t) && t.strVerified != "ok")
            Add(tRule, Issue(t.nNodeId, SiteIssueKind::NotVerified, SiteLevel::Red, 0, 0, t.strVerified));
}

void CheckPlaced(const SiteSceneFacts &tScene, SiteRuleResult &tRule)
{
    for (const SiteNodeFacts &t : tScene.vNodes) {
        if (!IsDone(t))
            continue;
        // At most one placement issue per node, in this priority; a share of -1 skips the share
        // test, while a placed node with share 0.2 is LowMatch with dValue 0.2.
        if (!t.bPlaced)
            Add(tRule, Issue(t.nNodeId, SiteIssueKind::NotPlaced, SiteLevel::Amber));
        else if (t.dMatchShare >= 0 && t.dMatchShare < SITE_MIN_MATCH_SHARE)
            Add(tRule, Issue(t.nNodeId, SiteIssueKind::LowMatch, SiteLevel::Amber, 0, t.dMatchShare));
        else if (t.nAlerts & ALERT_JUMP)
            Add(tRule, Issue(t.nNodeId, SiteIssueKind::PlacementDoubt, SiteLevel::Amber));
    }
}

// Both placed, in this scene: the distance in metres; -1 otherwise.
double Distance(const NodeIndex &mapNodes, const SiteNodeFacts &t, int32_t nOther)
{
    // Gives -1 when nOther is not in this scene or either node has no place; -1 never exceeds a
    // limit, so such pairs raise nothing.
    auto it = mapNodes.find(nOther);
    if (it == mapNodes.end() || !t.bPlaced || !it->second->bPlaced)
        return -1;
    return std::hypot(t.dX - it->second->dX, t.dY - it->second->dY);
}

void CheckSpacing(const SiteSceneFacts &tScene, const NodeIndex &mapNodes, SiteRuleResult &tRule)
{
    for (const SiteNodeFacts &t : tScene.vNodes) {
        if (!IsDone(t) || t.nLinkId <= 0)
            continue;
        const double d = Distance(mapNodes, t, t.nLinkId);
        // Example: node 5 at (0, 0) linked to node 4 at (3, 4) gives d = 5 > 3.5, a red TooFar
        // issue with nOther 4 and dValue 5.
        if (d > SITE_MAX_LINK_M)
            Add(tRule, Issue(t.nNodeId, SiteIssueKind::TooFar, SiteLevel::Red, t.nLinkId, d));
    }
    // Door-passing nodes also took part in the 3.5 m pass above, so one node can carry both a red
    // and an amber spacing issue.
    for (const SiteNodeFacts &t : tScene.vNodes) {
        if (!IsDone(t) || t.nType != NODE_TYPE_DOOR)
            continue;
        // Before it: the node it was placed from; after it: the node placed from it.
        std::vector<int32_t> vNeighbours;
        if (t.nLinkId > 0)
            vNeighbours.push_back(t.nLinkId);
        // Only done nodes count as after it, while the node it was placed from is taken whatever
        // its status; Distance still needs both placed.
        for (const SiteNodeFacts &o : tScene.vNodes)
            if (o.nLinkId == t.nNodeId && IsDone(o))
                vNeighbours.push_back(o.nNodeId);
        for (int32_t nOther : vNeighbours) {
            const double d = Distance(mapNodes, t, nOther);
            if (d > SITE_MAX_DOOR_LINK_M)
                Add(tRule, Issue(t.nNodeId, SiteIssueKind::DoorTooFar, SiteLevel::Amber, nOther, d));
        }
    }
}

void CheckMarks(const SiteSceneFacts &tScene, SiteRuleResult &tRule)
{
    // Counts every node, scanned or not, and fires from four nodes up: four nodes and no marks
    // already give amber.
    if (tScene.nMarks == 0 && static_cast<int>(tScene.vNodes.size()) >= SITE_MARKS_FROM_NODES)
        Add(tRule, Issue(0, SiteIssueKind::NoMarks, SiteLevel::Amber));
    for (const SiteNodeFacts &t : tScene.vNodes)
        if (IsDone(t) && t.bPlaced && (t.nAlerts & ALERT_MIRROR))
            Add(tRule, Issue(t.nNodeId, SiteIssueKind::UnmarkedMirror, SiteLevel::Amber));
}

void CheckUploaded(const SiteSceneFacts &tScene, SiteRuleResult &tRule)
{
    // A done node whose bUploaded is false gives one amber issue, which never blocks readiness.
    for (const SiteNodeFacts &t : tScene.vNodes)
        if (IsDone(t) && !t.bUploaded)
            Add(tRule, Issue(t.nNodeId, SiteIssueKind::NotUploaded, SiteLevel::Amber));
}

} // namespace

// Only red blocks readiness; a scene whose rules are all amber is still ready.
bool SiteSceneCheck::IsReady() const
{
    for (const SiteRuleResult &t : vRules)
        if (t.eLevel == SiteLevel::Red)
            return false;
    return true;
}

SiteLevel SiteSceneCheck::NodeLevel(int32_t nNodeId) const
{
    // Scene-wide issues carry node 0, so NodeLevel(0) reports their worst level.
    SiteLevel e = SiteLevel::Green;
    for (const SiteRuleResult &tRule : vRules)
        for (const SiteIssue &t : tRule.vIssues)
            if (t.nNodeId == nNodeId && t.eLevel > e)
                e = t.eLevel;
    return e;
}

bool SiteCheck::IsReady() const
{
    for (const SiteSceneCheck &t : vScenes)
        if (!t.IsReady())
            return false;
    return true;
}

SiteSceneCheck CheckScene(const SiteSceneFacts &tScene)
{
    SiteSceneCheck tCheck;
    tCheck.nSceneId = tScene.nSceneId;
    tCheck.strName = tScene.strName;
    // The index holds pointers into tScene.vNodes, valid only during this call; a duplicate id
    // keeps the later node.
    NodeIndex mapNodes;
    for (const SiteNodeFacts &t : tScene.vNodes)
        mapNodes[t.nNodeId] = &t;
    // Each result is labelled before any check runs, so the fixed indices 0 to 5 below must follow
    // the enum order Scanned, Verified, Placed, Spacing, Marks, Uploaded.
    tCheck.vRules.resize(SITE_RULE_COUNT);
    for (int i = 0; i < SITE_RULE_COUNT; ++i)
        tCheck.vRules[i].eRule = static_cast<SiteRule>(i);
    CheckScanned(tScene, tCheck.vRules[0]);
    CheckVerified(tScene, tCheck.vRules[1]);
    CheckPlaced(tScene, tCheck.vRules[2]);
    CheckSpacing(tScene, mapNodes, tCheck.vRules[3]);
    CheckMarks(tScene, tCheck.vRules[4]);
    CheckUploaded(tScene, tCheck.vRules[5]);
    return tCheck;
}

SiteCheck CheckSite(const std::vector<SiteSceneFacts> &vScenes)
{
    SiteCheck tCheck;
    for (const SiteSceneFacts &t : vScenes)
        tCheck.vScenes.push_back(CheckScene(t));
    return tCheck;
}

const char *SiteRuleName(SiteRule eRule, SiteLanguage eLanguage)
{
    static const char *const s_szChinese[] = {"扫描完成", "数据校验", "点位定位", "点位间距", "门窗镜标记", "上传校验"};
    static const char *const s_szEnglish[] = {"scanned", "verified", "placed", "spacing", "marks", "uploaded"};
    // The enum value indexes the array directly, so both arrays must list names in SiteRule order.
    const int i = static_cast<int>(eRule);
    return eLanguage == SiteLanguage::Chinese ? s_szChinese[i] : s_szEnglish[i];
}

const char *SiteLevelName(SiteLevel eLevel, SiteLanguage eLanguage)
{
    static const char *const s_szChinese[] = {"通过", "注意", "未通过"};
    static const char *const s_szEnglish[] = {"green", "amber", "red"};
    const int i = static_cast<int>(eLevel);
    return eLanguage == SiteLanguage::Chinese ? s_szChinese[i] : s_szEnglish[i];
}

const char *SiteLevelSymbol(SiteLevel eLevel)
{
    static const char *const s_szSymbols[] = {"✓", "!", "✗"};
    return s_szSymbols[static_cast<int>(eLevel)];
}

namespace
{

std::string Format(const char *pszFormat, double dValue, int32_t nOther)
{
    char sz[160];
    // Always passes the double before the int, so each format reads a double then an int, or uses
    // positional specifiers (a POSIX printf extension) as the Chinese texts do to print the node
    // first; output is cut at 159 bytes.
    snprintf(sz, sizeof(sz), pszFormat, dValue, nOther);
    return sz;
}

std::string WhyChinese(const SiteIssue &t)
{
    switch (t.eKind) {
    case SiteIssueKind::EmptyScene:
        return "本场景没有采集点";
    case SiteIssueKind::NotScanned:
        return "尚未扫描";
    case SiteIssueKind::Failed:
        return "扫描中断或失败";
    case SiteIssueKind::Unfinished:
        return "扫描或下载未完成";
    case SiteIssueKind::NotVerified:
        return "数据未校验 (" + t.strDetail + ")";
    case SiteIssueKind::NotPlaced:
        return "未能投影定位";
    case SiteIssueKind::LowMatch:
        // dValue 0.2 becomes 20, printed as "20%"; the 0 fills the unused int argument.
        return Format("匹配度低 (%.0f%%)", t.dValue * 100, 0);
    case SiteIssueKind::PlacementDoubt:
        return "点位跳跃，请检查位置";
    case SiteIssueKind::TooFar:
        return Format("距最近点 %2$d 为 %1$.1f 米 (应在3.5米以内)", t.dValue, t.nOther);
    case SiteIssueKind::DoorTooFar:
        return Format("过门点距点 %2$d 为 %1$.1f 米 (应在1.5米以内)", t.dValue, t.nOther);
    case SiteIssueKind::NoMarks:
        return "本场景没有门、窗或镜面标记";
    case SiteIssueKind::UnmarkedMirror:
        return "可能存在未标记的镜面";
    case SiteIssueKind::NotUploaded:
        return "尚未上传并校验";
    }
    // Reached only for a kind value outside the enum, which then gets an empty reason.
    return "";
}

std::string WhyEnglish(const SiteIssue &t)
{
    switch (t.eKind) {
    case SiteIssueKind::EmptyScene:
        return "no nodes in this scene";
    case SiteIssueKind::NotScanned:
        return "not scanned";
    case SiteIssueKind::Failed:
        return "failed or stopped";
    case SiteIssueKind::Unfinished:
        return "scan or download unfinished";
    case SiteIssueKind::NotVerified:
        return "not verified (" + t.strDetail + ")";
    case SiteIssueKind::NotPlaced:
        return "not placed";
    case SiteIssueKind::LowMatch:
        return Format("low match share (%.0f%%)", t.dValue * 100, 0);
    case SiteIssueKind::PlacementDoubt:
        return "placement jumps";
    case SiteIssueKind::TooFar:
        return Format("%.1f m from node %d (at most 3.5 m)", t.dValue, t.nOther);
    case SiteIssueKind::DoorTooFar:
        return Format("door-passing, %.1f m from node %d (at most 1.5 m)", t.dValue, t.nOther);
    case SiteIssueKind::NoMarks:
        return "no door, window or mirror marks";
    case SiteIssueKind::UnmarkedMirror:
        return "maybe an unmarked mirror";
    case SiteIssueKind::NotUploaded:
        return "not verified on the server";
    }
    return "";
}

} // namespace

std::string SiteIssueText(const SiteIssue &tIssue, SiteLanguage eLanguage)
{
    const bool bChinese = eLanguage == SiteLanguage::Chinese;
    const std::string strWhy = bChinese ? WhyChinese(tIssue) : WhyEnglish(tIssue);
    // Ids of 0 or below mark scene-wide issues and get no prefix; node 5 instead gives "node 5:
    // 5.0 m from node 4 (at most 3.5 m)".
    if (tIssue.nNodeId <= 0)
        return strWhy;
    return (bChinese ? "节点 " : "node ") + std::to_string(tIssue.nNodeId) + ": " + strWhy;
}
