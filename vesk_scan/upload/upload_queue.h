// The uploads asked for and not yet complete, in the order asked: the per-user
// "uploads.json" beside the LOCAL file, written atomically on every change,
// so that a kill or a power cut loses none. An entry leaves only when its
// upload has ended with every archive checked on the target (and, for a whole
// project, registered); the next start offers to resume the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UploadQueueEntry {
    std::string strFolder; // the project folder, ".../project/<guid>"
    int32_t nNodeId = -1;  // -1: the whole project
    std::string strTarget; // "oss" or the upload server's address
    bool operator==(const UploadQueueEntry &o) const
    {
        return strFolder == o.strFolder && nNodeId == o.nNodeId && strTarget == o.strTarget;
    }
};

std::string UploadQueuePath();

// The entries in order; none when there is no file or it is damaged.
std::vector<UploadQueueEntry> ReadUploadQueue();
// Adds the entry at the end unless it is there; false when it was not written.
bool AddToUploadQueue(const UploadQueueEntry &tEntry);
// Removes the entry (and any other of the same folder and target that it
// covers: a whole project's upload covers its nodes').
bool RemoveFromUploadQueue(const UploadQueueEntry &tEntry);
// Removes every entry of the folder, whatever its node and target: the
// project was deleted, and nothing of it can be sent any more.
bool ForgetUploadsOf(const std::string &strFolder);
