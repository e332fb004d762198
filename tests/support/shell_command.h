// A shell command of a test, run to its end: its standard output (add
// "2>&1" to the command for its errors too) and how it ended.
#pragma once

#include <string>

struct ShellCommandResult {
    std::string strOutput;
    int nExit = -1; // -1 when it did not exit by itself (a signal) or did not start
};

ShellCommandResult RunShellCommand(const std::string &strCommand);
