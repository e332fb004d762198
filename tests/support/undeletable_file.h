// A file that nobody, root included, can delete while this object lives:
// the file system's immutable flag (ext4 and most others), or, where that
// is refused and we are not root, a folder without write permission.
#pragma once

#include <string>

class UndeletableFile
{
public:
    // Writes strPath (its folder must exist) and locks it.
    explicit UndeletableFile(std::string strPath);
    ~UndeletableFile();
    UndeletableFile(const UndeletableFile &) = delete;
    UndeletableFile &operator=(const UndeletableFile &) = delete;

    // false when neither way works here (the test then has nothing to show).
    bool IsLocked() const { return m_eLock != Lock::None; }

private:
    enum class Lock { None, Immutable, ReadOnlyFolder };
    std::string m_strPath;
    Lock m_eLock = Lock::None;
};
