// The key pair the object storage stand-in accepts in the tests. The program
// reads its pair from the registry file; tests write these lines into theirs.
#pragma once

#include <string>

inline constexpr const char *kOssTestKeyId = "AKXQ7mW2pR9dT4vL";
inline constexpr const char *kOssTestKeySecret = "Zp4Kq8WmT2xVb7NcR5sLh9GdJ3fYe6";
// As vesk-ossd's --key takes it.
inline std::string OssTestKeyArg()
{
    return std::string(kOssTestKeyId) + ":" + kOssTestKeySecret;
}
// The registry file's lines for the pair.
inline std::string OssTestKeyRegistryLines()
{
    return std::string("oss_access_key_id=") + kOssTestKeyId + "\noss_access_key_secret=" + kOssTestKeySecret + "\n";
}
