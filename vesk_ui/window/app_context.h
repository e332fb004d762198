// The process's GUI application object, made once by the program's entry
// and by the test main. Plain header: the start-up code includes it.
#pragma once

#include "window/win_types.h"

#include <memory>

class CVeskAppContext
{
public:
    CVeskAppContext(int &argc, char **argv);
    ~CVeskAppContext();
    CVeskAppContext(const CVeskAppContext &) = delete;
    CVeskAppContext &operator=(const CVeskAppContext &) = delete;

    BOOL IsValid() const;
    // Handles queued window messages for up to nMilliseconds (tests and
    // start-up use it before a modal run exists).
    static void ProcessMessages(int nMilliseconds = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
