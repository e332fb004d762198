// Checksums the stand-in reports: MD5 for ETags (CRC-64/XZ for "x-oss-hash-crc64ecma"
// is taken with liblzma as bodies arrive).
#pragma once

#include <cstdint>
#include <memory>
#include <openssl/evp.h>
#include <string>

// Upper-case hexadecimal MD5 of the bytes.
std::string Md5Hex(const std::string &strData);
std::string HexToBytes(const std::string &strHex);
std::string BytesToHex(const unsigned char *pData, size_t nLen);
std::string Base64(const std::string &strRaw);

// MD5 over data that arrives in pieces.
class Md5Stream
{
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
