/*
 * Writes a whole buffer to a descriptor, retrying after EINTR and resuming after short writes.
 */
#include "app/unique_fd.h"

#include <cerrno>

bool WriteAll(int fd, const void *pData, size_t nSize)
{
    const char *p = static_cast<const char *>(pData);
    while (nSize > 0) {
        ssize_t n = write(fd, p, nSize);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure, so a descriptor that takes nothing cannot loop for
        // ever.
        if (n <= 0)
            return false;
        p += n;
        nSize -= static_cast<size_t>(n);
    }
    return true;
}
