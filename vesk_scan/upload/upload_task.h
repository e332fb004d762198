// The one upload of the process: the worker thread packs the project into
// archives and queues a notice for each as soon as it is ready; the upload
// thread sends them one by one, to the upload server (rsync over ssh) or to
// object storage, and tells its window how far it got. The task reaches the
// screens only through the window messages of its window host.
#pragma once

#include "app/async_exec.h"
#include "upload/file_ready_queue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

class CProject;
class IScanSessionHost;
class ObjectUploader;

constexpr const char *UPLOAD_BUCKET = "vesk-pjt";
constexpr int UPLOAD_MAX_RETRIES = 2; // an archive is tried at most three times
constexpr int UPLOAD_SSH_PORT = 22;
constexpr const char *UPLOAD_SSH_USER = "vesk";
constexpr const char *UPLOAD_KEY_FILE = "sshkey";
constexpr int UPLOAD_RSYNC_IDLE_MS = 50000;

class UploadTask
{
public:
    // Made on first use and never freed.
    static UploadTask &Instance();
    UploadTask(const UploadTask &) = delete;
    UploadTask &operator=(const UploadTask &) = delete;

    int GetPercent() const { return m_nPercent; }
    int GetErrorCount() const { return m_nErrorCount; }
    int GetDoneCount() const { return m_nDoneCount; }
    int GetOkCount() const { return m_nOkCount; }
    int GetTotalCount() const { return m_nTotalCount; }
    int GetFileIndex() const { return m_nFileIndex; }
    bool IsStopped() const { return m_nStop != 0; }
    bool IsFinished() const { return m_nFinished != 0; }
    void SetFinished() { m_nFinished = 1; }
    std::string GetText() const;
    // Every archive arrived.
    bool IsComplete() const { return m_nTotalCount >= 0 && m_nTotalCount == m_nOkCount; }

    // The receiver of the status messages (nullptr: none) and the screen
    // object that started the upload.
    void SetWindow(IScanSessionHost *pWindow, void *pOwner);
    IScanSessionHost *GetWindow() const { return m_pWindow; }
    void *GetOwner() const { return m_pOwner; }
    // The main screen, whose VESKMSG_UPLOAD_START handler queues the packing.
    void SetMainScreen(IScanSessionHost *pMain) { m_pMain = pMain; }

    CProject *GetProject() const { return m_pProject; }
    int32_t GetNodeId() const { return m_nNodeId; }
    FileReadyQueue &Queue() { return m_queue; }
    ObjectUploader &Uploader() { return *m_pObjectUploader; }

    void Reset();
    // Binds the project and node (-1: all), resets the counters and sends
    // VESKMSG_UPLOAD_START to the main screen.
    void Start(CProject *pProject, int32_t nNodeId);
    // Sets the stop flag and ends the running transfer; unless immediate,
    // pauses 1000 ms before and after posting the end messages.
    void Stop(bool bImmediate);
    // The flag and the end of the running transfer, without messages.
    void RequestStop();

    // Worker thread (VESKMSG_UPLOAD_PACK).
    void RunPackStage();
    // The upload thread: sends what the queue holds until the quit flag is
    // set or a NOTIFY_QUIT notice arrives.
    void RunUploadThread(const std::atomic<bool> *pQuit);

    // Status text, sent (not posted) to the window.
    void SendText(const std::string &strText);
    void SendProgress();
    // VESKMSG_PROGRESS and VESKMSG_UPLOAD_FINISHED, posted once per upload
    // (the stop and the last archive may both want to end it).
    void PostFinished();

    // Packing's report of a ready archive (DataCompress_cb).
    void OnArchiveReady(const std::string &strPath, bool bFinal);
    void OnTotal(int nTotal);
    // Packing goes on: no stop, and no newer upload started since it began.
    bool KeepPacking() const { return !IsStopped() && m_nPackGeneration == m_nGeneration; }

private:
    UploadTask();

    bool MakeRemoteFolder(const std::string &strServer, const std::string &strGuid);
    bool TransferToServer(const FileReadyNotice &tNotice);
    bool TransferToObjectStorage(const FileReadyNotice &tNotice, int &nErrorCode);
    void HandleNotice(FileReadyNotice tNotice);
    int RunTransfer(const std::string &strServer, const std::string &strGuid, const std::string &strArchive);
    void KillStaleTools();
    void CloseSharedConnection();

    std::atomic<int> m_nPercent{0}, m_nErrorCount{0}, m_nDoneCount{0}, m_nOkCount{0}, m_nTotalCount{-1},
        m_nFileIndex{0};
    mutable std::mutex m_mutexText;
    std::string m_strText;
    std::atomic<int> m_nStop{0}, m_nFinished{0};
    std::atomic<IScanSessionHost *> m_pWindow{nullptr};
    std::atomic<void *> m_pOwner{nullptr};
    std::atomic<IScanSessionHost *> m_pMain{nullptr};
    std::atomic<int32_t> m_nNodeId{-1};
    std::atomic<CProject *> m_pProject{nullptr};
    FileReadyQueue m_queue;
    std::unique_ptr<ObjectUploader> m_pObjectUploader;
    CAsyncExec m_exec; // the upload thread's rsync runs

    // Each Start begins a new generation; notices and transfers of an older
    // one (a stopped upload whose last transfer was still ending) count for
    // nothing.
    std::atomic<int> m_nGeneration{0};
    std::atomic<int> m_nPackGeneration{0}; // of the packing running on the worker thread
    std::atomic<bool> m_bEndPosted{false};
    std::mutex m_mutexTransfer;
    pid_t m_nTransferPid = -1; // under m_mutexTransfer
};

// The packer's progress callback; true unless the task's stop flag is set.
bool DataCompress_cb(int nKind, int64_t nCount, const std::string &strValue, void *pContext);

// The registration body: the header's members as JSON text, in their order.
std::string RegistrationJson(const CProject &project);
// POSTs the registration to reg_url + "/vesk/USER_CreateUpLoadPrj" and
// shows "Upload ok" whatever came of it; true when the service answered 2xx.
bool RegisterProject(UploadTask *pTask, CProject *pProject);
