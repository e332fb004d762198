// Runs uploads: the packing of each on a task queue of its own and the
// transfers of its archives on the upload thread, to the upload server
// (rsync over ssh) or to object storage. One upload at a time is sent; the
// runner owns both threads and ends them, with the children they run, when
// it is shut down.
#pragma once

#include "app/async_exec.h"
#include "app/task_queue.h"
#include "upload/file_ready_queue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class UploadTask;

class CUploadRunner
{
public:
    // Waits until fnDone is true or the time is up; true when done. The
    // screens pass one that handles the messages sent to their windows.
    using Waiter = std::function<bool(const std::function<bool()> &fnDone, int nTimeoutMs)>;

    CUploadRunner();
    // Shuts down with a plain wait.
    ~CUploadRunner();
    CUploadRunner(const CUploadRunner &) = delete;
    CUploadRunner &operator=(const CUploadRunner &) = delete;

    // Queues the task's packing; its archives are sent as they become ready.
    void Start(std::shared_ptr<UploadTask> pTask);
    // Sets the task's stop flag, ends its transfer in flight and drops its
    // archives still queued. The end messages are the caller's.
    void Stop(UploadTask &task);
    // Stops what runs, ends the children of packing and transfer (7z, enfuse,
    // rsync, ssh) and waits for both threads; false when they outlived the
    // limit. Nothing is started afterwards.
    bool Shutdown(const Waiter &fnWait, int nTimeoutMs);

private:
    void RunThread();
    void HandleNotice(FileReadyNotice tNotice);
    void Pack(const std::shared_ptr<UploadTask> &pTask);
    bool TransferToServer(const FileReadyNotice &tNotice);
    bool TransferToObjectStorage(const FileReadyNotice &tNotice, int &nErrorCode);
    int RunTransfer(UploadTask &task, const std::string &strArchive);
    bool MakeRemoteFolder(UploadTask &task);
    void KillStaleTools();
    void CloseSharedConnection(const UploadTask &task);
    std::shared_ptr<UploadTask> Running() const;

    FileReadyQueue m_queue;
    CAsyncExec m_exec; // the upload thread's rsync runs
    std::atomic<bool> m_bQuit{false};
    mutable std::mutex m_mutex;
    std::shared_ptr<UploadTask> m_pRunning; // under m_mutex: the last started
    std::atomic<bool> m_bThreadEnded{false};
    std::atomic<int> m_nPackJobs{0}; // queued or running
    std::thread m_thread;
    // Last, so that it is gone (its jobs run out) before the queue it feeds.
    std::unique_ptr<TaskQueue> m_pPackQueue;
};
