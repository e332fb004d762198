// Fetching a node's files from the device over SFTP with psftp, driven by a
// batch file written for every pass. Runs on the worker thread.
#pragma once

#include "app/ui_text.h"
#include "project/download_queue.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

class CAsyncExec;
class CInfoPanelText;
class CProject;
class IScanSessionHost;

enum DownloadResult {
    DOWNLOAD_FINISHED = 0,
    DOWNLOAD_NOTHING = 1,
    DOWNLOAD_STOPPED = 3, // stopped, failed or given up
};

// The device's fixed SFTP account.
constexpr const char *SFTP_USER = "vesk";
constexpr const char *SFTP_PASSWORD = "7kvarn";

// A run that psftp ended with a non-zero exit status (and no marker) fails
// with this code plus the exit status.
constexpr int DL_ERROR_EXIT_STATUS = 0x100;

// Below this many free bytes on the data drive a failed pass is put down to
// a full disk: the next file would not fit either.
constexpr uint64_t DL_MIN_FREE_BYTES = 1024 * 1024;

// What the operator is asked when a pass with the node's summary failed.
constexpr const char *DL_TIMEOUT_QUESTION = QT_TRANSLATE_NOOP(
    "MetadataDownload", "数据下载超时,请检查电池电量与网络连接,并尽可能靠近设备，点击确认重新下载或取消放弃扫描!\n");
constexpr const char *DL_DISK_FULL_QUESTION = QT_TRANSLATE_NOOP(
    "MetadataDownload", "平板磁盘空间已满,已下载的数据均已保留,请清理磁盘空间后点击确认重新下载或取消放弃扫描!\n");

// Writes the batch lines of one position request: per kind bit, in the
// table's order, lcd/cd and "mget NAME*", or "reget NAME" for a file already
// (partly) on disk; nothing for names already in the downloaded-file set.
// Makes the local folders the lines change to.
void CreateDownloadUrl(CProject &project, const DownloadRequest &tRequest, std::ostream &batch);

// Adds the node's colour and depth images found on disk to the set.
void CheckDownloadedFiles(CProject &project, const std::string &strProjectRoot, const std::string &strNodeFolder);

// After a failed pass: of the node's colour and depth images on disk, adds
// only those psftp finished (setFinished) or whose size the node's summary
// file gives; a file cut short must be fetched again.
void CheckDownloadedFilesAfterFailure(CProject &project, int32_t nNode, const std::set<std::string> &setFinished);

enum class ArrowName { None, Name, TooShort };
// psftp prints "remote:PATH => local:NAME" when a file starts: the local name
// begins 9 characters after "=>" and runs to the end of the line.
ArrowName LocalNameAfterArrow(const std::string &strLine, std::string &strName);

class CMetadataDownload
{
public:
    struct Env {
        CProject &project;
        CInfoPanelText &info;
        IScanSessionHost &host;
        CAsyncExec &exec;
        std::function<bool()> fnStopped;    // the worker's stop flags
        std::function<void()> fnPostVerify; // posts VESKMSG_VERIFY_DATA to the worker
    };
    explicit CMetadataDownload(Env tEnv) : m_env(std::move(tEnv)) {}

    // 0 finished, 1 nothing to do, 3 stopped, failed or given up.
    int Run(const std::string &strGuid, const std::vector<DownloadRequest> &vRequests);

private:
    enum class BatchStep { Written, NodeFailed, Stopped, Unsafe };
    BatchStep WriteBatch(const std::string &strGuid, const std::vector<DownloadRequest> &vRequests, bool &bSummary);
    void WriteSummaryLines(const std::string &strGuid, int32_t nNode, std::ostream &batch);
    int RunPsftp();
    bool OnOutput(const std::string &strText, int nCode);
    int AfterFailedRun(int nError, const DownloadRequest &tLast, bool bSummary, int &nAttempt);
    bool DataDriveFull();
    int GiveUp(int32_t nNode);

    Env m_env;
    std::string m_strBatchPath;
    std::string m_strLastStarted;        // local name of the file psftp started last
    std::set<std::string> m_setFinished; // files of this run psftp went past
    int32_t m_nRunNode = -1;             // the node of the run's last request
};
