// Owns a file descriptor and closes it once.
#pragma once

#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

// Move-only owner of one descriptor: -1 means empty, and Reset closes the held descriptor before
// it takes the new one.
class CUniqueFd
{
public:
    CUniqueFd() = default;
    explicit CUniqueFd(int fd) : m_fd(fd) {}
    ~CUniqueFd() { Reset(); }
    CUniqueFd(CUniqueFd &&other) noexcept : m_fd(other.Release()) {}
    CUniqueFd &operator=(CUniqueFd &&other) noexcept
    {
        // Self-assignment keeps the descriptor open and unchanged.
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    CUniqueFd(const CUniqueFd &) = delete;
    CUniqueFd &operator=(const CUniqueFd &) = delete;

    bool Valid() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    // Hands the descriptor to the caller without closing it; the object is left empty.
    int Release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1)
    {
        // Only a held descriptor is closed, so an empty or released object closes nothing.
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Writes everything, going on after interrupted or short writes.
bool WriteAll(int fd, const void *pData, size_t nSize);
