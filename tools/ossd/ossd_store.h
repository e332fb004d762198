// Buckets as folders on disk, objects with their metadata, and the multipart
// uploads in progress. Thread-safe: the server answers on several threads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct ObjectMeta {
    int64_t nSize = 0;
    std::string strETag;  // with its double quotes
    std::string strCrc64; // decimal
    std::string strType;  // "Normal" or "Multipart"
    std::string strLastModified;
    std::map<std::string, std::string> mapUserMeta; // "x-oss-meta-..." names in lower case
};

struct PartRecord {
    int nNumber = 0;
    std::string strETag;
    int64_t nSize = 0;
    uint64_t nCrc64 = 0; // of the part's body, taken as it arrived
    std::string strLastModified;
    std::string strPath;
};

struct UploadRecord {
    std::string strBucket;
    std::string strKey;
    std::string strUploadId;
    std::string strInitiated;
    std::map<std::string, std::string> mapUserMeta;
    std::map<int, PartRecord> mapParts;
    bool bCompleting = false; // its parts are being joined: no part may change
};

// The service's error code texts; empty means success.
using OssdError = std::string;

class OssdStore
{
public:
    explicit OssdStore(std::string strRoot);

    bool Init(const std::vector<std::string> &vBuckets);
    bool BucketExists(const std::string &strBucket) const;
    static bool ValidKey(const std::string &strKey);

    // A fresh file name for an incoming body.
    std::string NewTempPath();
    std::string ObjectPath(const std::string &strBucket, const std::string &strKey) const;

    OssdError HeadObject(const std::string &strBucket, const std::string &strKey, ObjectMeta &tMeta) const;
    // The metadata and an open descriptor of the same stored object: a later
    // PutObject or completion of the key replaces the file, not what this reads.
    OssdError OpenObject(const std::string &strBucket, const std::string &strKey, ObjectMeta &tMeta, int &nFd) const;
    // Moves the temp file into place and records its metadata (size and CRC-64 as
    // received); the temp file is removed when it cannot be stored.
    OssdError PutObject(const std::string &strBucket, const std::string &strKey, const std::string &strTemp,
                        ObjectMeta tMeta);

    // Removes the object and its metadata; an absent object is no error.
    OssdError DeleteObject(const std::string &strBucket, const std::string &strKey);
    // Records another CRC-64 for a stored object (a fault: the bytes no longer match it).
    void SetChecksum(const std::string &strBucket, const std::string &strKey, const std::string &strCrc64);

    std::string InitUpload(const std::string &strBucket, const std::string &strKey,
                           const std::map<std::string, std::string> &mapUserMeta);
    OssdError PutPart(const std::string &strUploadId, const std::string &strKey, PartRecord tPart,
                      const std::string &strTemp);
    OssdError GetUpload(const std::string &strUploadId, const std::string &strKey, UploadRecord &tUpload) const;
    std::vector<UploadRecord> ListUploads(const std::string &strBucket, const std::string &strPrefix) const;
    // Checks the list against the uploaded parts and builds the object. The
    // store stays usable meanwhile: only the upload itself is held.
    OssdError Complete(const std::string &strUploadId, const std::string &strKey,
                       const std::vector<std::pair<int, std::string>> &vParts,
                       const std::map<std::string, std::string> &mapUserMeta, ObjectMeta &tMeta);
    // Forgets an unfinished upload, as a lifecycle rule would.
    void LoseUpload(const std::string &strUploadId);
    // A completion waits this long while it joins the parts (a fault for tests).
    void SetAssemblyDelay(int nMs) { m_nAssemblyDelayMs = nMs; }

private:
    std::string MetaPath(const std::string &strBucket, const std::string &strKey) const;
    OssdError ReadMetaLocked(const std::string &strBucket, const std::string &strKey, ObjectMeta &tMeta) const;
    bool WriteMeta(const std::string &strBucket, const std::string &strKey, const ObjectMeta &tMeta);
    OssdError StoreBuilt(const UploadRecord &tUpload, const std::string &strTemp, const ObjectMeta &tMeta);
    bool AssembleParts(const UploadRecord &tUpload, const std::vector<std::pair<int, std::string>> &vParts,
                       const std::string &strDest);

    std::string m_strRoot;
    mutable std::mutex m_mutex;
    std::map<std::string, UploadRecord> m_mapUploads;
    uint64_t m_nTempCounter = 0;
    int m_nAssemblyDelayMs = 0;
};

// "Sun, 06 Nov 1994 08:49:37 GMT" and the ISO form used in listings.
std::string HttpDate(int64_t nWhen);
std::string IsoDate(int64_t nWhen);
