// One upload: a project (or one node of it) on its way to one target. The
// runner's pack job and its upload thread count into this object only, so
// that an upload stopped while its packing still ran can never count into
// the next one. It reaches the screen that listens through that screen's
// host, by value: the percent in the progress message, the text during a
// sent message, and its generation in the end message.
#pragma once

#include "upload/upload_rate.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

class CProject;
class IScanSessionHost;
struct FileReadyNotice;

constexpr const char *UPLOAD_BUCKET = "vesk-pjt";
constexpr int UPLOAD_MAX_RETRIES = 2; // an archive is tried at most three times
constexpr int UPLOAD_SSH_PORT = 22;
constexpr const char *UPLOAD_SSH_USER = "vesk";
constexpr const char *UPLOAD_KEY_FILE = "sshkey";
constexpr int UPLOAD_RSYNC_IDLE_MS = 50000;

// Where the archives go: object storage, or the upload server over rsync.
struct UploadTarget {
    bool bOss = false;
    std::string strServer; // the upload server's address (uploadurl)
    // The name an upload record keeps for it.
    std::string Name() const { return bOss ? "oss" : strServer; }
    // The target a record's name stands for.
    static UploadTarget FromName(const std::string &strName) { return {strName == "oss", strName}; }
};

// The counters of one upload, copied out whole.
struct UploadCounts {
    int percent = 0;     // archives sent, in percent of the total (truncated)
    int errorCount = 0;  // failed tries
    int doneCount = 0;   // tries made
    int okCount = 0;     // archives sent
    int totalCount = -1; // archives this upload sends; -1 until packing says
    bool IsComplete() const { return totalCount >= 0 && totalCount == okCount; }
};

class UploadTask
{
public:
    // pWindow receives the status messages (nullptr: none); the task keeps it
    // alive while a message to it is under way.
    UploadTask(std::shared_ptr<CProject> pProject, int32_t nNodeId, UploadTarget tTarget,
               std::shared_ptr<IScanSessionHost> pWindow);
    UploadTask(const UploadTask &) = delete;
    UploadTask &operator=(const UploadTask &) = delete;

    // Unique in the process, given at construction.
    int GetGeneration() const { return m_nGeneration; }
    const std::shared_ptr<CProject> &GetProject() const { return m_pProject; }
    int32_t GetNodeId() const { return m_nNodeId; }
    const UploadTarget &GetTarget() const { return m_tTarget; }

    UploadCounts GetCounts() const;
    bool IsComplete() const { return GetCounts().IsComplete(); }
    bool IsStopped() const { return m_bStop; }
    bool IsEnded() const;
    const std::atomic<bool> &StopFlag() const { return m_bStop; }
    std::string GetText() const;

    // The window is going: nothing more is sent or posted to it.
    void DetachWindow();

    // Sets the stop flag and ends the child process the transfer runs.
    void RequestStop();
    // The transfer's child (its process group is ended by a stop); -1: none.
    // False when the upload was stopped before: the caller ends the child.
    bool SetChild(pid_t nPid);

    // Packing: it has begun (1 %), and how many archives it will report.
    void BeginPacking();
    void OnTotal(int nTotal);
    // The notice of the next ready archive (its task is the caller's to set).
    FileReadyNotice MakeNotice(const std::string &strPath, bool bFinal);

    // The upload thread: one try of an archive of this upload; returns the
    // percent after it.
    int CountTry(bool bOk, int nCount);
    // The end: true the first time only (the stop and the last archive may
    // both want to end it), then the end messages are posted.
    bool PostFinished();

    // Speed and time left, from the bytes the transfers really send.
    CUploadRate &Rate() { return m_rate; }

    // Status text, sent (not posted) to the window.
    void SendText(const std::string &strText);
    void SendProgress();

private:
    static std::atomic<int> s_nGenerations;

    const int m_nGeneration;
    const std::shared_ptr<CProject> m_pProject;
    const int32_t m_nNodeId;
    const UploadTarget m_tTarget;

    mutable std::mutex m_mutex;
    UploadCounts m_tCounts; // under m_mutex
    int m_nFileIndex = 0;   // under m_mutex: the next archive packing reports
    bool m_bEnded = false;  // under m_mutex
    std::string m_strText;  // under m_mutex
    pid_t m_nChild = -1;    // under m_mutex
    std::atomic<bool> m_bStop{false};
    CUploadRate m_rate;

    std::shared_ptr<IScanSessionHost> Window() const;

    mutable std::mutex m_mutexWindow;
    std::shared_ptr<IScanSessionHost> m_pWindow; // under m_mutexWindow
};
