// The SFTP account's view of the file system: a virtual root ("/") held in a
// folder of the simulator's. Client paths never reach outside it.
#pragma once

#include <string>

class CVirtualRoot
{
public:
    explicit CVirtualRoot(std::string strRealRoot) : m_strRealRoot(std::move(strRealRoot)) {}

    // "/a/b" form of a client path: relative paths start at "/", "." and ".."
    // are resolved, and ".." at the root stays at the root.
    static std::string Normalize(const std::string &strPath);
    // The real path behind a client path.
    std::string RealPath(const std::string &strClientPath) const;
    // True when the client path lies in the writable firmware folder "/upgrade".
    static bool Writable(const std::string &strClientPath);

private:
    std::string m_strRealRoot;
};
