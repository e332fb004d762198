/*
 * Keeps the queue of unfinished uploads in a JSON file whose "uploads" array holds folder, node
 * and target objects. Each public function holds CQueueLock across its whole read-modify-write, so
 * threads and processes never interleave a read with another's write. Reading treats a missing or
 * damaged file as empty and skips entries without a folder or a target. A change rewrites the
 * whole file atomically, and only when something actually changed.
 */
#include "upload/upload_queue.h"

#include "app/config.h"
#include "app/file_utils.h"
#include "project/atomic_file.h"
#include "project/json_file.h"

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace
{

// The console and veskctl may both change the file: the threads of one
// process under the mutex, the processes under a lock on a file beside it.
class CQueueLock
{
public:
    CQueueLock() : m_lock(Mutex())
    {
        // O_CLOEXEC keeps child processes such as ssh and rsync from inheriting the lock. If the
        // file cannot be opened, only the mutex guards, within this process; flock blocks until
        // other processes let go.
        m_fd = open((UploadQueuePath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            flock(m_fd, LOCK_EX);
    }
    ~CQueueLock()
    {
        if (m_fd >= 0)
            close(m_fd); // releases the lock
    }
    CQueueLock(const CQueueLock &) = delete;
    CQueueLock &operator=(const CQueueLock &) = delete;

private:
    static std::mutex &Mutex()
    {
        // A function-local static exists at first use, whatever the order of static
        // initialisation.
        static std::mutex s_mutex;
        return s_mutex;
    }
    // Declared before m_fd, the mutex is taken before the file lock and released after the file is
    // closed.
    std::lock_guard<std::mutex> m_lock;
    int m_fd = -1;
};

std::vector<UploadQueueEntry> ReadEntries()
{
    std::vector<UploadQueueEntry> vEntries;
    Json::Value jsQueue;
    if (!ReadJsonFile(UploadQueuePath(), jsQueue) || !jsQueue["uploads"].isArray())
        return vEntries;
    for (const Json::Value &js : jsQueue["uploads"]) {
        UploadQueueEntry t;
        t.strFolder = js.get("folder", "").asString();
        // An entry without a node reads as -1, the whole project.
        t.nNodeId = js.get("node", -1).asInt();
        t.strTarget = js.get("target", "").asString();
        if (!t.strFolder.empty() && !t.strTarget.empty())
            vEntries.push_back(t);
    }
    return vEntries;
}

bool WriteEntries(const std::vector<UploadQueueEntry> &vEntries)
{
    Json::Value jsQueue(Json::objectValue);
    jsQueue["uploads"] = Json::arrayValue;
    for (const UploadQueueEntry &t : vEntries) {
        Json::Value js(Json::objectValue);
        js["folder"] = t.strFolder;
        js["node"] = t.nNodeId;
        js["target"] = t.strTarget;
        jsQueue["uploads"].append(js);
    }
    // The work folder may not exist yet on a first write.
    MakeFoldersForPath(UploadQueuePath());
    return WriteFileAtomic(UploadQueuePath(), CompactJsonText(jsQueue));
}

} // namespace

std::string UploadQueuePath()
{
    return GetConfig().GetWorkDir() + "/uploads.json";
}

std::vector<UploadQueueEntry> ReadUploadQueue()
{
    CQueueLock lock;
    return ReadEntries();
}

bool AddToUploadQueue(const UploadQueueEntry &tEntry)
{
    CQueueLock lock;
    std::vector<UploadQueueEntry> vEntries = ReadEntries();
    // A duplicate returns true without writing.
    if (std::find(vEntries.begin(), vEntries.end(), tEntry) != vEntries.end())
        return true;
    vEntries.push_back(tEntry);
    return WriteEntries(vEntries);
}

bool RemoveFromUploadQueue(const UploadQueueEntry &tEntry)
{
    CQueueLock lock;
    std::vector<UploadQueueEntry> vEntries = ReadEntries();
    const size_t nBefore = vEntries.size();
    vEntries.erase(std::remove_if(vEntries.begin(), vEntries.end(),
                                  [&](const UploadQueueEntry &t) {
                                      // For example, removing {F, -1, T} drops {F, 2, T} and {F,
                                      // -1, T}, while removing {F, 2, T} drops only node 2.
                                      return t.strFolder == tEntry.strFolder && t.strTarget == tEntry.strTarget &&
                                             (t.nNodeId == tEntry.nNodeId || tEntry.nNodeId == -1);
                                  }),
                   vEntries.end());
    // Nothing removed returns true without writing.
    return vEntries.size() == nBefore || WriteEntries(vEntries);
}

bool ForgetUploadsOf(const std::string &strFolder)
{
    CQueueLock lock;
    std::vector<UploadQueueEntry> vEntries = ReadEntries();
    const size_t nBefore = vEntries.size();
    vEntries.erase(std::remove_if(vEntries.begin(), vEntries.end(),
                                  [&](const UploadQueueEntry &t) { return t.strFolder == strFolder; }),
                   vEntries.end());
    return vEntries.size() == nBefore || WriteEntries(vEntries);
}
