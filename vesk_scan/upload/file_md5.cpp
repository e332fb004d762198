/*
 * Computes a file's MD5 with OpenSSL's EVP interface over 256 KiB reads. FileMd5 then returns the
 * raw digest, its full lower-case hexadecimal form, or a short form taken from its middle eight
 * bytes. Unique_ptr deleters release the FILE and the digest context on every return path.
 */
#include "upload/file_md5.h"

#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <vector>

namespace
{

// Large reads: the digest does not depend on the block size, the speed does.
constexpr size_t kReadBlock = 256 * 1024;

struct FileClose {
    void operator()(FILE *pFile) const { fclose(pFile); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *pCtx) const { EVP_MD_CTX_free(pCtx); }
};

bool Md5OfFile(const std::string &strPath, unsigned char szDigest[16])
{
    std::unique_ptr<FILE, FileClose> pFile(fopen(strPath.c_str(), "rb"));
    if (!pFile) {
        fprintf(stderr, "fopen %s failed\n", strPath.c_str());
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> pCtx(EVP_MD_CTX_new());
    // A failed context creation or init returns false without a message, unlike a failed open.
    if (!pCtx || EVP_DigestInit_ex(pCtx.get(), EVP_md5(), nullptr) != 1)
        return false;
    std::vector<unsigned char> vBuf(kReadBlock);
    size_t nRead = 0;
    while ((nRead = fread(vBuf.data(), 1, vBuf.size(), pFile.get())) > 0)
        EVP_DigestUpdate(pCtx.get(), vBuf.data(), nRead);
    if (ferror(pFile.get()))
        return false;
    unsigned int nLen = 0;
    // The length check confirms that all 16 bytes of szDigest were filled.
    return EVP_DigestFinal_ex(pCtx.get(), szDigest, &nLen) == 1 && nLen == 16;
}

} // namespace

std::string HexLower(const std::string &strRaw)
{
    static const char kHex[] = "0123456789abcdef";
    std::string strHex;
    for (unsigned char c : strRaw) {
        // High nibble first, so byte 0xA5 becomes "a5".
        strHex += kHex[c >> 4];
        strHex += kHex[c & 0x0F];
    }
    return strHex;
}

std::string FileMd5(const std::string &strPath, int nLength, bool bHex)
{
    // The length is checked before hashing, so a bad request costs no file read.
    if (bHex && nLength != 32 && nLength != 16)
        return "";
    unsigned char szDigest[16];
    if (!Md5OfFile(strPath, szDigest))
        return "";
    std::string strRaw(reinterpret_cast<char *>(szDigest), sizeof(szDigest));
    if (!bHex)
        return strRaw;
    // The short form is digest bytes 4 to 11, which are characters 8 to 23 of the 32-character
    // form.
    return nLength == 32 ? HexLower(strRaw) : HexLower(strRaw.substr(4, 8));
}
