// veskctl project report: the site check ("ready to leave the site") as a
// table on standard output, one row per rule of each scene, and with --html
// one self-contained page to mail. Exit 0 when every scene is ready, 1 when
// one is not or the project cannot be read, 2 on a usage error.
#include "processing/site_facts.h"
#include "processing/site_report_html.h"
#include "project/atomic_file.h"
#include "veskctl/stdout_to_stderr.h"
#include "veskctl/veskctl_command.h"
#include "veskctl/veskctl_project_folder.h"

#include <cstdio>

namespace
{

constexpr const char *USAGE_REPORT = "project report <project folder> [--html FILE]";

int Usage()
{
    fprintf(stderr, "usage: veskctl %s\n", USAGE_REPORT);
    return 2;
}

void PrintTable(const SiteCheck &tCheck)
{
    constexpr SiteLanguage EN = SiteLanguage::English;
    printf("%-6s %-10s %-6s %s\n", "scene", "rule", "level", "nodes");
    for (const SiteSceneCheck &tScene : tCheck.vScenes) {
        for (const SiteRuleResult &tRule : tScene.vRules) {
            std::string strNodes;
            for (const SiteIssue &t : tRule.vIssues)
                strNodes += (strNodes.empty() ? "" : "; ") + SiteIssueText(t, EN);
            printf("%-6d %-10s %-6s %s\n", tScene.nSceneId, SiteRuleName(tRule.eRule, EN),
                   SiteLevelName(tRule.eLevel, EN), strNodes.empty() ? "-" : strNodes.c_str());
        }
    }
    for (const SiteSceneCheck &tScene : tCheck.vScenes)
        printf("scene %d %s: %s\n", tScene.nSceneId, tScene.strName.c_str(), tScene.IsReady() ? "ready" : "not ready");
    printf("%s\n", tCheck.IsReady() ? "ready to leave the site" : "not ready to leave the site");
}

int RunReport(const std::vector<std::string> &vArgs)
{
    std::string strFolder, strHtml;
    for (size_t i = 0; i < vArgs.size(); ++i) {
        if (vArgs[i] == "--html" && i + 1 < vArgs.size() && strHtml.empty())
            strHtml = vArgs[++i];
        else if (strFolder.empty() && vArgs[i].rfind("--", 0) != 0)
            strFolder = vArgs[i];
        else
            return Usage();
    }
    if (strFolder.empty())
        return Usage();
    SiteCheck tCheck;
    {
        // Standard output carries only the table.
        CStdoutToStderr redirect;
        std::unique_ptr<CProject> pProject = OpenProjectFolder(strFolder);
        if (!pProject)
            return 1;
        const std::vector<SiteSceneFacts> vScenes = GatherSiteFacts(*pProject);
        tCheck = CheckSite(vScenes);
        if (!strHtml.empty() && !WriteFileAtomic(strHtml, SiteReportHtml(*pProject, vScenes, tCheck))) {
            fprintf(stderr, "veskctl: cannot write %s\n", strHtml.c_str());
            return 1;
        }
    }
    PrintTable(tCheck);
    return tCheck.IsReady() ? 0 : 1;
}

} // namespace

VESKCTL_COMMAND("project report",
                "project report <project folder> [--html FILE]   is every scene ready to leave the site", RunReport);
