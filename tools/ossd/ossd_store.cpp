/*
 * Keeps buckets as directories under a root and each object as a file, paired with a tab-separated
 * metadata file under .ossd/meta. Multipart uploads live in an in-memory map plus part files under
 * .ossd/uploads/<id>. Bodies arrive in temp files named by NewTempPath and are moved into place by
 * rename rather than written there. One mutex guards the upload map and the pairing of each object
 * with its metadata. Complete holds that lock only to validate and to publish; while it joins
 * parts outside the lock, the upload's bCompleting flag keeps them fixed. Errors are the service's
 * code texts, with empty meaning success.
 */
#include "ossd_store.h"

#include "ossd_checksum.h"
#include "ossd_crc64_combine.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Every part except the last must reach 100 KiB (102400 bytes) for a completion to be accepted.
constexpr int64_t kMinPartSize = 100 * 1024;

// Each thread has its own generator, so no state is shared between threads. Each digit takes the
// low four bits of one draw.
std::string RandomHex(size_t nLen)
{
    static thread_local std::mt19937_64 s_rng(std::random_device{}());
    static const char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    for (size_t i = 0; i < nLen; ++i)
        strOut += kHex[s_rng() & 0x0F];
    return strOut;
}

// Appends the whole source file to the open destination with in-kernel copies.
bool AppendFile(int nDest, const std::string &strSource)
{
    int nSrc = open(strSource.c_str(), O_RDONLY);
    if (nSrc < 0)
        return false;
    bool bOk = true;
    for (;;) {
        // Null offsets make both descriptors advance their own file positions, so each call
        // resumes where the last one stopped and writes at the destination's current position. At
        // most 1 GiB is asked for per call, and a return of 0 marks the source's end.
        ssize_t n = copy_file_range(nSrc, nullptr, nDest, nullptr, 1 << 30, 0);
        if (n == 0)
            break;
        if (n < 0) {
            bOk = false;
            break;
        }
    }
    close(nSrc);
    return bOk;
}

} // namespace

// Formats in UTC through gmtime_r, whatever the server's local zone.
std::string HttpDate(int64_t nWhen)
{
    time_t tWhen = static_cast<time_t>(nWhen);
    tm tGmt{};
    gmtime_r(&tWhen, &tGmt);
    char szText[64];
    strftime(szText, sizeof(szText), "%a, %d %b %Y %H:%M:%S GMT", &tGmt);
    return szText;
}

// The milliseconds are always .000 because the input is whole seconds.
std::string IsoDate(int64_t nWhen)
{
    time_t tWhen = static_cast<time_t>(nWhen);
    tm tGmt{};
    gmtime_r(&tWhen, &tGmt);
    char szText[64];
    strftime(szText, sizeof(szText), "%Y-%m-%dT%H:%M:%S.000Z", &tGmt);
    return szText;
}

OssdStore::OssdStore(std::string strRoot) : m_strRoot(std::move(strRoot))
{
}

// Creation errors are ignored for each directory. Only the presence of .ossd/tmp decides the
// result, so a bucket folder that could not be made later shows up as a missing bucket.
bool OssdStore::Init(const std::vector<std::string> &vBuckets)
{
    std::error_code ec;
    fs::create_directories(m_strRoot + "/.ossd/tmp", ec);
    fs::create_directories(m_strRoot + "/.ossd/meta", ec);
    fs::create_directories(m_strRoot + "/.ossd/uploads", ec);
    for (const std::string &strBucket : vBuckets)
        fs::create_directories(m_strRoot + "/" + strBucket, ec);
    return fs::is_directory(m_strRoot + "/.ossd/tmp");
}

bool OssdStore::BucketExists(const std::string &strBucket) const
{
    // Names starting with '.' are refused, so the .ossd housekeeping folder can never be addressed
    // as a bucket. A name containing '/' is refused as well.
    if (strBucket.empty() || strBucket[0] == '.' || strBucket.find('/') != std::string::npos)
        return false;
    return fs::is_directory(m_strRoot + "/" + strBucket);
}

// A key must be 1 to 1023 bytes long and must not start or end with '/'. Each '/'-separated
// segment must be non-empty and must not be "." or "..". For example, "a//b" fails on its empty
// middle segment and "a/./b" on "."; a NUL byte anywhere is refused too.
bool OssdStore::ValidKey(const std::string &strKey)
{
    if (strKey.empty() || strKey.size() > 1023 || strKey[0] == '/' || strKey.back() == '/')
        return false;
    std::stringstream ss(strKey);
    std::string strPart;
    while (std::getline(ss, strPart, '/')) {
        if (strPart.empty() || strPart == "." || strPart == "..")
            return false;
    }
    return strKey.find('\0') == std::string::npos;
}

// Names join the process id, a counter bumped under the lock, and eight random hex digits. Holding
// the lock keeps two threads from taking the same counter value.
std::string OssdStore::NewTempPath()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strRoot + "/.ossd/tmp/" + std::to_string(getpid()) + "-" + std::to_string(++m_nTempCounter) + "-" +
           RandomHex(8);
}

std::string OssdStore::ObjectPath(const std::string &strBucket, const std::string &strKey) const
{
    return m_strRoot + "/" + strBucket + "/" + strKey;
}

std::string OssdStore::MetaPath(const std::string &strBucket, const std::string &strKey) const
{
    return m_strRoot + "/.ossd/meta/" + strBucket + "/" + strKey + ".meta";
}

// Writes "<meta>.tmp" and then renames it over the meta file, so a reader sees either the old text
// or the new text. Every shown caller holds the lock. The five fixed lines come first, then one
// line per user metadata entry; a stream failure returns false.
bool OssdStore::WriteMeta(const std::string &strBucket, const std::string &strKey, const ObjectMeta &tMeta)
{
    std::string strPath = MetaPath(strBucket, strKey);
    std::error_code ec;
    fs::create_directories(fs::path(strPath).parent_path(), ec);
    std::string strTemp = strPath + ".tmp";
    {
        std::ofstream out(strTemp, std::ios::trunc);
        out << "size\t" << tMeta.nSize << "\netag\t" << tMeta.strETag << "\ncrc64\t" << tMeta.strCrc64 << "\ntype\t"
            << tMeta.strType << "\nmodified\t" << tMeta.strLastModified << "\n";
        for (const auto &[strName, strValue] : tMeta.mapUserMeta)
            out << strName << "\t" << strValue << "\n";
        if (!out)
            return false;
    }
    fs::rename(strTemp, strPath, ec);
    return !ec;
}

OssdError OssdStore::ReadMetaLocked(const std::string &strBucket, const std::string &strKey, ObjectMeta &tMeta) const
{
    // An object exists only when its meta file opens and its data file is a regular file. If
    // either is missing, the result is NoSuchKey.
    std::ifstream in(MetaPath(strBucket, strKey));
    std::error_code ec;
    if (!in || !fs::is_regular_file(ObjectPath(strBucket, strKey), ec))
        return "NoSuchKey";
    std::string strLine;
    // Lines without a tab are skipped. Any name other than the five fixed ones goes into
    // mapUserMeta.
    while (std::getline(in, strLine)) {
        size_t nTab = strLine.find('\t');
        if (nTab == std::string::npos)
            continue;
        std::string strName = strLine.substr(0, nTab), strValue = strLine.substr(nTab + 1);
        if (strName == "size")
            tMeta.nSize = strtoll(strValue.c_str(), nullptr, 10);
        else if (strName == "etag")
            tMeta.strETag = strValue;
        else if (strName == "crc64")
            tMeta.strCrc64 = strValue;
        else if (strName == "type")
            tMeta.strType = strValue;
        else if (strName == "modified")
            tMeta.strLastModified = strValue;
        else
            tMeta.mapUserMeta[strName] = strValue;
    }
    return "";
}

OssdError OssdStore::HeadObject(const std::string &strBucket, const std::string &strKey, ObjectMeta &tMeta) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ReadMetaLocked(strBucket, strKey, tMeta);
}

OssdError OssdStore::OpenObject(const std::string &strBucket, const std::string &strKey, ObjectMeta &tMeta,
                                int &nFd) const
{
    // The object file and its metadata are replaced together under the lock, so
    // both are taken under it too.
    std::lock_guard<std::mutex> lock(m_mutex);
    // nFd is -1 on every failure path, so a caller can test it alone.
    nFd = -1;
    OssdError strError = ReadMetaLocked(strBucket, strKey, tMeta);
    if (!strError.empty())
        return strError;
    nFd = open(ObjectPath(strBucket, strKey).c_str(), O_RDONLY | O_CLOEXEC);
    return nFd >= 0 ? "" : "NoSuchKey";
}

OssdError OssdStore::PutObject(const std::string &strBucket, const std::string &strKey, const std::string &strTemp,
                               ObjectMeta tMeta)
{
    // The timestamp is taken before waiting for the lock.
    tMeta.strLastModified = HttpDate(time(nullptr));
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string strPath = ObjectPath(strBucket, strKey);
    std::error_code ec;
    fs::create_directories(fs::path(strPath).parent_path(), ec);
    // If the rename fails, the temp file is removed, as the header promises.
    fs::rename(strTemp, strPath, ec);
    if (ec) {
        fs::remove(strTemp, ec);
        return "InternalError";
    }
    return WriteMeta(strBucket, strKey, tMeta) ? "" : "InternalError";
}

OssdError OssdStore::DeleteObject(const std::string &strBucket, const std::string &strKey)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::error_code ec;
    // fs::remove with an error_code reports no error for a missing file, so deleting an absent key
    // succeeds. A failure to remove the meta file is ignored.
    fs::remove(ObjectPath(strBucket, strKey), ec);
    if (ec)
        return "InternalError";
    fs::remove(MetaPath(strBucket, strKey), ec);
    return "";
}

// Only an existing object is touched. Its other fields are read back and written again unchanged,
// with just crc64 replaced.
void OssdStore::SetChecksum(const std::string &strBucket, const std::string &strKey, const std::string &strCrc64)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ObjectMeta tMeta;
    if (ReadMetaLocked(strBucket, strKey, tMeta).empty()) {
        tMeta.strCrc64 = strCrc64;
        WriteMeta(strBucket, strKey, tMeta);
    }
}

// The 32-hex-digit id keys both the map entry and the part folder. The record lives only in
// memory, while the folder is on disk.
std::string OssdStore::InitUpload(const std::string &strBucket, const std::string &strKey,
                                  const std::map<std::string, std::string> &mapUserMeta)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    UploadRecord tUpload;
    tUpload.strBucket = strBucket;
    tUpload.strKey = strKey;
    tUpload.strUploadId = RandomHex(32);
    tUpload.strInitiated = IsoDate(time(nullptr));
    tUpload.mapUserMeta = mapUserMeta;
    std::error_code ec;
    fs::create_directories(m_strRoot + "/.ossd/uploads/" + tUpload.strUploadId, ec);
    m_mapUploads[tUpload.strUploadId] = tUpload;
    return tUpload.strUploadId;
}

OssdError OssdStore::PutPart(const std::string &strUploadId, const std::string &strKey, PartRecord tPart,
                             const std::string &strTemp)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::error_code ec;
    auto it = m_mapUploads.find(strUploadId);
    // A part is refused for an unknown id, for an id used with another key, or while a completion
    // is joining this upload. In each case the incoming temp file is removed.
    if (it == m_mapUploads.end() || it->second.strKey != strKey || it->second.bCompleting) {
        fs::remove(strTemp, ec);
        return "NoSuchUpload";
    }
    // The part file is named by its number alone, so re-sending a number renames over the earlier
    // file and replaces its record.
    tPart.strPath = m_strRoot + "/.ossd/uploads/" + strUploadId + "/" + std::to_string(tPart.nNumber);
    tPart.strLastModified = IsoDate(time(nullptr));
    fs::rename(strTemp, tPart.strPath, ec); // a part sent again replaces the old one
    if (ec) {
        fs::remove(strTemp, ec);
        return "InternalError";
    }
    it->second.mapParts[tPart.nNumber] = tPart;
    return "";
}

// tUpload receives a copy made under the lock, so the caller can read it while other threads
// change the upload.
OssdError OssdStore::GetUpload(const std::string &strUploadId, const std::string &strKey, UploadRecord &tUpload) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapUploads.find(strUploadId);
    if (it == m_mapUploads.end() || it->second.strKey != strKey)
        return "NoSuchUpload";
    tUpload = it->second;
    return "";
}

// Keeps only this bucket's uploads whose key starts with strPrefix; an empty prefix matches all.
// Results are ordered by key, then by initiation time. Ties on both keep the map's order, which is
// by upload id.
std::vector<UploadRecord> OssdStore::ListUploads(const std::string &strBucket, const std::string &strPrefix) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<UploadRecord> vUploads;
    for (const auto &[strId, tUpload] : m_mapUploads) {
        if (tUpload.strBucket == strBucket && tUpload.strKey.compare(0, strPrefix.size(), strPrefix) == 0)
            vUploads.push_back(tUpload);
    }
    std::stable_sort(vUploads.begin(), vUploads.end(), [](const UploadRecord &a, const UploadRecord &b) {
        return a.strKey != b.strKey ? a.strKey < b.strKey : a.strInitiated < b.strInitiated;
    });
    return vUploads;
}

bool OssdStore::AssembleParts(const UploadRecord &tUpload, const std::vector<std::pair<int, std::string>> &vParts,
                              const std::string &strDest)
{
    // The first part's file becomes the object and the others are appended in
    // the kernel: a one-part object is a rename, and nothing is read back.
    const PartRecord &tFirst = tUpload.mapParts.at(vParts[0].first);
    std::error_code ec;
    fs::rename(tFirst.strPath, strDest, ec);
    if (ec)
        return false;
    int nDest = open(strDest.c_str(), O_WRONLY | O_CLOEXEC); // copy_file_range refuses O_APPEND
    // The destination must hold exactly the first part's bytes. Seeking to its end makes each
    // append land after them.
    bool bOk = nDest >= 0 && lseek(nDest, 0, SEEK_END) == tFirst.nSize;
    for (size_t i = 1; bOk && i < vParts.size(); ++i)
        bOk = AppendFile(nDest, tUpload.mapParts.at(vParts[i].first).strPath);
    // On any failure the file is cut back to the first part's size and renamed back, so that
    // part's recorded size and path stay true.
    if (nDest >= 0 && !bOk)
        (void)ftruncate(nDest, tFirst.nSize);
    if (nDest >= 0 && close(nDest) != 0)
        bOk = false;
    if (!bOk)
        fs::rename(strDest, tFirst.strPath, ec); // the upload keeps its part for another completion
    return bOk;
}

// Called with the lock held. Moves the joined file to the key's path and then writes its metadata.
OssdError OssdStore::StoreBuilt(const UploadRecord &tUpload, const std::string &strTemp, const ObjectMeta &tMeta)
{
    std::string strPath = ObjectPath(tUpload.strBucket, tUpload.strKey);
    std::error_code ec;
    fs::create_directories(fs::path(strPath).parent_path(), ec);
    fs::rename(strTemp, strPath, ec);
    if (ec || !WriteMeta(tUpload.strBucket, tUpload.strKey, tMeta))
        return "InternalError";
    return "";
}

// Works in three phases: validate and set bCompleting under the lock; compute the CRC and ETag and
// join the files without it; then publish or roll back under the lock again.
OssdError OssdStore::Complete(const std::string &strUploadId, const std::string &strKey,
                              const std::vector<std::pair<int, std::string>> &vParts,
                              const std::map<std::string, std::string> &mapUserMeta, ObjectMeta &tMeta)
{
    UploadRecord tUpload;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapUploads.find(strUploadId);
        if (it == m_mapUploads.end() || it->second.strKey != strKey || it->second.bCompleting)
            return "NoSuchUpload";
        if (vParts.empty())
            return "MalformedXML";
        // Each listed part must exist with the same ETag, numbers must strictly rise, and all but
        // the last part must reach kMinPartSize. Example: parts 1 (50 KiB) and 2 (200 KiB) give
        // EntityTooSmall for part 1, while a lone 50 KiB part passes.
        for (size_t i = 0; i < vParts.size(); ++i) {
            auto itPart = it->second.mapParts.find(vParts[i].first);
            if (itPart == it->second.mapParts.end() || itPart->second.strETag != vParts[i].second)
                return "InvalidPart";
            if (i > 0 && vParts[i].first <= vParts[i - 1].first)
                return "InvalidPartOrder";
            if (i + 1 < vParts.size() && itPart->second.nSize < kMinPartSize)
                return "EntityTooSmall";
        }
        // From here PutPart and other completions refuse this upload, so the copy taken into
        // tUpload cannot go stale.
        it->second.bCompleting = true;
        tUpload = it->second;
    }
    // Joining gigabytes takes a while: the parts are held by the completing flag,
    // not by the store's lock, so other requests go on meanwhile.
    std::string strEtagDigests;
    uint64_t nCrc = 0;
    int64_t nSize = 0;
    for (const auto &[nNumber, strETag] : vParts) {
        const PartRecord &tPart = tUpload.mapParts.at(nNumber);
        // The object's CRC-64 is combined from each part's stored CRC and size, so no part data is
        // read again.
        nCrc = Crc64Combine(nCrc, tPart.nCrc64, static_cast<uint64_t>(tPart.nSize));
        nSize += tPart.nSize;
        // The quotes around each ETag are dropped and its hex is turned into raw bytes. The final
        // ETag is the MD5 of those bytes joined together, then '-' and the part count; three parts
        // end in "-3".
        strEtagDigests += HexToBytes(strETag.substr(1, strETag.size() - 2));
    }
    if (m_nAssemblyDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_nAssemblyDelayMs));
    // Named by upload id. Since bCompleting lets only one completion per id run at a time, two
    // completions never share this path.
    std::string strTemp = m_strRoot + "/.ossd/tmp/complete-" + strUploadId;
    bool bAssembled = AssembleParts(tUpload, vParts, strTemp);
    tMeta.mapUserMeta = mapUserMeta;
    tMeta.nSize = nSize;
    tMeta.strCrc64 = std::to_string(nCrc);
    tMeta.strETag = "\"" + Md5Hex(strEtagDigests) + "-" + std::to_string(vParts.size()) + "\"";
    tMeta.strType = "Multipart";
    tMeta.strLastModified = HttpDate(time(nullptr));

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapUploads.find(strUploadId);
        // StoreBuilt runs under the lock, so HeadObject and OpenObject see the object and its
        // metadata change together.
        OssdError strError = bAssembled ? StoreBuilt(tUpload, strTemp, tMeta) : "InternalError";
        if (!strError.empty()) {
            if (bAssembled) { // the first part's file went into the object: give it back
                const PartRecord &tFirst = tUpload.mapParts.at(vParts[0].first);
                std::error_code ec;
                // The joined file is cut back to the first part's bytes and returned to that
                // part's path, so a later completion can use it again.
                fs::resize_file(strTemp, static_cast<uintmax_t>(tFirst.nSize), ec);
                fs::rename(strTemp, tFirst.strPath, ec);
            }
            // The entry may have been removed by LoseUpload in the meantime, so the flag is
            // cleared only when the entry still exists.
            if (it != m_mapUploads.end())
                it->second.bCompleting = false;
            return strError;
        }
        if (it != m_mapUploads.end())
            m_mapUploads.erase(it);
    }
    // Thousands of part files: removed after the lock, the upload is gone already.
    std::error_code ec;
    fs::remove_all(m_strRoot + "/.ossd/uploads/" + strUploadId, ec);
    return "";
}

// Removes the part folder and the record under the lock. A completion running at the same time
// looks the entry up again before changing it.
void OssdStore::LoseUpload(const std::string &strUploadId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::error_code ec;
    fs::remove_all(m_strRoot + "/.ossd/uploads/" + strUploadId, ec);
    m_mapUploads.erase(strUploadId);
}
