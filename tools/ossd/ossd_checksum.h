// Checksums the stand-in reports: MD5 for ETags, CRC-64/XZ for "x-oss-hash-crc64ecma".
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>

// Upper-case hexadecimal MD5 of the bytes.
std::string Md5Hex(const std::string &strData);
std::string HexToBytes(const std::string &strHex);
std::string BytesToHex(const unsigned char *pData, size_t nLen);
std::string Base64(const std::string &strRaw);

// CRC-64 and size of a whole file; false when it cannot be read.
bool Crc64OfFile(const std::string &strPath, uint64_t &nCrc, int64_t &nSize);

// MD5 over data that arrives in pieces.
class Md5Stream {
public:
    Md5Stream();
    void Update(const char *pData, size_t nLen);
    std::string FinalRaw(); // the 16 digest bytes
    std::string FinalHex(); // upper case

private:
    struct CtxFree {
        void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
    };
    std::unique_ptr<EVP_MD_CTX, CtxFree> m_pCtx;
};
