/*
 * Creates a file and locks it against deletion. It tries the file system's immutable flag first,
 * and otherwise removes write permission from the file's folder. m_eLock records which lock was
 * applied, and the destructor undoes that one.
 */
#include "undeletable_file.h"

#include "temp_dir.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool SetImmutable(const std::string &strPath, bool bOn)
{
    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int nFlags = 0;
    bool bDone = ioctl(fd, FS_IOC_GETFLAGS, &nFlags) == 0;
    if (bDone) {
        // Only the immutable bit changes; every other inode flag is written back as it was read.
        nFlags = bOn ? (nFlags | FS_IMMUTABLE_FL) : (nFlags & ~FS_IMMUTABLE_FL);
        bDone = ioctl(fd, FS_IOC_SETFLAGS, &nFlags) == 0;
    }
    close(fd);
    return bDone;
}

std::string FolderOf(const std::string &strPath)
{
    return strPath.substr(0, strPath.rfind('/'));
}

} // namespace

UndeletableFile::UndeletableFile(std::string strPath) : m_strPath(std::move(strPath))
{
    if (!WriteTextFile(m_strPath, "kept"))
        return;
    if (SetImmutable(m_strPath, true))
        m_eLock = Lock::Immutable;
    else if (geteuid() != 0 && chmod(FolderOf(m_strPath).c_str(), 0555) == 0)
        m_eLock = Lock::ReadOnlyFolder;
}

UndeletableFile::~UndeletableFile()
{
    if (m_eLock == Lock::Immutable)
        SetImmutable(m_strPath, false);
    else if (m_eLock == Lock::ReadOnlyFolder)
        chmod(FolderOf(m_strPath).c_str(), 0755);
}
