/*
 * Downloads a node's files from the device in passes. Run writes a psftp batch file through
 * WriteBatch, runs psftp in RunPsftp and reads its output in OnOutput, which adds each started
 * file to the project's downloaded-file set and reports progress. After a clean run, every
 * matching file on disk counts as downloaded. After a failed run, the last started file is dropped
 * and only whole files count; AfterFailedRun then chooses another pass, an end, a question to the
 * operator or GiveUp. m_strLastStarted and m_setFinished are reset for every psftp run.
 */
#include "device/metadata_download.h"

#include "app/async_exec.h"
#include "app/config.h"
#include "app/debug_trace.h"
#include "app/external_programs.h"
#include "app/file_utils.h"
#include "app/regular_file.h"
#include "app/ui_text.h"
#include "device/info_panel_text.h"
#include "device/node_summary.h"
#include "device/node_verify.h"
#include "device/psftp_batch.h"
#include "device/scan_session_host.h"
#include "device/session_messages.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "project/project_paths.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace
{

// One downloadable kind: the bit tested in the request's data mask, the local kind folder, the
// suffix after the h_v name, and the remote folder under the node's input folder, which can differ
// from the local one (depth2 comes from zip).
struct KindBit {
    uint32_t nBit;
    const char *pszLocal;
    const char *pszSuffix;
    const char *pszRemote;
};

// In the order the batch file gets them.
const KindBit s_kindBits[] = {
    {0x1, "color", "_color.jpg", "color"},    {0x40, "color", "_color_2.jpg", "color"},
    {0x80, "color", "_color_3.jpg", "color"}, {0x4, "color2", "_color.jpg", "color2"},
    {0x20, "color3", "_color.png", "color3"}, {0x2, "depth", "_depth_0.png", "depth"},
    {0x8, "depth2", "_depth.png", "zip"},     {0x10, "align", "_align.jpg", "align"},
};

// These are the codes the exec's matchers give for psftp's error texts in RunPsftp;
// DL_INACTIVITY_MS is the time passed to Wait.
constexpr int DL_ERROR_NETWORK = 2;
constexpr int DL_NOTE_UNABLE_TO_OPEN = 0x8000007;
constexpr int DL_NOTE_PERMISSION_DENIED = 0x8000008;
constexpr int DL_NOTE_LOCAL_WRITE = 0x8000009;
constexpr int DL_INACTIVITY_MS = 30000;

// h 3 and v 12 give h3_v12, so the colour file is h3_v12_color.jpg.
std::string Hv(int h, int v)
{
    return "h" + std::to_string(h) + "_v" + std::to_string(v);
}

// Download progress is scaled to 70 over the image count plus two: 10 files of 18 images give 10 *
// 70 / 20 = 35.
int PercentOf(size_t nDownloaded, int32_t nImageCount)
{
    int nDivisor = nImageCount + 2;
    return nDivisor == 0 ? 100 : static_cast<int>(static_cast<int64_t>(nDownloaded) * 70 / nDivisor);
}

} // namespace

void CreateDownloadUrl(CProject &project, const DownloadRequest &tRequest, std::ostream &batch)
{
    const std::string strGuid = project.GetGuid();
    const std::string strNodeFolder = NodeFolderName(tRequest.nNodeId);
    for (const KindBit &k : s_kindBits) {
        if ((tRequest.nDataMask & k.nBit) == 0)
            continue;
        const std::string strName = Hv(tRequest.h, tRequest.v) + k.pszSuffix;
        // The local folder depends on the kind and the node; the remote path below is built from
        // the GUID, the node folder and the remote kind folder.
        const std::string strLocal = NodeDataFolder(project.GetProjectRoot(), strGuid, k.pszLocal, tRequest.nNodeId);
        // The check is by file name alone, against the project's downloaded-file set.
        if (project.IsFileDownloaded(strName)) {
            DebugTrace("Skip - %s, %s is downloaded\n", k.pszLocal, strName.c_str());
            continue;
        }
        // Neither the save nor a new node makes "color3"; lcd into a missing
        // folder would stop the whole batch.
        MakeFoldersForPath(strLocal + "/");
        batch << "lcd " << PsftpBatchWord(strLocal) << "\n";
        batch << "cd " << PsftpBatchWord("/project/" + strGuid + "/input/" + strNodeFolder + "/" + k.pszRemote) << "\n";
        // A file already on disk is resumed with reget; otherwise mget with a trailing * fetches
        // the name and any remote name that starts with it.
        if (IsRegularFile(strLocal + "/" + strName)) {
            batch << "reget " << strName << "\n";
            DebugTrace("Reget - %s is downloaded\n", strName.c_str());
        } else {
            batch << "mget " << strName << "*\n";
            DebugTrace("Get - %s,%s \n", k.pszLocal, strName.c_str());
        }
    }
}

void CheckDownloadedFilesAfterFailure(CProject &project, int32_t nNode, const std::set<std::string> &setFinished)
{
    const std::string strRoot = project.GetProjectRoot();
    const std::string strGuid = project.GetGuid();
    // Sizes come from the node's summary, by file name. When the summary cannot be read, the map
    // stays empty and only the files in setFinished count.
    std::map<std::string, int64_t> mapSizes;
    std::string strSummary;
    if (ReadRegularFile(NodeSummaryFile(strRoot, strGuid, nNode), strSummary) == FileReadResult::Ok) {
        for (const DespItem &t : ParseNodeSummary(strSummary))
            mapSizes.emplace(t.strFileName, t.nSize);
    }
    // Only these four kinds are checked here, not color3 or align.
    for (const char *pszKind : {"color", "color2", "depth", "depth2"}) {
        std::unique_ptr<FolderNode> pListing = ListFolder(NodeDataFolder(strRoot, strGuid, pszKind, nNode), 1);
        if (!pListing)
            continue;
        for (const FolderEntry &tFile : pListing->vFiles) {
            auto it = mapSizes.find(tFile.strName);
            // A file counts when psftp went past it in this run, or when its size on disk equals
            // the size in the summary.
            bool bWhole = setFinished.count(tFile.strName) != 0 ||
                          (it != mapSizes.end() && static_cast<int64_t>(FileSize(tFile.strPath)) == it->second);
            if (bWhole && project.AddDownloadedFile(tFile.strName))
                DebugTrace("add downloaded %s\n", tFile.strName.c_str());
        }
    }
}

void CheckDownloadedFiles(CProject &project, const std::string &strProjectRoot, const std::string &strNodeFolder)
{
    static const struct {
        const char *pszKind;
        const char *pszExt;
    } s_kinds[] = {{"color", ".jpg"}, {"color2", ".jpg"}, {"depth", ".png"}, {"depth2", ".png"}};
    const std::string strGuid = project.GetGuid();
    for (const auto &k : s_kinds) {
        // The folder is built as root/GUID/input/kind/node folder. Every file with the kind's
        // extension counts, with no size check; Run calls this only after a psftp run that
        // returned 0.
        std::string strFolder = strProjectRoot + "/" + strGuid + "/input/" + k.pszKind + "/" + strNodeFolder;
        std::unique_ptr<FolderNode> pListing = ListFolder(strFolder, 1);
        if (!pListing)
            continue;
        for (const std::string &strName : CollectByExtension(*pListing, k.pszExt, EntryField::Name, false)) {
            if (project.AddDownloadedFile(strName))
                DebugTrace("add downloaded %s\n", strName.c_str());
        }
    }
}

ArrowName LocalNameAfterArrow(const std::string &strLine, std::string &strName)
{
    // For remote:a.jpg => local:h3_v12_color.jpg, the arrow is at index 13 and the name starts at
    // 13 + 9 = 22, just after the text => local:.
    size_t nPos = strLine.find("=>");
    if (nPos == std::string::npos)
        return ArrowName::None;
    // The line must run at least two characters past that start, or it counts as TooShort.
    if (strLine.size() <= nPos + 10)
        return ArrowName::TooShort;
    // Lines reach us without their line end, so the name runs to the end.
    strName = strLine.substr(nPos + 9);
    return ArrowName::Name;
}

void CMetadataDownload::WriteSummaryLines(const std::string &strGuid, int32_t nNode, std::ostream &batch)
{
    const std::string strNodeFolder = NodeFolderName(nNode);
    const std::string strName = strNodeFolder + ".js";
    // A summary already in the downloaded-file set writes no lines.
    if (m_env.project.IsFileDownloaded(strName))
        return;
    // Summaries land in the project's input/base/ folder, which is created before the lcd line
    // that changes to it.
    const std::string strBase = ProjectFolder(m_env.project.GetProjectRoot(), strGuid) + "/input/base/";
    MakeFoldersForPath(strBase);
    batch << "cd " << PsftpBatchWord("/project/" + strGuid + "/input/" + strNodeFolder) << "\n";
    batch << "lcd " << PsftpBatchWord(strBase) << "\n";
    batch << "mget " << strName << "*\n";
}

CMetadataDownload::BatchStep
CMetadataDownload::WriteBatch(const std::string &strGuid, const std::vector<DownloadRequest> &vRequests, bool &bSummary)
{
    const std::string strRoot = m_env.project.GetProjectRoot();
    // The GUID and root are checked before the batch file is touched, so a refused project leaves
    // the previous batch file as it was.
    if (HasUnsafeBatchText(strGuid) || HasUnsafeBatchText(strRoot)) {
        m_env.info.Append("Refused to download: a control character in the project path " + strRoot + "/" + strGuid,
                          true);
        return BatchStep::Unsafe;
    }
    // The file is truncated on every pass, so each pass's batch holds only the lines written now.
    std::ofstream batch(m_strBatchPath, std::ios::trunc);
    for (const DownloadRequest &r : vRequests) {
        DebugTrace("NodeID=%d,V=%d,H=%d\n", r.nNodeId, r.v, r.h);
        if (m_env.project.GetNodeStatus(r.nNodeId) == NODE_STATUS_FAILED) {
            m_env.project.SetActivity(PROJECT_ACTIVITY_IDLE);
            m_env.host.SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_STOPPED, r.nNodeId);
            return BatchStep::NodeFailed;
        }
        if (r.nKind == DOWNLOAD_KIND_POSITION) {
            CreateDownloadUrl(m_env.project, r, batch);
        } else if (r.nKind == DOWNLOAD_KIND_SUMMARY) {
            WriteSummaryLines(strGuid, r.nNodeId, batch);
            // This is set for every summary request, even when WriteSummaryLines skipped a summary
            // that was already downloaded.
            bSummary = true;
        }
        if (m_env.fnStopped())
            return BatchStep::Stopped;
    }
    // The exit command makes psftp quit once the batch has run.
    batch << "exit\n";
    return BatchStep::Written;
}

bool CMetadataDownload::OnOutput(const std::string &strText, int nCode)
{
    // Output with a non-zero code goes to the panel as it stands; every call returns true.
    if (nCode != 0) {
        m_env.info.Append(strText, true);
        return true;
    }
    std::string strName;
    switch (LocalNameAfterArrow(strText, strName)) {
    case ArrowName::Name: {
        // psftp starts a file only when the one before it is complete.
        if (!m_strLastStarted.empty())
            m_setFinished.insert(m_strLastStarted);
        m_strLastStarted = strName;
        // The name enters the downloaded-file set as soon as the file starts, which is why Run
        // removes m_strLastStarted again after a failed run.
        m_env.project.AddDownloadedFile(strName);
        // A stopped node's bar already shows where its download ended.
        if (m_env.project.GetNodeStatus(m_nRunNode) == NODE_STATUS_FAILED)
            break;
        int nPercent = PercentOf(m_env.project.CountDownloadedFiles(), m_env.project.GetProjectInfo().image_count);
        m_env.host.SendToMain(VESKMSG_PROGRESS, PROGRESS_DOWNLOAD, nPercent);
        break;
    }
    case ArrowName::TooShort:
        m_env.info.Append("error cb:" + strText, true);
        break;
    case ArrowName::None:
        break;
    }
    return true;
}

int CMetadataDownload::RunPsftp()
{
    CAsyncExec &exec = m_env.exec;
    // Ends any earlier process and resets the result, matchers and answers, so nothing from a
    // previous run carries over.
    exec.Terminate();
    exec.SetResult(EXEC_RESULT_ENDED);
    exec.ClearMatchers();
    exec.ClearAnswers();
    exec.AddMatcher("Network error", DL_ERROR_NETWORK);
    exec.AddMatcher("FATAL ERROR", DL_ERROR_NETWORK);
    exec.AddMatcher("unable to open", DL_NOTE_UNABLE_TO_OPEN);
    exec.AddMatcher("permission denied", DL_NOTE_PERMISSION_DENIED);
    // psftp's words when the local disk refuses a write (a full disk, mostly).
    exec.AddMatcher("error while writing local file", DL_NOTE_LOCAL_WRITE);
    // psftp's y/n and yes/no prompts are answered yes.
    exec.AddAnswer("y/n", "y");
    exec.AddAnswer("yes/no", "yes");
    // Passes the port, the account, the batch file and user@address, taken from the config and the
    // fixed account constants.
    const std::vector<std::string> vArgs = {"-P",
                                            GetConfig().GetDeviceDataPort(),
                                            "-pw",
                                            SFTP_PASSWORD,
                                            "-b",
                                            m_strBatchPath,
                                            std::string(SFTP_USER) + "@" + GetConfig().GetDeviceAddress()};
    std::string strProgram;
    std::vector<std::string> vArgv;
    PsftpCommand(vArgs, strProgram, vArgv);
    m_strLastStarted.clear();
    m_setFinished.clear();
    if (!exec.Execute(strProgram, vArgv)) {
        m_env.info.Append(MissingProgramMessage("psftp"), true);
        // When psftp cannot be started, the result is 0x100 + 127 = 0x17F.
        return DL_ERROR_EXIT_STATUS + 127;
    }
    DebugTrace("szCommand=%s, szArgs=%s\n", strProgram.c_str(), exec.GetCommandLine().c_str());
    exec.Wait(DL_INACTIVITY_MS,
              [this](const std::string &strText, int nCode, void *) { return OnOutput(strText, nCode); });
    int nError = exec.GetResult();
    exec.Terminate(); // a run ended by a marker or the time limit leaves psftp running
    // psftp reports most failures only by its exit status: such a run did not finish.
    if (nError == EXEC_RESULT_ENDED && exec.GetExitCode() != 0)
        nError = DL_ERROR_EXIT_STATUS + (exec.GetExitCode() & 0xFF);
    return nError;
}

// Marks the node failed, empties the project's whole download queue and sets the project idle
// before telling the main thread; the progress bar is set to the node's share.
int CMetadataDownload::GiveUp(int32_t nNode)
{
    DebugTrace("Give up download\n");
    m_env.project.SetNodeStatus(nNode, NODE_STATUS_FAILED);
    m_env.project.GetDownloadQueue().Clear();
    m_env.project.SetActivity(PROJECT_ACTIVITY_IDLE);
    m_env.host.SendToMain(VESKMSG_PROGRESS, PROGRESS_DOWNLOAD, NodeDownloadShare(m_env.project, nNode));
    m_env.host.SendToMain(VESKMSG_NODE_EVENT, NODE_EVENT_DOWNLOAD_FAILED, nNode);
    return DOWNLOAD_STOPPED;
}

bool CMetadataDownload::DataDriveFull()
{
    const std::string strFolder = ProjectFolder(m_env.project.GetProjectRoot(), m_env.project.GetGuid());
    uint64_t nFree = 0;
    // A drive whose free space cannot be read is not taken as full. 500000 bytes free is below the
    // 1048576-byte limit, so it counts as full.
    if (!FreeSpace(strFolder, nFree) || nFree >= DL_MIN_FREE_BYTES)
        return false;
    char szText[256];
    snprintf(szText, sizeof(szText), "Error:tablet disk full, %llu bytes free for %s\n",
             static_cast<unsigned long long>(nFree), strFolder.c_str());
    m_env.info.Append(szText);
    return true;
}

// -1: run the loop again.
int CMetadataDownload::AfterFailedRun(int nError, const DownloadRequest &tLast, bool bSummary, int &nAttempt)
{
    char szText[64];
    // The error code is logged in hexadecimal, for example 17F when psftp could not be started.
    snprintf(szText, sizeof(szText), "asyncExec dl_error = %X\n", nError);
    m_env.info.Append(szText);
    int32_t nStatus = m_env.project.GetNodeStatus(tLast.nNodeId);
    // A node already marked failed ends the download without any further pass.
    if (nStatus == NODE_STATUS_FAILED) {
        m_env.project.SetActivity(PROJECT_ACTIVITY_IDLE);
        return DOWNLOAD_STOPPED;
    }
    // A full disk fails every pass alike: no automatic passes, and the
    // operator hears what is wrong instead of a time-out. What arrived whole
    // stays on disk and counts; the cut file is resumed after the clean-up.
    const bool bDiskFull = DataDriveFull();
    // Automatic passes need attempt 1 or 2, so one request list gets at most three passes before
    // the operator is asked.
    if (!bDiskFull && (nStatus == NODE_STATUS_ON_SCANNING || nStatus == NODE_STATUS_ON_DOWNLOADING) && nAttempt < 3) {
        char szWarn[128];
        snprintf(szWarn, sizeof(szWarn), "Warning:v%d_h%d metadata download timeout - redownload\n", tLast.v, tLast.h);
        m_env.info.Append(szWarn);
        return -1;
    }
    // When the pass held no summary request, the download ends as finished without asking the
    // operator: once the automatic passes are used up, or at once on a full disk.
    if (!bSummary) {
        DebugTrace("DownloadMetaDataViaSftp Finished\n");
        return DOWNLOAD_FINISHED;
    }
    // The box speaks the operator's language; the node's log keeps the console's own text.
    const char *pszQuestion = bDiskFull ? DL_DISK_FULL_QUESTION : DL_TIMEOUT_QUESTION;
    // On OK, nAttempt becomes 1 and the loop's increment makes it 2, so each OK buys two more
    // passes before the next question.
    if (m_env.host.MessageBoxFromAnyThread(TrText("MetadataDownload", pszQuestion), "提示", 1) == IDOK) {
        m_env.info.Append(pszQuestion);
        nAttempt = 1;
        return -1;
    }
    return GiveUp(tLast.nNodeId);
}

int CMetadataDownload::Run(const std::string &strGuid, const std::vector<DownloadRequest> &vRequests)
{
    if (vRequests.empty()) {
        DebugTrace("DownloadMetaDataViaSftp list is empty\n");
        return DOWNLOAD_NOTHING;
    }
    if (m_env.fnStopped())
        return DOWNLOAD_STOPPED;
    // The batch file sits in the configured temp folder and is rewritten by every pass.
    m_strBatchPath = GetConfig().GetTempDir() + "/GETFILE";
    MakeFoldersForPath(m_strBatchPath);
    // The last request's node is the one whose status, progress and files on disk the run checks.
    const DownloadRequest &tLast = vRequests.back();
    m_nRunNode = tLast.nNodeId;
    for (int nAttempt = 1;; ++nAttempt) {
        if (nAttempt == 1)
            DebugTrace("inlst size=%d\n", static_cast<int>(vRequests.size()));
        bool bSummary = false;
        BatchStep eStep = WriteBatch(strGuid, vRequests, bSummary);
        // An unsafe project path gives up the node; a failed node or a stop just ends the run.
        if (eStep == BatchStep::Unsafe)
            return GiveUp(tLast.nNodeId);
        if (eStep != BatchStep::Written)
            return DOWNLOAD_STOPPED;
        // Ends any psftp still running before a new pass starts.
        KillByName("psftp");
        int nError = RunPsftp();
        // A stop after the run returns before any downloaded-file bookkeeping.
        if (m_env.fnStopped())
            return DOWNLOAD_STOPPED;
        if (nError == 0) {
            CheckDownloadedFiles(m_env.project, m_env.project.GetProjectRoot(), NodeFolderName(tLast.nNodeId));
        } else {
            // The name was taken when the file started: after a failed run it
            // may lie on disk cut short, so the next pass must resume it. Of
            // the files on disk only whole ones count as downloaded.
            if (!m_strLastStarted.empty())
                m_env.project.RemoveDownloadedFile(m_strLastStarted);
            CheckDownloadedFilesAfterFailure(m_env.project, tLast.nNodeId, m_setFinished);
        }
        if (nError == 0) {
            // Verification is posted only when the pass held a summary request.
            if (bSummary)
                m_env.fnPostVerify();
            DebugTrace("DownloadMetaDataViaSftp Finished\n");
            return DOWNLOAD_FINISHED;
        }
        int nOutcome = AfterFailedRun(nError, tLast, bSummary, nAttempt);
        if (nOutcome >= 0)
            return nOutcome;
    }
}
