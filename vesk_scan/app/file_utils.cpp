/*
 * Wraps POSIX file calls for the rest of the program: path splitting and slash handling, folder
 * trees built into FolderNode and searched by extension, and folder creation. It also covers
 * checked copying, deletion with optional overwriting, free space and newest-write times, and
 * restoring the rearranged head of an image file. Every FolderEntry is split by SplitFileName,
 * whose strExt keeps the leading dot that CollectByExtension compares. Folder walks go through
 * CDir and collect names before acting on them.
 */
#include "app/file_utils.h"

#include "app/debug_trace.h"
#include "app/unique_fd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

// stat follows links, so a link to a folder counts as a folder; any stat failure gives false.
bool IsDirectory(const std::string &strPath)
{
    struct stat st {
    };
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Owns one opendir handle. Callers check Valid before Next, which passes the handle straight to
// readdir.
class CDir
{
public:
    explicit CDir(const std::string &strPath) : m_pDir(opendir(strPath.c_str())) {}
    ~CDir()
    {
        if (m_pDir != nullptr)
            closedir(m_pDir);
    }
    CDir(const CDir &) = delete;
    CDir &operator=(const CDir &) = delete;
    bool Valid() const { return m_pDir != nullptr; }
    // The next name other than "." and "..", or nullptr at the end.
    const char *Next()
    {
        while (dirent *pEntry = readdir(m_pDir)) {
            if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0)
                return pEntry->d_name;
        }
        return nullptr;
    }

private:
    DIR *m_pDir;
};

std::string JoinPath(const std::string &strFolder, const std::string &strName)
{
    if (!strFolder.empty() && strFolder.back() == '/')
        return strFolder + strName;
    return strFolder + "/" + strName;
}

// nDepth counts the levels filled: 1 records only this folder's files and drops subfolders
// altogether, while 2 also records each subfolder with its files. A subfolder that cannot be
// opened stays in the tree with no entries, since the recursive result is not checked.
bool ListInto(FolderNode &tNode, int nDepth)
{
    CDir dir(tNode.strPath);
    if (!dir.Valid())
        return false;
    while (const char *pszName = dir.Next()) {
        FolderEntry tEntry = SplitFileName(JoinPath(tNode.strPath, pszName));
        tEntry.bIsFolder = IsDirectory(tEntry.strPath);
        if (!tEntry.bIsFolder) {
            tNode.vFiles.push_back(std::move(tEntry));
        } else if (nDepth > 1) {
            FolderNode tSub;
            // Assigns only the FolderEntry part, leaving vFiles and vFolders empty for ListInto to
            // fill.
            static_cast<FolderEntry &>(tSub) = std::move(tEntry);
            ListInto(tSub, nDepth - 1);
            tNode.vFolders.push_back(std::move(tSub));
        }
    }
    return true;
}

void CollectInto(const FolderNode &tNode, const std::string &strExt, EntryField eField, bool bWholeTree,
                 std::vector<std::string> &vOut)
{
    for (const FolderEntry &tFile : tNode.vFiles) {
        // strExt must carry the dot, as SplitFileName keeps it, so ".JPG" matches "photo.jpg". The
        // size test rejects other lengths before the case-insensitive compare.
        if (tFile.strExt.size() != strExt.size() || strcasecmp(tFile.strExt.c_str(), strExt.c_str()) != 0)
            continue;
        vOut.push_back(eField == EntryField::Path   ? tFile.strPath
                       : eField == EntryField::Name ? tFile.strName
                                                    : tFile.strTitle);
    }
    if (bWholeTree) {
        for (const FolderNode &tSub : tNode.vFolders)
            CollectInto(tSub, strExt, eField, bWholeTree, vOut);
    }
}

} // namespace

void NormalizeSlashes(std::string &strPath)
{
    std::string strOut;
    strOut.reserve(strPath.size());
    for (char c : strPath) {
        bool bSlash = c == '/' || c == '\\';
        // Both separators become '/', and a separator right after an emitted '/' is dropped, so
        // "a", two backslashes, "b//c" becomes "a/b/c".
        if (bSlash && !strOut.empty() && strOut.back() == '/')
            continue;
        strOut.push_back(bSlash ? '/' : c);
    }
    strPath = std::move(strOut);
}

// Creates every folder leading to the last component, not the last component itself. For
// "/data/x/y.txt" it makes "/data" and then "/data/x"; a path without a slash needs none, and
// "/y.txt" leaves the root.
bool MakeFoldersForPath(const std::string &strPath)
{
    std::string strFolder = strPath;
    NormalizeSlashes(strFolder);
    size_t nLast = strFolder.rfind('/');
    if (nLast == std::string::npos)
        return true;
    strFolder.resize(nLast == 0 ? 1 : nLast);
    if (IsDirectory(strFolder))
        return true;
    // Searching from index 1 skips a leading slash, so the root is never passed to mkdir. The last
    // prefix, taken at npos, is the whole folder.
    for (size_t nPos = strFolder.find('/', 1);; nPos = strFolder.find('/', nPos + 1)) {
        std::string strPrefix = strFolder.substr(0, nPos);
        // A failed mkdir still counts as success when the folder exists afterwards, as when
        // another process made it meanwhile.
        if (!IsDirectory(strPrefix) && mkdir(strPrefix.c_str(), 0755) != 0 && !IsDirectory(strPrefix)) {
            DebugTrace("Create %s failed\n", strPrefix.c_str());
            return false;
        }
        if (nPos == std::string::npos)
            return true;
    }
}

bool MakeFolder(const std::string &strFolder)
{
    // The appended name makes MakeFoldersForPath create strFolder itself; success is then judged
    // by IsDirectory alone.
    MakeFoldersForPath(strFolder + "/dummy");
    return IsDirectory(strFolder);
}

std::string ParentFolder(const std::string &strPath)
{
    size_t nLast = strPath.rfind('/');
    // With no slash, or only a leading one, the path is its own parent ("a", "/a"). FreeSpace
    // relies on that to know it can climb no further.
    if (nLast == std::string::npos || nLast == 0)
        return strPath;
    return strPath.substr(0, nLast);
}

FolderEntry SplitFileName(const std::string &strPath)
{
    FolderEntry tEntry;
    tEntry.strPath = strPath;
    size_t nSlash = strPath.rfind('/');
    tEntry.strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    size_t nDot = tEntry.strName.rfind('.');
    // Only the last dot splits: "x.tar.gz" gives title "x.tar" and extension ".gz". Without a dot,
    // substr(0, npos) keeps the whole name and the extension is empty. ".bashrc" gives an empty
    // title.
    tEntry.strTitle = tEntry.strName.substr(0, nDot);
    tEntry.strExt = nDot == std::string::npos ? "" : tEntry.strName.substr(nDot);
    return tEntry;
}

std::unique_ptr<FolderNode> ListFolder(const std::string &strFolder, int nDepth)
{
    auto pNode = std::make_unique<FolderNode>();
    static_cast<FolderEntry &>(*pNode) = SplitFileName(strFolder);
    pNode->bIsFolder = true;
    if (!ListInto(*pNode, nDepth))
        return nullptr;
    return pNode;
}

std::vector<std::string> CollectByExtension(const FolderNode &tListing, const std::string &strExt, EntryField eField,
                                            bool bWholeTree)
{
    std::vector<std::string> vOut;
    CollectInto(tListing, strExt, eField, bWholeTree, vOut);
    return vOut;
}

uint64_t FileSize(const std::string &strPath)
{
    struct stat st {
    };
    // Also 0 for a missing file, a folder or any other non-regular entry, so these cannot be told
    // from an empty file.
    if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool IsRegularFile(const std::string &strPath)
{
    struct stat st {
    };
    return stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void DeleteTree(const std::string &strFolder, bool bRecurse, bool bSecure, const std::string &strPattern)
{
    // "*.*" is the Windows spelling of every entry.
    std::string strMatch = strPattern == "*.*" ? "*" : strPattern;
    {
        CDir dir(strFolder);
        if (!dir.Valid())
            return;
        // Names are gathered first and deleted afterwards, so the removals do not disturb the
        // readdir walk over the same folder.
        std::vector<std::string> vNames;
        while (const char *pszName = dir.Next()) {
            // With flags 0, "*" also matches names that start with a dot. The same pattern applies
            // at every level, so only subfolders whose names match are entered.
            if (fnmatch(strMatch.c_str(), pszName, 0) == 0)
                vNames.emplace_back(pszName);
        }
        for (const std::string &strName : vNames) {
            std::string strPath = JoinPath(strFolder, strName);
            struct stat st {
            };
            // lstat: a link to a folder is removed as a link, never followed.
            bool bFolder = lstat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            if (bFolder && bRecurse)
                DeleteTree(strPath, bRecurse, bSecure, strPattern);
            else
                SecureDeleteFile(strPath, bSecure); // leaves a folder alone
        }
    }
    // Runs after the listing is closed. rmdir fails quietly while any entry the pattern skipped
    // remains.
    rmdir(strFolder.c_str());
}

namespace
{

constexpr size_t kFillerSize = 1024;

const char *Filler()
{
    static const auto s_filler = [] {
        std::array<char, kFillerSize> a{};
        const char szText[] = "Data is Deleted,VeskOperator wiped this file.";
        memcpy(a.data(), szText, sizeof(szText) - 1);
        return a;
    }();
    return s_filler.data();
}

// Three passes over the whole file, each block replaced by as many filler bytes.
void OverwriteWithFiller(int fd)
{
    char szBlock[kFillerSize];
    // Each block is read only to learn its length, so every pass ends at the file's current end,
    // and a failed or short write stops the pass. fdatasync after each pass pushes it to disk
    // before the next begins.
    for (int nPass = 0; nPass < 3; ++nPass) {
        off_t nOffset = 0;
        for (;;) {
            ssize_t nRead = pread(fd, szBlock, sizeof(szBlock), nOffset);
            if (nRead <= 0 || pwrite(fd, Filler(), static_cast<size_t>(nRead), nOffset) != nRead)
                break;
            nOffset += nRead;
        }
        fdatasync(fd);
    }
}

} // namespace

void SecureDeleteFile(const std::string &strPath, bool bSecure)
{
    struct stat st {
    };
    if (lstat(strPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return;
    if (S_ISREG(st.st_mode)) {
        // Keeps the permission bits and adds owner read and write, so the O_RDWR open below also
        // works on a read-only file.
        chmod(strPath.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
        if (bSecure) {
            // O_NOFOLLOW: a link put in place meanwhile is not written through.
            CUniqueFd fd(open(strPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
            if (fd.Valid())
                OverwriteWithFiller(fd.Get());
        }
    }
    // Also reached when the overwrite could not open the file. Links, pipes and other non-regular
    // entries are only unlinked.
    unlink(strPath.c_str());
}

const char *CopyResultText(CopyResult eResult)
{
    switch (eResult) {
    case CopyResult::Ok:
        return "";
    case CopyResult::NoFile:
        return "no file";
    case CopyResult::NoDisk:
        return "no disk";
    case CopyResult::Failed:
        break;
    }
    return "copy failed";
}

bool FreeSpace(std::string strFolder, uint64_t &nFree)
{
    // Climbs to the nearest existing folder: for "/mnt/new/a" with only "/mnt" present, it asks
    // about "/mnt". A relative path with no existing folder ends at ".", an absolute one at "/".
    while (!IsDirectory(strFolder)) {
        std::string strParent = ParentFolder(strFolder);
        if (strParent == strFolder) {
            bool bAbsolute = !strFolder.empty() && strFolder[0] == '/';
            strFolder = std::string(bAbsolute ? "/" : ".");
            break;
        }
        strFolder = strParent;
    }
    struct statvfs sv {
    };
    if (statvfs(strFolder.c_str(), &sv) != 0)
        return false;
    nFree = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
    return true;
}

namespace
{

bool CopyContents(int fdIn, int fdOut)
{
    char szBlock[65536];
    for (;;) {
        ssize_t nRead = read(fdIn, szBlock, sizeof(szBlock));
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
            return false;
        if (nRead == 0)
            return true;
        if (!WriteAll(fdOut, szBlock, static_cast<size_t>(nRead)))
            return false;
    }
}

} // namespace

CopyResult CopyFileChecked(const std::string &strSource, const std::string &strTarget)
{
    CUniqueFd fdIn(open(strSource.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {
    };
    if (!fdIn.Valid() || fstat(fdIn.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return CopyResult::NoFile;
    std::string strFolder = ParentFolder(strTarget);
    uint64_t nFree = 0;
    // A target without a slash is checked in the current folder. The size must be strictly below
    // the free space, so a 100-byte file needs at least 101 free bytes. A failed statvfs also
    // reports NoDisk.
    if (!FreeSpace(strFolder == strTarget ? "." : strFolder, nFree) || static_cast<uint64_t>(st.st_size) >= nFree)
        return CopyResult::NoDisk;
    MakeFoldersForPath(strTarget);
    // O_TRUNC empties an existing target before copying, so a failed copy ends with the target
    // removed by the unlink below.
    CUniqueFd fdOut(open(strTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fdOut.Valid())
        return CopyResult::Failed;
    bool bOk = CopyContents(fdIn.Get(), fdOut.Get()) && fsync(fdOut.Get()) == 0;
    // The source's access and modification times are set after the data, since writing would reset
    // the modification time.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    bOk = bOk && futimens(fdOut.Get(), times) == 0;
    fdOut.Reset();
    if (!bOk) {
        unlink(strTarget.c_str());
        return CopyResult::Failed;
    }
    return CopyResult::Ok;
}

bool NewestTime(const std::string &strFolder, FolderTimes &tTimes)
{
    struct statx stx {
    };
    if (statx(AT_FDCWD, strFolder.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return false;
    // Uses the birth time when the filesystem reports it, otherwise the inode change time.
    tTimes.tCreation = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_ctime.tv_sec;
    tTimes.tNewestWrite = stx.stx_mtime.tv_sec;
    // Depth 2 means files in the folder and in its direct subfolders count, but not the
    // subfolders' own times or anything deeper. A listing failure keeps the folder's own times and
    // still returns true.
    std::unique_ptr<FolderNode> pListing = ListFolder(strFolder, 2);
    if (!pListing)
        return true;
    auto keepNewest = [&](const FolderNode &tNode) {
        for (const FolderEntry &tFile : tNode.vFiles) {
            struct stat st {
            };
            if (stat(tFile.strPath.c_str(), &st) == 0)
                tTimes.tNewestWrite = std::max(tTimes.tNewestWrite, st.st_mtim.tv_sec);
        }
    };
    keepNewest(*pListing);
    for (const FolderNode &tSub : pListing->vFolders)
        keepNewest(tSub);
    return true;
}

namespace
{

// Only the first 4096 bytes are rearranged, or the whole file when it is shorter.
constexpr size_t kRestoredHead = 4096;

// The even-indexed stored bytes, read backwards, form the first half of the
// head; the odd-indexed ones, read backwards, the second half.
std::string RestoreHead(const std::string &strStored, unsigned char k)
{
    size_t n = strStored.size();
    size_t m = (n + 1) / 2;
    std::string strHead(n, '\0');
    // Worked for the five stored bytes ABCDE: m is 3, so A, C, E fill positions 2, 1, 0 and B, D
    // fill 4, 3. This gives ECADB, with each byte XORed with k.
    for (size_t j = 0; j < m; ++j)
        strHead[m - 1 - j] = static_cast<char>(strStored[2 * j] ^ k);
    for (size_t j = 0; j < n - m; ++j)
        strHead[n - 1 - j] = static_cast<char>(strStored[2 * j + 1] ^ k);
    return strHead;
}

bool ReadHead(int fd, std::string &strHead, size_t n)
{
    strHead.resize(n);
    size_t nDone = 0;
    while (nDone < n) {
        // pread at explicit offsets leaves the descriptor's file offset at 0. A read error or an
        // early end returns false.
        ssize_t nRead = pread(fd, strHead.data() + nDone, n - nDone, static_cast<off_t>(nDone));
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            return false;
        nDone += static_cast<size_t>(nRead);
    }
    return true;
}

// The whole source with the restored head, written through a temporary file.
void WriteRestoredCopy(int fdIn, const std::string &strHead, const std::string &strTarget)
{
    // The result appears under strTarget only through the final rename. On any failure the
    // temporary file is removed and an existing target is left as it was.
    std::string strTemp = strTarget + ".tmp";
    CUniqueFd fdOut(open(strTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fdOut.Valid())
        return;
    // pread left the offset at 0, so this seek is needed to copy the rest from just past the head.
    bool bOk = WriteAll(fdOut.Get(), strHead.data(), strHead.size()) &&
               lseek(fdIn, static_cast<off_t>(strHead.size()), SEEK_SET) >= 0 && CopyContents(fdIn, fdOut.Get()) &&
               fsync(fdOut.Get()) == 0;
    fdOut.Reset();
    if (!bOk || rename(strTemp.c_str(), strTarget.c_str()) != 0)
        unlink(strTemp.c_str());
}

} // namespace

void RestoreImageCopy(const std::string &strSource, const std::string &strTarget)
{
    bool bInPlace = strSource == strTarget;
    CUniqueFd fd(open(strSource.c_str(), (bInPlace ? O_RDWR : O_RDONLY) | O_CLOEXEC));
    struct stat st {
    };
    if (!fd.Valid() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    size_t n = std::min(static_cast<size_t>(st.st_size), kRestoredHead);
    std::string strStored;
    if (!ReadHead(fd.Get(), strStored, n))
        return;
    // The key is the low byte of the file size: a 0x1234-byte file gives 0x34.
    std::string strHead = RestoreHead(strStored, static_cast<unsigned char>(st.st_size & 0xFF));
    if (bInPlace)
        WriteAll(fd.Get(), strHead.data(), strHead.size()); // the offset is 0: nothing read moved it
    else
        WriteRestoredCopy(fd.Get(), strHead, strTarget);
}
