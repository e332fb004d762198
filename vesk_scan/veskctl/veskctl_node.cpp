// veskctl node verify: the console's verification of a node, run on what lies
// on disk, with the result and the files it would fetch again as JSON.
#include "device/device_rpc.h"
#include "device/node_verify.h"
#include "project/project.h"
#include "veskctl/veskctl_command.h"
#include "veskctl/veskctl_project_folder.h"

#include <cstdio>
#include <cstdlib>
#include <json/value.h>

namespace
{

constexpr const char *USAGE = "node verify <project folder> <node id>";

int Usage()
{
    fprintf(stderr, "usage: veskctl %s\n", USAGE);
    return 2;
}

Json::Value RequestsToJson(const std::vector<DownloadRequest> &vRequests)
{
    Json::Value js(Json::arrayValue);
    // Each request becomes an object with its kind, data mask, h and v, in the given order.
    for (const DownloadRequest &r : vRequests) {
        Json::Value jsRequest(Json::objectValue);
        jsRequest["kind"] = r.nKind;
        jsRequest["mask"] = r.nDataMask;
        jsRequest["h"] = r.h;
        jsRequest["v"] = r.v;
        js.append(jsRequest);
    }
    return js;
}

int RunNode(const std::vector<std::string> &vArgs)
{
    // Exactly three words are required: verify, the folder and the node id.
    if (vArgs.size() != 3 || vArgs[0] != "verify")
        return Usage();
    char *pEnd = nullptr;
    long nNode = strtol(vArgs[2].c_str(), &pEnd, 10);
    // The id must be all decimal digits and at least 1. For example, "3x" leaves pEnd on 'x', and
    // "0" or an empty id fails the bound; both give the usage message.
    if (*pEnd != '\0' || nNode < 1)
        return Usage();
    std::unique_ptr<CProject> pProject = OpenProjectFolder(vArgs[1]);
    // A folder that cannot be opened ends with exit code 2 and no JSON.
    if (!pProject)
        return 2;
    CProject &project = *pProject;
    std::vector<DownloadRequest> vRequests;
    std::vector<std::string> vNames;
    std::string strContentText, strCountText;
    bool bContent = VerifyNodeContent(project, static_cast<int32_t>(nNode), vRequests, vNames, strContentText);
    // The count check runs only when the content check passed. Otherwise counts_ok is false
    // without being tried.
    bool bCounts = bContent && CheckNodeFileCounts(project, static_cast<int32_t>(nNode), strCountText);
    Json::Value js(Json::objectValue);
    js["node"] = static_cast<int>(nNode);
    js["ok"] = bContent && bCounts;
    js["content_ok"] = bContent;
    js["counts_ok"] = bCounts;
    // text carries the content check's message when that check failed, and the count check's
    // message otherwise.
    js["text"] = bContent ? strCountText : strContentText;
    js["files"] = Json::Value(Json::arrayValue);
    for (const std::string &strName : vNames)
        js["files"].append(strName);
    js["requests"] = RequestsToJson(vRequests);
    printf("%s\n", CompactJson(js).c_str());
    project.SetClosed(true); // looking changes nothing on disk
    // Returns 0 when both checks passed and 1 when either failed, leaving 2 for usage and open
    // errors.
    return bContent && bCounts ? 0 : 1;
}

} // namespace

VESKCTL_COMMAND("node", USAGE, RunNode);
