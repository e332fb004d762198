// veskctl upload: packs a project folder and sends it to the upload server
// or object storage with the console's own upload code, then registers it.
// Progress and status text go to standard error.
#include "app/config.h"
#include "device/session_messages.h"
#include "project/project.h"
#include "upload/headless_upload.h"
#include "upload/upload_queue.h"
#include "upload/upload_task.h"
#include "veskctl/stdout_to_stderr.h"
#include "veskctl_command.h"
#include "veskctl_project_folder.h"

#include <cstdio>
#include <cstdlib>

namespace
{

constexpr int kUploadLimitMs = 24 * 3600 * 1000;
constexpr const char *USAGE_UPLOAD = "upload <project folder> [--node N] [--to oss|ADDRESS] [--bwlimit KBPS]";
constexpr const char *USAGE_RESUME = "upload --resume [--bwlimit KBPS]";

struct UploadArgs {
    std::string strFolder;
    int32_t nNode = -1;
    std::string strTo;
    bool bResume = false;
    int nBwLimit = -1; // KB/s; -1: config.js decides
};

bool ParseArgs(const std::vector<std::string> &vArgs, UploadArgs &a)
{
    for (size_t i = 0; i < vArgs.size(); ++i) {
        if (vArgs[i] == "--node" && i + 1 < vArgs.size())
            a.nNode = std::atoi(vArgs[++i].c_str());
        else if (vArgs[i] == "--to" && i + 1 < vArgs.size())
            a.strTo = vArgs[++i];
        else if (vArgs[i] == "--bwlimit" && i + 1 < vArgs.size())
            a.nBwLimit = std::atoi(vArgs[++i].c_str());
        else if (vArgs[i] == "--resume")
            a.bResume = true;
        else if (a.strFolder.empty() && vArgs[i].rfind("--", 0) != 0)
            a.strFolder = vArgs[i];
        else
            return false;
    }
    return a.bResume != !a.strFolder.empty() && a.nBwLimit >= -1;
}

// One upload as the scan control menu starts it; the exit code.
int UploadOne(const std::string &strFolder, int32_t nNode, const std::string &strTo)
{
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
    upload.fnOnTick = [&upload] {
        if (std::shared_ptr<UploadTask> pTask = upload.Task())
            fprintf(stderr, "[rate] %s\n", pTask->Rate().Text().c_str());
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

// The unfinished uploads of the queue, in order; 0 when all of them completed.
int ResumeAll()
{
    const std::vector<UploadQueueEntry> vEntries = ReadUploadQueue();
    fprintf(stderr, "%zu unfinished upload(s)\n", vEntries.size());
    int nResult = 0;
    for (const UploadQueueEntry &t : vEntries) {
        fprintf(stderr, "resume: %s node %d to %s\n", t.strFolder.c_str(), t.nNodeId, t.strTarget.c_str());
        if (UploadOne(t.strFolder, t.nNodeId, t.strTarget) != 0)
            nResult = 1;
    }
    return nResult;
}

int RunUpload(const std::vector<std::string> &vArgs)
{
    UploadArgs a;
    if (!ParseArgs(vArgs, a)) {
        fprintf(stderr, "usage: veskctl %s\n       veskctl %s\n", USAGE_UPLOAD, USAGE_RESUME);
        return 2;
    }
    if (a.nBwLimit >= 0)
        GetConfig().OverrideUploadBwLimit(a.nBwLimit);
    // An upload's result is its exit code: the uploader's traces go to standard error.
    CStdoutToStderr redirect;
    return a.bResume ? ResumeAll() : UploadOne(a.strFolder, a.nNode, a.strTo);
}

} // namespace

VESKCTL_COMMAND("upload",
                "upload <project folder> [--node N] [--to oss|ADDRESS] [--bwlimit KBPS] | --resume   pack, send and "
                "register a project, or resume the unfinished uploads",
                RunUpload);
