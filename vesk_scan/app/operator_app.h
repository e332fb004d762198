// The program's start-up: one instance per user, the hidden frame, the
// panel table and the main screen run modally until the quit sequence ends
// it. Nothing but that run keeps the program alive.
#pragma once

#include "window/win_types.h"

class CVeskOperatorApp
{
public:
    CVeskOperatorApp(int &argc, char **argv);

    // Runs the whole program; FALSE as there is no message pump after it.
    BOOL InitInstance();
    // What main() returns: 0, or 1 when the program could not start.
    int GetExitCode() const { return m_nExitCode; }

private:
    void RunMainScreen();

    int &m_argc;
    char **m_argv;
    int m_nExitCode = 0;
};
