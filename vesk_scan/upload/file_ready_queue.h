// The notices between the packing stage and the upload thread: one per
// archive that is ready to be sent, in the order packing reported them.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

class UploadTask;

constexpr int NOTIFY_QUIT = 0x401;       // ends the upload thread
constexpr int NOTIFY_FILE_READY = 0x407; // an archive to send

// Copied by value into and out of the queue.
struct FileReadyNotice {
    int kind = NOTIFY_FILE_READY;
    int index = 0;   // the archive's 0-based number
    int count = 0;   // archives of this upload
    int retries = 0; // failed tries so far
    std::string path;
    int final = 0; // 1 for base.7z, the last archive
    // The upload it belongs to: counts go there and nowhere else.
    std::shared_ptr<UploadTask> pTask;
};

class FileReadyQueue
{
public:
    void Add(const FileReadyNotice &tNotice);
    // Puts a notice to be tried again before everything else.
    void AddFront(const FileReadyNotice &tNotice);
    // Takes the front notice, waiting up to nWaitMs for one; false when none came.
    bool Take(FileReadyNotice &tNotice, int nWaitMs);
    void Clear();
    // Drops the notices of one upload.
    void Remove(const UploadTask *pTask);
    size_t Size() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<FileReadyNotice> m_list;
};
