// Starting programs without a shell: argument vectors, standard streams given
// as descriptors, the program looked up in the child's PATH.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// The text of a command for traces and display; arguments with blanks or
// quotes are quoted.
std::string FormatCommandLine(const std::string &strProgram, const std::vector<std::string> &vArgs);

// The program as it will be run: a name without '/' is searched in strPath
// (':'-separated); a path is taken as it is. Empty when it cannot be run.
std::string ResolveProgram(const std::string &strProgram, const std::string &strPath);

// The process environment with each addition appended to the variable's
// current value after ':' (set when the variable is unset or empty).
std::vector<std::string> EnvironmentWithAdditions(const std::map<std::string, std::string> &mapAdditions);

struct SpawnSpec {
    std::string strProgram;
    std::vector<std::string> vArgs;
    std::vector<std::string> vEnv;
    int fdStdin = -1;  // -1: /dev/null
    int fdStdout = -1; // -1: /dev/null; also standard error
    bool bNewGroup = false;
};

// The child's pid, or -1 with errno set (ENOENT for a missing program).
pid_t SpawnChild(const SpawnSpec &tSpec);

// A descriptor that becomes readable when the child ends; -1 when the kernel
// has none (callers then poll with waitid).
int OpenPidFd(pid_t pid);

// Exit status of an ended child without reaping it: the exit code, or 128 +
// signal number. false while the child runs.
bool PeekChildExit(pid_t pid, int &nExitCode);
