/*
 * Renders the site check as one self-contained HTML page. SiteReportHtml writes the project header
 * and then one SceneSection per scene, pairing the scene facts and the scene checks by position.
 * Each section embeds a PNG from SitePlanPng as base64, lists the nodes that are not placed, and
 * shows a table with one row per rule. SitePlanPng draws on the scene's top-view image when it has
 * one with a positive scale, and on a blank 800-by-600 picture otherwise. PlanPoints turns metres
 * into pixels, and DrawNodes draws the links and coloured node circles over them. Text taken from
 * the project passes through HtmlEscape.
 */
#include "processing/site_report_html.h"

#include "project/project.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <openssl/evp.h>

namespace
{

// BGR; the same hues the console's panel uses, dark enough for white text.
const cv::Scalar LEVEL_COLORS[] = {cv::Scalar(50, 125, 46), cv::Scalar(0, 82, 163), cv::Scalar(40, 40, 198)};
// Indexed by the SiteLevel value in the same order as LEVEL_COLORS, so both tables need an entry
// for every level.
const char *const LEVEL_CSS[] = {"#2e7d32", "#a35200", "#c62828"};
constexpr int PLAN_W = 800, PLAN_H = 600;

std::string Base64(const std::string &strBytes)
{
    // Allows four characters per started group of three bytes, plus one byte for the terminating
    // NUL that EVP_EncodeBlock writes. For 5 bytes that is 4 * 2 + 1 = 9. The resize drops the
    // NUL.
    std::string strOut(4 * ((strBytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char *>(strOut.data()),
                        reinterpret_cast<const unsigned char *>(strBytes.data()), static_cast<int>(strBytes.size()));
    strOut.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return strOut;
}

// Where each placed node lands on the picture.
std::map<int32_t, cv::Point> PlanPoints(const SiteSceneFacts &tScene, const cv::Mat &image, bool bOnTopView)
{
    std::map<int32_t, cv::Point> mapPoints;
    // The bounds start inverted and are used only in the fitted case; with no placed nodes the map
    // below stays empty.
    double dMinX = 1e9, dMinY = 1e9, dMaxX = -1e9, dMaxY = -1e9;
    for (const SiteNodeFacts &t : tScene.vNodes) {
        if (!t.bPlaced)
            continue;
        dMinX = std::min(dMinX, t.dX), dMaxX = std::max(dMaxX, t.dX);
        dMinY = std::min(dMinY, t.dY), dMaxY = std::max(dMaxY, t.dY);
    }
    // On the top view at its own scale; otherwise the nodes fitted into the picture.
    double dPixelsPerM = bOnTopView ? 1000.0 / tScene.dMmPerPixel
                                    : std::min((image.cols - 80) / std::max(dMaxX - dMinX, 1.0),
                                               (image.rows - 80) / std::max(dMaxY - dMinY, 1.0));
    const double dCx = bOnTopView ? 0 : (dMinX + dMaxX) / 2, dCy = bOnTopView ? 0 : (dMinY + dMaxY) / 2;
    for (const SiteNodeFacts &t : tScene.vNodes)
        if (t.bPlaced)
            mapPoints[t.nNodeId] =
                cv::Point(static_cast<int>(std::lround((t.dX - dCx) * dPixelsPerM)) + image.cols / 2,
                          static_cast<int>(std::lround(-(t.dY - dCy) * dPixelsPerM)) + image.rows / 2);
    return mapPoints;
}

void DrawNodes(cv::Mat &image, const SiteSceneFacts &tScene, const SiteSceneCheck &tCheck,
               const std::map<int32_t, cv::Point> &mapPoints)
{
    for (const SiteNodeFacts &t : tScene.vNodes) {
        // A link line is drawn only when both of its nodes are placed. All lines are drawn before
        // the circles so the circles sit on top of them.
        auto it = mapPoints.find(t.nNodeId), itLink = mapPoints.find(t.nLinkId);
        if (it != mapPoints.end() && itLink != mapPoints.end())
            cv::line(image, it->second, itLink->second, cv::Scalar(90, 90, 90), 2, cv::LINE_AA);
    }
    for (const auto &[nId, pt] : mapPoints) {
        const SiteLevel eLevel = tCheck.NodeLevel(nId);
        cv::circle(image, pt, 13, LEVEL_COLORS[static_cast<int>(eLevel)], cv::FILLED, cv::LINE_AA);
        cv::circle(image, pt, 13, cv::Scalar(0, 0, 0), 2, cv::LINE_AA);
        const std::string strId = std::to_string(nId);
        int nBase = 0;
        const cv::Size size = cv::getTextSize(strId, cv::FONT_HERSHEY_SIMPLEX, 0.5, 1, &nBase);
        // Shifted left by half the text width and down by half its height, so the id sits centred
        // in the circle.
        cv::putText(image, strId, pt + cv::Point(-size.width / 2, size.height / 2), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                    cv::Scalar(255, 255, 255), 1, cv::LINE_AA);
    }
}

std::string NowText()
{
    const time_t t = time(nullptr);
    struct tm tLocal {
    };
    localtime_r(&t, &tLocal);
    char sz[32];
    // The local time of the check, formatted with strftime.
    strftime(sz, sizeof(sz), "%Y-%m-%d %H:%M:%S", &tLocal);
    return sz;
}

std::string LevelCell(SiteLevel eLevel)
{
    const int i = static_cast<int>(eLevel);
    return std::string("<td class=\"level\" style=\"background:") + LEVEL_CSS[i] + "\">" + SiteLevelSymbol(eLevel) +
           " " + SiteLevelName(eLevel, SiteLanguage::Chinese) + "</td>";
}

std::string SceneSection(const SiteSceneFacts &tScene, const SiteSceneCheck &tCheck)
{
    std::string s = "<section>\n<h2>" + HtmlEscape(tCheck.strName) + " — " +
                    (tCheck.IsReady() ? "可以离场" : "不能离场") + "</h2>\n";
    const std::string strPng = SitePlanPng(tScene, tCheck);
    // When PNG encoding fails the section has no picture, but the rest is still written.
    if (!strPng.empty())
        s += "<img alt=\"plan\" src=\"data:image/png;base64," + Base64(strPng) + "\">\n";
    std::string strUnplaced;
    for (const SiteNodeFacts &t : tScene.vNodes)
        if (!t.bPlaced)
            strUnplaced += (strUnplaced.empty() ? "" : ", ") + std::to_string(t.nNodeId);
    if (!strUnplaced.empty())
        s += "<p>不在平面图上的采集点: " + strUnplaced + "</p>\n";
    s += "<table>\n<tr><th>检查项</th><th>结果</th><th>采集点</th></tr>\n";
    for (const SiteRuleResult &tRule : tCheck.vRules) {
        std::string strNodes;
        for (const SiteIssue &t : tRule.vIssues)
            strNodes += (strNodes.empty() ? "" : "<br>") + HtmlEscape(SiteIssueText(t, SiteLanguage::Chinese));
        s += "<tr><td>" + std::string(SiteRuleName(tRule.eRule, SiteLanguage::Chinese)) + "</td>" +
             LevelCell(tRule.eLevel) + "<td>" + (strNodes.empty() ? "—" : strNodes) + "</td></tr>\n";
    }
    return s + "</table>\n</section>\n";
}

const char *const STYLE = "body{font-family:sans-serif;font-size:16px;margin:24px;color:#111}"
                          "h1{font-size:26px}h2{font-size:21px;margin-top:32px}"
                          "table{border-collapse:collapse;margin-top:12px}"
                          "td,th{border:1px solid #777;padding:6px 12px;text-align:left;vertical-align:top}"
                          "td.level{color:#fff;font-weight:bold;white-space:nowrap}"
                          "img{max-width:100%;border:1px solid #777}dl{display:grid;grid-template-columns:auto 1fr;"
                          "gap:4px 16px}dt{font-weight:bold}dd{margin:0}";

} // namespace

// Replaces & < > " and ' with entities. Every other byte, UTF-8 sequences included, is copied
// unchanged.
std::string HtmlEscape(const std::string &strText)
{
    std::string s;
    s.reserve(strText.size());
    for (char c : strText) {
        switch (c) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '"':
            s += "&quot;";
            break;
        case '\'':
            s += "&#39;";
            break;
        default:
            s += c;
        }
    }
    return s;
}

std::string SitePlanPng(const SiteSceneFacts &tScene, const SiteSceneCheck &tCheck)
{
    cv::Mat image;
    // The image is read only when a positive scale exists, because PlanPoints divides by it. An
    // image that cannot be read also falls back to the blank picture.
    if (!tScene.strPlanImage.empty() && tScene.dMmPerPixel > 0)
        image = cv::imread(tScene.strPlanImage, cv::IMREAD_COLOR);
    const bool bOnTopView = !image.empty();
    if (!bOnTopView)
        image = cv::Mat(PLAN_H, PLAN_W, CV_8UC3, cv::Scalar(255, 255, 255));
    DrawNodes(image, tScene, tCheck, PlanPoints(tScene, image, bOnTopView));
    std::vector<unsigned char> vPng;
    // An encoding failure gives an empty string, which SceneSection treats as having no picture.
    if (!cv::imencode(".png", image, vPng))
        return "";
    return std::string(vPng.begin(), vPng.end());
}

std::string SiteReportHtml(const CProject &project, const std::vector<SiteSceneFacts> &vScenes, const SiteCheck &tCheck)
{
    const ProjectInfo tInfo = project.GetProjectInfo();
    const std::string strName = HtmlEscape(tInfo.name);
    std::string s = "<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">\n<title>现场检查 — " +
                    strName + "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n<h1>现场检查: " + strName +
                    "</h1>\n<p><strong>" + (tCheck.IsReady() ? "✓ 可以离场" : "✗ 不能离场") + "</strong></p>\n<dl>\n";
    const std::pair<const char *, std::string> vFields[] = {
        {"项目编号", tInfo.guid},
        {"创建人", tInfo.creator},
        {"设备", std::string(tInfo.dev_id) + (tInfo.dev_ver[0] ? " (" + std::string(tInfo.dev_ver) + ")" : "")},
        {"创建时间", tInfo.ctime},
        {"修改时间", tInfo.utime},
        {"检查时间", NowText()},
    };
    for (const auto &[pszLabel, strValue] : vFields)
        s += std::string("<dt>") + pszLabel + "</dt><dd>" + (strValue.empty() ? "—" : HtmlEscape(strValue)) + "</dd>\n";
    s += "</dl>\n";
    // Scenes are paired by index, and the loop stops at the shorter of the two lists.
    for (size_t i = 0; i < vScenes.size() && i < tCheck.vScenes.size(); ++i)
        s += SceneSection(vScenes[i], tCheck.vScenes[i]);
    return s + "</body>\n</html>\n";
}
