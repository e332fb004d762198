/*
 * Hex and Base64 encoding, plus a streaming MD5 over OpenSSL's EVP digest interface. Md5Hex and
 * IncomingBody feed their bytes through Md5Stream and encode its raw digest.
 */
#include "ossd_checksum.h"

#include <openssl/evp.h>
#include <vector>

std::string BytesToHex(const unsigned char *pData, size_t nLen)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    for (size_t i = 0; i < nLen; ++i) {
        // High nibble first, with upper-case digits: the byte 0x3A becomes "3A".
        strOut += kHex[pData[i] >> 4];
        strOut += kHex[pData[i] & 0x0F];
    }
    return strOut;
}

std::string HexToBytes(const std::string &strHex)
{
    std::string strOut;
    // Takes two characters per byte and ignores an odd trailing character; a pair that does not
    // start with a hex digit makes stoi throw.
    for (size_t i = 0; i + 1 < strHex.size(); i += 2)
        strOut += static_cast<char>(std::stoi(strHex.substr(i, 2), nullptr, 16));
    return strOut;
}

std::string Md5Hex(const std::string &strData)
{
    Md5Stream tMd5;
    tMd5.Update(strData.data(), strData.size());
    return tMd5.FinalHex();
}

Md5Stream::Md5Stream() : m_pCtx(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(m_pCtx.get(), EVP_md5(), nullptr);
}

void Md5Stream::Update(const char *pData, size_t nLen)
{
    EVP_DigestUpdate(m_pCtx.get(), pData, nLen);
}

std::string Md5Stream::FinalRaw()
{
    unsigned char szDigest[EVP_MAX_MD_SIZE];
    unsigned int nLen = 0;
    // Finalising ends the digest, so each Md5Stream yields one result.
    EVP_DigestFinal_ex(m_pCtx.get(), szDigest, &nLen);
    return std::string(reinterpret_cast<char *>(szDigest), nLen);
}

std::string Md5Stream::FinalHex()
{
    std::string strRaw = FinalRaw();
    return BytesToHex(reinterpret_cast<const unsigned char *>(strRaw.data()), strRaw.size());
}

std::string Base64(const std::string &strRaw)
{
    // Four characters for every three input bytes, rounded up, plus one for the terminator
    // EVP_EncodeBlock writes. For example, 16 MD5 bytes need 24 + 1.
    std::vector<unsigned char> vOut(4 * ((strRaw.size() + 2) / 3) + 1);
    int nLen = EVP_EncodeBlock(vOut.data(), reinterpret_cast<const unsigned char *>(strRaw.data()),
                               static_cast<int>(strRaw.size()));
    return std::string(reinterpret_cast<char *>(vOut.data()), static_cast<size_t>(nLen));
}
