// veskctl project: inspect and create projects in a data directory without the
// touch screen, through the same code the console uses.
#include "app/config.h"
#include "app/file_utils.h"
#include "app/start_directory.h"
#include "project/json_file.h"
#include "project/project.h"
#include "project/project_file.h"
#include "project/project_paths.h"
#include "veskctl/stdout_to_stderr.h"
#include "veskctl/veskctl_command.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <json/writer.h>
#include <map>
#include <unistd.h>

namespace
{

constexpr const char *USAGE_SHOW = "project show <project folder>";
constexpr const char *USAGE_LIST = "project list <data directory>";
// The verify and report forms are run by other registered "project …" commands that RunProject
// looks up. They are listed here so that one usage text covers all of them.
constexpr const char *USAGE_VERIFY = "project verify <project folder> [--remote] [--to oss|ADDRESS]";
constexpr const char *USAGE_REPORT = "project report <project folder> [--html FILE]";
constexpr const char *USAGE_CREATE =
    "project create <data directory> --name N --creator C --desp D [--param P] [--customer ID]";

int Usage()
{
    // Prints all five forms and returns 2, so a bad subcommand or bad arguments end with exit 2.
    fprintf(stderr, "usage: veskctl %s\n       veskctl %s\n       veskctl %s\n       veskctl %s\n       veskctl %s\n",
            USAGE_SHOW, USAGE_LIST, USAGE_CREATE, USAGE_VERIFY, USAGE_REPORT);
    return 2;
}

std::string WithoutTrailingSlashes(std::string strPath)
{
    // A lone "/" is kept, because size must exceed 1. "data//" becomes "data", so appending
    // "/project.js" gives no double slash.
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    return strPath;
}

std::string AbsolutePath(const std::string &strPath)
{
    // A relative path is prefixed with the working directory. If getcwd fails, the path comes back
    // unchanged and still relative. An empty path becomes the working directory followed by "/".
    if (!strPath.empty() && strPath[0] == '/')
        return strPath;
    char szCwd[PATH_MAX];
    if (getcwd(szCwd, sizeof(szCwd)) == nullptr)
        return strPath;
    return std::string(szCwd) + "/" + strPath;
}

// The header as the project file stores it, plus the counts the console
// derives from the scan parameters.
Json::Value HeaderToJson(const Json::Value &jsFile, const ProjectInfo &t)
{
    Json::Value js(Json::objectValue);
    // Copies only the scalar and object members: the arrays hold the scene, node and mark records,
    // which ContentToJson places under their own keys.
    for (const std::string &strKey : jsFile.getMemberNames()) {
        if (!jsFile[strKey].isArray())
            js[strKey] = jsFile[strKey];
    }
    // "ver" is dropped, and the derived counts below overwrite any stored members of the same
    // name.
    js.removeMember("ver");
    js["second_camera_image_count"] = t.second_camera_image_count;
    js["color_image_count"] = t.color_image_count;
    js["position_count"] = t.position_count;
    js["hsweep_count"] = t.hsweep_count;
    js["dynamic_depth_frame_count"] = t.dynamic_depth_frame_count;
    js["y_flag"] = t.y_flag;
    js["single_exposure"] = t.single_exposure;
    return js;
}

Json::Value ContentToJson(const ProjectContent &tContent)
{
    // The stored records as the project file has them, plus what the console
    // derives: the header's counts and each node's sequence.
    Json::Value jsFile = ProjectToJson(tContent);
    Json::Value js(Json::objectValue);
    js["header"] = HeaderToJson(jsFile, tContent.tInfo);
    // get with an empty-array default means a file without records still prints [], never null.
    js["scenes"] = jsFile.get("scene_info", Json::Value(Json::arrayValue));
    js["nodes"] = jsFile.get("node_info", Json::Value(Json::arrayValue));
    Json::ArrayIndex i = 0;
    // The i-th stored node record receives the sequence of the i-th map entry, in ascending id
    // order, so both must list the nodes in the same order.
    for (const auto &[nId, tNode] : tContent.mapNodes)
        js["nodes"][i++]["sequence"] = tNode.sequence;
    js["marks"] = jsFile.get("mark_info", Json::Value(Json::arrayValue));
    return js;
}

int RunShow(const std::vector<std::string> &vArgs)
{
    if (vArgs.size() != 1)
        return Usage();
    const std::string strFolder = WithoutTrailingSlashes(vArgs[0]);
    ProjectContent tContent;
    if (!LoadProjectFile(strFolder + "/project.js", tContent)) {
        fprintf(stderr, "veskctl: unreadable project: %s/project.js\n", strFolder.c_str());
        // An unreadable project file exits with 2, the same code as a usage error.
        return 2;
    }
    ProjectInfo &t = tContent.tInfo;
    // When sweep_param equals the default, the device parameter string is parsed instead. The
    // counts derived from it fill the header before it is printed.
    ApplySweepPlan(
        t, ParseSweepParam(strcmp(t.sweep_param, SWEEP_PARAM_DEFAULT) == 0 ? t.dev_param : t.sweep_param, nullptr));
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    printf("%s\n", Json::writeString(builder, ContentToJson(tContent)).c_str());
    return 0;
}

struct ListedProject {
    std::string strFolder;
    ProjectInfo tInfo;
    int32_t nNodes = 0;
};

int RunList(const std::vector<std::string> &vArgs)
{
    if (vArgs.size() != 1)
        return Usage();
    // Projects live under <data directory>/project, one folder per project.
    const std::string strRoot = WithoutTrailingSlashes(vArgs[0]) + "/project";
    RemoveStaleProjectSideFiles(strRoot);
    std::unique_ptr<FolderNode> pListing = ListFolder(strRoot, 2);
    if (!pListing) {
        fprintf(stderr, "veskctl: cannot read %s\n", strRoot.c_str());
        return 2;
    }
    std::vector<ListedProject> vProjects;
    for (const FolderNode &tFolder : pListing->vFolders) {
        // Hidden folders and nameless entries are skipped silently.
        if (tFolder.strName.empty() || tFolder.strName[0] == '.')
            continue;
        ListedProject tProject;
        tProject.strFolder = tFolder.strName;
        // An unreadable project is reported on standard error and left out. The listing still
        // exits 0.
        if (!ReadProjectSummary(tFolder.strPath + "/project.js", tProject.tInfo, &tProject.nNodes)) {
            fprintf(stderr, "veskctl: unreadable project: %s\n", tFolder.strPath.c_str());
            continue;
        }
        vProjects.push_back(std::move(tProject));
    }
    // Newest first; the guid orders projects made in the same second.
    std::sort(vProjects.begin(), vProjects.end(), [](const ListedProject &a, const ListedProject &b) {
        // ctime is compared as text, in descending order, so the order is newest first as long as
        // the text sorts like the time. Equal times fall back to descending folder name.
        int nCmp = strcmp(a.tInfo.ctime, b.tInfo.ctime);
        return nCmp != 0 ? nCmp > 0 : a.strFolder > b.strFolder;
    });
    for (const ListedProject &t : vProjects)
        printf("%s\t%s\t%s\t%d\n", t.strFolder.c_str(), t.tInfo.name, t.tInfo.ctime, t.nNodes);
    return 0;
}

bool ParseCreateOptions(const std::vector<std::string> &vArgs, std::map<std::string, std::string> &mapOptions)
{
    // Starts at 1 because vArgs[0] is the data directory, and reads options as name/value pairs.
    // An unknown name or a missing value fails. If a name repeats, the last value wins. For
    // example, "--name A --creator B" fails because --desp is missing.
    for (size_t i = 1; i < vArgs.size(); i += 2) {
        static const char *const s_apszKnown[] = {"--name", "--creator", "--desp", "--param", "--customer"};
        if (i + 1 >= vArgs.size() ||
            std::none_of(std::begin(s_apszKnown), std::end(s_apszKnown), [&](const char *p) { return vArgs[i] == p; }))
            return false;
        mapOptions[vArgs[i]] = vArgs[i + 1];
    }
    return mapOptions.count("--name") && mapOptions.count("--creator") && mapOptions.count("--desp");
}

int RunCreate(const std::vector<std::string> &vArgs)
{
    std::map<std::string, std::string> mapOptions;
    if (vArgs.empty() || !ParseCreateOptions(vArgs, mapOptions))
        return Usage();
    // Made absolute from the working directory as it is when the command starts, before
    // EnterStartDirectory is called.
    const std::string strDataDir = AbsolutePath(WithoutTrailingSlashes(vArgs[0]));
    std::string strError;
    // An empty result means failure, with the reason in strError; the project is not created.
    if (EnterStartDirectory(strError).empty()) {
        fprintf(stderr, "veskctl: %s\n", strError.c_str());
        return 1;
    }
    std::string strGuid;
    bool bCreated = false;
    {
        // Standard output carries only the new guid.
        CStdoutToStderr redirect;
        // Without --param the configured scan parameter is used. A missing --customer reaches
        // CreateNew as an empty string, because the map's operator[] inserts one.
        const std::string strParam = mapOptions.count("--param") ? mapOptions["--param"] : GetConfig().GetScanParam();
        CProject tProject(strDataDir + "/project");
        bCreated = tProject.CreateNew(mapOptions["--name"], mapOptions["--creator"], mapOptions["--desp"], strParam,
                                      mapOptions["--customer"]);
        // The guid is read even on failure so the error message can name it.
        strGuid = tProject.GetGuid();
    }
    if (!bCreated) {
        fprintf(stderr, "veskctl: cannot write the project file of %s in %s/project\n", strGuid.c_str(),
                strDataDir.c_str());
        return 1;
    }
    printf("%s\n", strGuid.c_str());
    return 0;
}

int RunProject(const std::vector<std::string> &vArgs)
{
    if (vArgs.empty())
        return Usage();
    // The first word selects the subcommand, and the remaining words are handed on.
    const std::vector<std::string> vRest(vArgs.begin() + 1, vArgs.end());
    if (vArgs[0] == "show")
        return RunShow(vRest);
    if (vArgs[0] == "list")
        return RunList(vRest);
    if (vArgs[0] == "create")
        return RunCreate(vRest);
    // Other areas register their project subcommands as "project <name>".
    for (const VeskctlCommand &tCommand : VeskctlCommands())
        if (tCommand.pszName == "project " + vArgs[0])
            return tCommand.pfnRun(vRest);
    return Usage();
}

} // namespace

VESKCTL_COMMAND("project", "project show|list|create|verify|report ... (veskctl project for details)", RunProject);
