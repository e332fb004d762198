// veskctl project verify: checks every hop of a project's journey again from
// the files on disk (and, with --remote, from the target) and prints one row
// per node with a column per hop. Exit 0 only when every hop is ok.
#include "app/config.h"
#include "project/project.h"
#include "upload/project_verify.h"
#include "veskctl/stdout_to_stderr.h"
#include "veskctl/veskctl_command.h"
#include "veskctl/veskctl_project_folder.h"

#include <cstdio>

namespace
{

constexpr const char *USAGE_VERIFY = "project verify <project folder> [--remote] [--to oss|ADDRESS]";

int RunVerify(const std::vector<std::string> &vArgs)
{
    std::string strFolder, strTo;
    bool bRemote = false;
    for (size_t i = 0; i < vArgs.size(); ++i) {
        if (vArgs[i] == "--remote") {
            bRemote = true;
        } else if (vArgs[i] == "--to" && i + 1 < vArgs.size()) {
            strTo = vArgs[++i];
        } else if (strFolder.empty() && vArgs[i].rfind("--", 0) != 0) {
            strFolder = vArgs[i];
        } else {
            fprintf(stderr, "usage: veskctl %s\n", USAGE_VERIFY);
            return 2;
        }
    }
    if (strFolder.empty()) {
        fprintf(stderr, "usage: veskctl %s\n", USAGE_VERIFY);
        return 2;
    }
    std::vector<JourneyRow> vRows;
    {
        // Standard output carries only the table.
        CStdoutToStderr redirect;
        if (!strTo.empty())
            GetConfig().OverrideUploadUrl(strTo);
        std::unique_ptr<CProject> pProject = OpenProjectFolder(strFolder);
        if (!pProject)
            return 1;
        const UploadTarget tTarget{GetConfig().IsOssUpload(), GetConfig().GetUploadUrl()};
        fprintf(stderr, "verify against %s%s\n", tTarget.bOss ? "object storage" : tTarget.strServer.c_str(),
                bRemote ? ", asking it" : "");
        vRows = VerifyProjectJourney(*pProject, tTarget, bRemote);
    }
    bool bOk = true;
    printf("%-14s %-10s %-10s %-10s %-10s %s\n", "entry", "device", "local", "archive", "server", "registration");
    for (const JourneyRow &r : vRows) {
        printf("%-14s %-10s %-10s %-10s %-10s %s\n", r.strEntry.c_str(), r.strDevice.c_str(), r.strLocal.c_str(),
               r.strArchive.c_str(), r.strServer.c_str(), r.strRegistration.c_str());
        bOk = bOk && r.IsOk();
    }
    return bOk ? 0 : 1;
}

} // namespace

VESKCTL_COMMAND("project verify", "project verify <project folder> [--remote] [--to oss|ADDRESS]   check every hop",
                RunVerify);
