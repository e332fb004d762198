// Keeps a veskctl command's standard output for its result alone.
#pragma once

#include <cstdio>
#include <unistd.h>

// While alive, what the console writes to standard output (its save and
// configuration traces) goes to standard error.
class CStdoutToStderr
{
public:
    CStdoutToStderr()
    {
        fflush(stdout);
        m_fdStdout = dup(STDOUT_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ~CStdoutToStderr()
    {
        fflush(stdout);
        if (m_fdStdout >= 0) {
            dup2(m_fdStdout, STDOUT_FILENO);
            close(m_fdStdout);
        }
    }
    CStdoutToStderr(const CStdoutToStderr &) = delete;
    CStdoutToStderr &operator=(const CStdoutToStderr &) = delete;

private:
    int m_fdStdout = -1;
};
