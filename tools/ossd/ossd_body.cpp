/*
 * Streams HTTP request bodies from httplib's content reader into a temporary file, taking MD5 and
 * CRC-64 in the same pass, and streams ranges of stored files back out through a data sink.
 * IncomingBody owns its file: Receive fills it and produces the digests, and the destructor
 * deletes the file unless Release was called. DropConnection finds a request's socket by its two
 * ports and shuts it down; Receive uses it to cut a body off halfway.
 */
#include "ossd_body.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <lzma.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Returns the remote port (bPeer) or the local port, or -1 on error or for a family other than
// IPv4 or IPv6.
int SocketPort(int nFd, bool bPeer)
{
    sockaddr_storage tAddr{};
    socklen_t nLen = sizeof(tAddr);
    int nResult = bPeer ? getpeername(nFd, reinterpret_cast<sockaddr *>(&tAddr), &nLen)
                        : getsockname(nFd, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
    if (nResult != 0)
        return -1;
    if (tAddr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in *>(&tAddr)->sin_port);
    if (tAddr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&tAddr)->sin6_port);
    return -1;
}

} // namespace

IncomingBody::IncomingBody(std::string strTempPath) : m_strPath(std::move(strTempPath))
{
    // A failed open leaves m_nFd at -1, so Receive stops after the first chunk and returns false.
    m_nFd = open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

IncomingBody::~IncomingBody()
{
    if (m_nFd >= 0)
        close(m_nFd);
    if (!m_bReleased)
        unlink(m_strPath.c_str());
}

bool IncomingBody::Receive(const httplib::ContentReader &reader, const httplib::Request *pDropFor)
{
    int64_t nDropAt = -1;
    if (pDropFor != nullptr)
        nDropAt = atoll(pDropFor->get_header_value("Content-Length").c_str()) / 2;
    Md5Stream tMd5;
    bool bWriteOk = m_nFd >= 0;
    bool bRead = reader([&](const char *pData, size_t nLen) {
        // The check runs before hashing and writing, so the chunk that would reach the midpoint is
        // neither counted nor stored.
        if (nDropAt >= 0 && m_nSize + static_cast<int64_t>(nLen) >= nDropAt) {
            DropConnection(*pDropFor);
            return false;
        }
        tMd5.Update(pData, nLen);
        m_nCrc64 = lzma_crc64(reinterpret_cast<const uint8_t *>(pData), nLen, m_nCrc64);
        m_nSize += static_cast<int64_t>(nLen);
        // write may take fewer bytes than asked, so the loop writes the rest and stops at the
        // first error or zero-byte write.
        for (size_t nDone = 0; bWriteOk && nDone < nLen;) {
            ssize_t n = write(m_nFd, pData + nDone, nLen - nDone);
            bWriteOk = n > 0;
            nDone += n > 0 ? static_cast<size_t>(n) : 0;
        }
        return bWriteOk;
    });
    close(m_nFd);
    m_nFd = -1;
    std::string strRaw = tMd5.FinalRaw();
    m_strMd5Hex = BytesToHex(reinterpret_cast<const unsigned char *>(strRaw.data()), strRaw.size());
    m_strMd5Base64 = Base64(strRaw);
    // A drop always reports failure, even though digests exist for the data that arrived before
    // it.
    return bRead && bWriteOk && nDropAt < 0;
}

std::string IncomingBody::Release()
{
    // From here on the destructor leaves the file in place, and the caller is responsible for it.
    m_bReleased = true;
    return m_strPath;
}

void DrainBody(const httplib::ContentReader &reader)
{
    reader([](const char *, size_t) { return true; });
}

bool ReadSmallBody(const httplib::ContentReader &reader, std::string &strBody, size_t nMax)
{
    bool bFits = true;
    reader([&](const char *pData, size_t nLen) {
        // The first chunk that would take the total past nMax is not appended, and reading stops.
        // For example, with nMax 64 and 60 bytes held, a 10-byte chunk fails.
        bFits = strBody.size() + nLen <= nMax;
        if (bFits)
            strBody.append(pData, nLen);
        return bFits;
    });
    return bFits;
}

bool SendFileRange(int nFd, size_t nOffset, size_t nLength, httplib::DataSink &sink)
{
    std::vector<char> vBuf(256 * 1024);
    bool bOk = true;
    while (bOk && nLength > 0) {
        // pread with an explicit offset leaves the descriptor's position untouched. End of file or
        // a read error (n <= 0) ends the loop with false.
        ssize_t n = pread(nFd, vBuf.data(), std::min(vBuf.size(), nLength), static_cast<off_t>(nOffset));
        bOk = n > 0 && sink.write(vBuf.data(), static_cast<size_t>(n));
        nOffset += n > 0 ? static_cast<size_t>(n) : 0;
        nLength -= n > 0 ? static_cast<size_t>(n) : 0;
    }
    return bOk;
}

bool DropConnection(const httplib::Request &req)
{
    // The library keeps the socket to itself; find it by the connection's two ports.
    DIR *pDir = opendir("/proc/self/fd");
    if (pDir == nullptr)
        return false;
    bool bDropped = false;
    while (dirent *pEntry = readdir(pDir)) {
        int nFd = atoi(pEntry->d_name);
        struct stat tStat {
        };
        // The "." and ".." entries parse as 0 and are skipped together with the standard streams.
        if (nFd <= 2 || fstat(nFd, &tStat) != 0 || !S_ISSOCK(tStat.st_mode))
            continue;
        // Both ports must match; every socket that matches is shut down.
        if (SocketPort(nFd, true) == req.remote_port && SocketPort(nFd, false) == req.local_port) {
            linger tLinger{1, 0}; // reset, as a broken link would
            setsockopt(nFd, SOL_SOCKET, SO_LINGER, &tLinger, sizeof(tLinger));
            shutdown(nFd, SHUT_RDWR);
            bDropped = true;
        }
    }
    closedir(pDir);
    return bDropped;
}
