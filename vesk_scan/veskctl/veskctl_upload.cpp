// veskctl upload: packs a project folder and sends it to the upload server
// or object storage with the console's own upload code, then registers it.
// Progress and status text go to standard error.
#include "app/config.h"
#include "device/session_messages.h"
#include "project/project.h"
#include "upload/headless_upload.h"
#include "upload/upload_task.h"
#include "veskctl_command.h"
#include "veskctl_project_folder.h"

#include <cstdio>
#include <cstdlib>

namespace
{

constexpr int kUploadLimitMs = 24 * 3600 * 1000;

bool ParseArgs(const std::vector<std::string> &vArgs, std::string &strFolder, int32_t &nNode, std::string &strTo)
{
    for (size_t i = 0; i < vArgs.size(); ++i) {
        if (vArgs[i] == "--node" && i + 1 < vArgs.size())
            nNode = std::atoi(vArgs[++i].c_str());
        else if (vArgs[i] == "--to" && i + 1 < vArgs.size())
            strTo = vArgs[++i];
        else if (strFolder.empty() && vArgs[i].rfind("--", 0) != 0)
            strFolder = vArgs[i];
        else
            return false;
    }
    return !strFolder.empty();
}

int RunUpload(const std::vector<std::string> &vArgs)
{
    std::string strFolder, strTo;
    int32_t nNode = -1;
    if (!ParseArgs(vArgs, strFolder, nNode, strTo)) {
        fprintf(stderr, "usage: veskctl upload <project folder> [--node N] [--to oss|ADDRESS]\n");
        return 2;
    }
    if (!strTo.empty())
        GetConfig().OverrideUploadUrl(strTo);
    std::unique_ptr<CProject> pProject = OpenProjectFolder(strFolder);
    if (!pProject)
        return 1;
    // The console asks with a node selected on the layout.
    if (pProject->GetCurrentNodeId() < 0 && !pProject->GetNodeList().empty())
        pProject->SetCurrentNodeId(pProject->GetNodeList().front().node_id);
    fprintf(stderr, "upload to %s\n",
            GetConfig().IsOssUpload() ? "object storage" : GetConfig().GetUploadUrl().c_str());

    CHeadlessUpload upload;
    upload.Info().SetListener([](const std::string &strPiece) { fputs(strPiece.c_str(), stderr); });
    upload.fnOnMessage = [](UINT nMsg, WPARAM wParam, LPARAM lParam) {
        if (nMsg == VESKMSG_PROGRESS && wParam == 0)
            fprintf(stderr, "\n[upload %d%%]\n", static_cast<int>(lParam));
    };
    upload.Open(std::shared_ptr<CProject>(std::move(pProject)));
    const bool bEnded = upload.Upload(nNode, kUploadLimitMs);
    upload.Info().SetListener(nullptr);
    for (const std::string &strBox : upload.BoxTexts())
        fprintf(stderr, "\n%s\n", strBox.c_str());
    if (!bEnded) {
        fprintf(stderr, "veskctl: the upload did not run\n");
        return 1;
    }
    const UploadCounts tCounts = upload.Task() ? upload.Task()->GetCounts() : UploadCounts();
    fprintf(stderr, "archives: %d of %d sent, %d failed tries; registered: %s\n", tCounts.okCount, tCounts.totalCount,
            tCounts.errorCount, upload.Control().WasRegistered() ? "yes" : "no");
    // One node's upload completes without registering while other nodes are
    // not on the server yet.
    const bool bRegistrationOk = nNode >= 0 || upload.Control().WasRegistered();
    return upload.Control().WasComplete() && bRegistrationOk ? 0 : 1;
}

} // namespace

VESKCTL_COMMAND("upload", "upload <project folder> [--node N] [--to oss|ADDRESS]   pack, send and register a project",
                RunUpload);
