// Request bodies streamed to disk, object bodies streamed from disk, and the
// dropped-connection fault.
#pragma once

#include "ossd_checksum.h"

#include <cstdint>
#include <httplib.h>
#include <string>

// A body received into a temporary file, with its MD5 and CRC-64 taken as it
// arrives, so the stored data is never read back for them. The file is removed
// unless Release() hands it on.
class IncomingBody
{
public:
    explicit IncomingBody(std::string strTempPath);
    ~IncomingBody();
    IncomingBody(const IncomingBody &) = delete;
    IncomingBody &operator=(const IncomingBody &) = delete;

    // pDropFor: drop that request's connection halfway through the body.
    bool Receive(const httplib::ContentReader &reader, const httplib::Request *pDropFor);
    int64_t Size() const { return m_nSize; }
    std::string Md5Hex() const { return m_strMd5Hex; }
    std::string Md5Base64() const { return m_strMd5Base64; }
    uint64_t Crc64() const { return m_nCrc64; }
    std::string Release();

private:
    std::string m_strPath;
    int m_nFd = -1;
    int64_t m_nSize = 0;
    uint64_t m_nCrc64 = 0;
    std::string m_strMd5Hex;
    std::string m_strMd5Base64;
    bool m_bReleased = false;
};

// Reads and discards a body that will not be used, so the connection stays usable.
void DrainBody(const httplib::ContentReader &reader);
// Reads a body of at most nMax bytes into memory; a longer one is not read on
// (false, and the connection is not reused).
bool ReadSmallBody(const httplib::ContentReader &reader, std::string &strBody, size_t nMax);
// Writes [nOffset, nOffset + nLength) of the open file to the sink.
bool SendFileRange(int nFd, size_t nOffset, size_t nLength, httplib::DataSink &sink);
// Shuts down the socket of that request's connection.
bool DropConnection(const httplib::Request &req);
