// The command-line programs the console starts, where it finds them and which
// Debian package brings each.
#pragma once

#include <string>
#include <vector>

struct ExternalProgram {
    const char *pszWindowsName; // the Windows program name the console's texts use ("psftp.exe")
    const char *pszProgram;     // what is run ("psftp"; "projection/vesk_increment" below the start directory)
    const char *pszPackage;     // Debian package, or nullptr for tools built by this project
};

const std::vector<ExternalProgram> &ExternalPrograms();
// By either name; nullptr when the program is not one of ours.
const ExternalProgram *FindExternalProgram(const std::string &strName);

// Full path of the program: PATH is searched for a bare name, a relative path
// is taken from the current (start) directory. Empty when missing.
std::string LocateProgram(const std::string &strProgram);

// "<program> is missing: install the Debian package <package>" (or the note
// that this project builds it).
std::string MissingProgramMessage(const std::string &strName);
// true when the program can be run; otherwise strMessage says what to install.
bool CheckExternalProgram(const std::string &strName, std::string &strMessage);

// psftp holds its output until it exits when it writes to a pipe, so it runs
// under "stdbuf -oL": the program and arguments to hand to CAsyncExec::Execute.
void PsftpCommand(const std::vector<std::string> &vArgs, std::string &strProgram, std::vector<std::string> &vArgv);
