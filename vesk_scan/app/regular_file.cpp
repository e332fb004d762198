/*
 * Reads a whole file into a string after checking, on the open descriptor, that it is a regular
 * file no larger than the cap. Failures come back as one of four results, with an optional reason
 * line. Because fstat runs on the descriptor already opened, the checks and the read concern the
 * same file. ReadRegularFileOrWarn prints only Refused and ReadFailed, so a missing file stays
 * silent.
 */
#include "app/regular_file.h"

#include "app/unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileReadResult ReadRegularFile(const std::string &strPath, std::string &strText, std::string *pstrError,
                               size_t nMaxBytes)
{
    // fail fills the reason line only when the caller asked for one, and passes the result through
    // unchanged.
    auto fail = [&](FileReadResult eResult, const std::string &strWhy) {
        if (pstrError != nullptr)
            *pstrError = strPath + ": " + strWhy;
        return eResult;
    };
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    CUniqueFd fd(open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) {
        const int nErr = errno;
        if (nErr == ENOENT || nErr == ENOTDIR)
            return fail(FileReadResult::Missing, strerror(nErr));
        // ENXIO counts as a refusal of the file rather than an I/O error; any other open error is
        // ReadFailed.
        return fail(nErr == ENXIO ? FileReadResult::Refused : FileReadResult::ReadFailed, strerror(nErr));
    }
    struct stat st {
    };
    if (fstat(fd.Get(), &st) != 0)
        return fail(FileReadResult::ReadFailed, strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(FileReadResult::Refused, "not a regular file, refused");
    // Example: with the default cap of 64 MiB, a 67108864-byte file passes, and one byte more is
    // refused before anything is read.
    if (static_cast<unsigned long long>(st.st_size) > nMaxBytes)
        return fail(FileReadResult::Refused, "larger than " + std::to_string(nMaxBytes) + " bytes, refused");
    std::string strRead;
    strRead.reserve(static_cast<size_t>(st.st_size));
    char szBuf[65536];
    for (;;) {
        ssize_t n = read(fd.Get(), szBuf, sizeof(szBuf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(FileReadResult::ReadFailed, strerror(errno));
        if (n == 0)
            break;
        // The file may grow while it is read: the cap holds for what is read too.
        if (strRead.size() + static_cast<size_t>(n) > nMaxBytes)
            return fail(FileReadResult::Refused, "larger than " + std::to_string(nMaxBytes) + " bytes, refused");
        strRead.append(szBuf, static_cast<size_t>(n));
    }
    // strText is replaced only here, so it keeps its old content on every failure.
    strText = std::move(strRead);
    return FileReadResult::Ok;
}

bool ReadRegularFileOrWarn(const std::string &strPath, std::string &strText, size_t nMaxBytes)
{
    std::string strError;
    FileReadResult eResult = ReadRegularFile(strPath, strText, &strError, nMaxBytes);
    if (eResult == FileReadResult::Refused || eResult == FileReadResult::ReadFailed)
        fprintf(stderr, "%s\n", strError.c_str());
    return eResult == FileReadResult::Ok;
}
