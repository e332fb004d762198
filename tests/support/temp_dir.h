// A folder under the system temp directory that lives as long as the object.
#pragma once

#include <string>

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Path() const { return m_strPath; }
    // Path of a name inside the folder.
    std::string Sub(const std::string &strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

// Writes text to a file, creating missing parent folders. Returns false on failure.
bool WriteTextFile(const std::string &strPath, const std::string &strText);
// The whole file, or an empty string when it cannot be read.
std::string ReadTextFile(const std::string &strPath);
