/*
 * Re-checks a project's journey hop by hop from the transfer record, the files on disk now and, in
 * remote mode, the target itself. VerifyProjectJourney reads the record once and makes one row per
 * node plus a last row for the base archive. Device and local hops go to their own checkers;
 * archive and server hops run through CheckArchives with a per-archive check. CheckPacked lists
 * each archive again with 7z. The server check first confirms the file on disk is the one sent,
 * then, when remote, asks the target for its checksum. Every row carries the same registration
 * state.
 */
#include "upload/project_verify.h"

#include "app/async_exec.h"
#include "app/config.h"
#include "device/node_journey.h"
#include "processing/archive_paths.h"
#include "processing/pack_7z_files.h"
#include "project/project.h"
#include "project/project_paths.h"
#include "project/transfer_record.h"
#include "upload/object_uploader.h"
#include "upload/oss_credentials.h"
#include "upload/transfer_journey.h"
#include "upload/upload_commands.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace
{

std::string FileName(const std::string &strPath)
{
    return std::filesystem::path(strPath).filename().string();
}

bool Exists(const std::string &strPath)
{
    struct stat tStat {
    };
    return stat(strPath.c_str(), &tStat) == 0;
}

// The worst of the archives' states: anything before "ok".
using ArchiveCheck = std::function<std::string(const std::string &strArchive, const Json::Value &jsArchive)>;
// States are taken in archive order and the first one that is not "ok" wins: archives that are ok,
// missing, changed give "missing". A hop or archive absent from the record gives "not yet", and a
// recorded failure is returned before any fresh check.
std::string CheckArchives(const Json::Value &jsHop, const std::vector<std::string> &vArchives,
                          const ArchiveCheck &fnCheck)
{
    if (!jsHop.isObject())
        return "not yet";
    for (const std::string &strArchive : vArchives) {
        const Json::Value &js = jsHop["archives"][FileName(strArchive)];
        if (!js.isObject())
            return "not yet";
        if (js["state"].asString() != "ok")
            return js["state"].asString();
        const std::string strState = fnCheck(strArchive, js);
        if (strState != "ok")
            return strState;
    }
    return "ok";
}

std::string CheckPacked(const std::string &strArchive, const Json::Value &jsArchive)
{
    if (!Exists(strArchive))
        return "missing";
    std::map<std::string, FileStamp> mMembers;
    if (!ListArchiveMembers(strArchive, mMembers))
        return "changed";
    const Json::Value &jsMembers = jsArchive["members"];
    // A disk member absent from the record reads as size 0 and an empty CRC in the loop below.
    if (!jsMembers.isObject() || jsMembers.size() != mMembers.size())
        return "changed";
    for (const auto &[strName, tStamp] : mMembers) {
        const Json::Value &js = jsMembers[strName];
        if (js["size"].asInt64() != tStamp.nSize || js["crc32"].asString() != tStamp.strCrc)
            return "changed";
    }
    return "ok";
}

// The archive on disk must still be the one sent; one deleted since says
// nothing about the server.
std::string CheckSentLocally(const std::string &strArchive, const Json::Value &jsArchive)
{
    int64_t nSize = 0, nTimeNs = 0;
    if (!ArchiveFileStamp(strArchive, nSize, nTimeNs))
        return "ok";
    // Both the size and the nanosecond mtime must match, so a repacking of the same size still
    // shows as "changed".
    return nSize == jsArchive["size"].asInt64() && nTimeNs == jsArchive["mtime_ns"].asInt64() ? "ok" : "changed";
}

std::string CheckObject(ObjectUploader &uploader, const std::string &strGuid, const std::string &strArchive,
                        const Json::Value &jsArchive)
{
    std::string strCrc;
    int64_t nSize = -1;
    // The object key is "<guid>/zipdata/<archive name>". A negative result is read as no answer
    // and zero as no such object; otherwise the returned CRC is compared with the recorded local
    // checksum.
    const int nState = uploader.HeadObject(strGuid + "/zipdata/" + FileName(strArchive), strCrc, nSize);
    if (nState < 0)
        return "no answer";
    if (nState == 0)
        return "missing";
    return strCrc == jsArchive["local"].asString() ? "ok" : "changed";
}

std::string CheckOnServer(const UploadTarget &tTarget, const std::string &strGuid, const std::string &strArchive,
                          const Json::Value &jsArchive)
{
    CAsyncExec exec;
    if (!exec.Execute("ssh",
                      RemoteMd5SshArgs(GetConfig().GetStartDir(), tTarget.strServer, strGuid, FileName(strArchive))))
        return "no answer";
    // ssh's own warnings come on the same pipe: the digest is on the line naming the file.
    const std::string strName = FileName(strArchive);
    std::string strMd5;
    exec.Wait(
        30000,
        [&](const std::string &strLine, int, void *) {
            // md5sum prints "<32 hex digits>  <path>". A line qualifies when its characters 32 and
            // 33 are two spaces and it names the archive; its first 32 characters are then the
            // digest.
            if (strLine.size() > 34 && strLine.compare(32, 2, "  ") == 0 && strLine.find(strName) != std::string::npos)
                strMd5 = strLine.substr(0, 32);
            return true;
        },
        nullptr);
    exec.Terminate();
    const int nExit = exec.GetExitCode();
    // ssh exits with 255 on its own errors, such as a failed connection. Any other non-zero exit,
    // or no digest line, is reported as missing.
    if (nExit == 255)
        return "no answer";
    if (nExit != 0 || strMd5.empty())
        return "missing";
    return strMd5 == jsArchive["local"].asString() ? "ok" : "changed";
}

std::string CheckRegistration(const Json::Value &jsRecord, const UploadTarget &tTarget)
{
    const Json::Value &js = jsRecord["registration"][tTarget.Name()];
    return js.isObject() ? js["state"].asString() : "not yet";
}

} // namespace

bool JourneyRow::IsOk() const
{
    // strEntry is not checked, and a hop that does not apply ("-") counts as ok.
    for (const std::string *p : {&strDevice, &strLocal, &strArchive, &strServer, &strRegistration})
        if (*p != "ok" && *p != "-")
            return false;
    return true;
}

std::vector<JourneyRow> VerifyProjectJourney(CProject &project, const UploadTarget &tTarget, bool bRemote)
{
    const Json::Value jsRecord = ReadTransferRecord(project.GetProjectFolder());
    const std::string strGuid = project.GetGuid();
    std::unique_ptr<ObjectUploader> pUploader;
    // Remote checks against object storage need the key pair. For other targets pUploader stays
    // empty and remote checks go over ssh.
    if (bRemote && tTarget.bOss) {
        const OssCredentials tKeys = ReadOssCredentials();
        pUploader = std::make_unique<ObjectUploader>("", tKeys.strKeyId, tKeys.strKeySecret, UPLOAD_BUCKET);
    }
    // When not remote, the answer is the local stamp check alone; remote checks run only for
    // archives still as they were sent.
    const ArchiveCheck fnServer = [&](const std::string &strArchive, const Json::Value &js) {
        const std::string strLocal = CheckSentLocally(strArchive, js);
        if (strLocal != "ok" || !bRemote)
            return strLocal;
        return pUploader ? CheckObject(*pUploader, strGuid, strArchive, js)
                         : CheckOnServer(tTarget, strGuid, strArchive, js);
    };
    const std::string strRegistration = CheckRegistration(jsRecord, tTarget);
    std::vector<JourneyRow> vRows;
    for (const NodeInfo &tNode : project.GetNodeList()) {
        std::vector<std::string> vArchives = ProjectArchivePaths(project, tNode.node_id);
        // Relies on the base archive being last in ProjectArchivePaths' list, the same entry the
        // base row below takes with back().
        vArchives.pop_back(); // base.7z has its own row
        JourneyRow tRow;
        tRow.strEntry = NodeFolderName(tNode.node_id);
        const Json::Value &jsEntry = jsRecord[tRow.strEntry];
        tRow.strDevice = CheckDeviceHop(project, tNode.node_id, jsEntry[TRANSFER_HOP_DEVICE]);
        tRow.strLocal = CheckLocalHop(project, jsEntry[TRANSFER_HOP_LOCAL]);
        tRow.strArchive = CheckArchives(jsEntry[TRANSFER_HOP_ARCHIVE], vArchives, CheckPacked);
        // Server states are kept per target name, so each target is checked against its own
        // record.
        tRow.strServer = CheckArchives(jsEntry[TRANSFER_HOP_SERVER][tTarget.Name()], vArchives, fnServer);
        tRow.strRegistration = strRegistration;
        vRows.push_back(tRow);
    }
    const std::vector<std::string> vBase = {ProjectArchivePaths(project, -1).back()};
    const Json::Value &jsBase = jsRecord[TRANSFER_BASE_ENTRY];
    // The members follow JourneyRow's field order; the base archive has no device or local hop,
    // hence "-".
    vRows.push_back({TRANSFER_BASE_ENTRY, "-", "-", CheckArchives(jsBase[TRANSFER_HOP_ARCHIVE], vBase, CheckPacked),
                     CheckArchives(jsBase[TRANSFER_HOP_SERVER][tTarget.Name()], vBase, fnServer), strRegistration});
    return vRows;
}
