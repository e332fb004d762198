// The start directory: the folder that holds the runtime files (ico/,
// projection/, device/, config.js) and where the console keeps its own
// small files ("id.tmp", crash dumps, downloaded "VersionDesp.js").
#pragma once

#include <string>

// The folder of the running executable; empty when /proc cannot tell.
std::string ProgramFolder();

// Picks the start directory and makes it the current directory. In a build
// tree or a writable install that is the program's folder. An installed
// program folder is read-only for an operator, so the start directory is then
// the per-user folder UserDataFolder() + "/veskoperator": it gets links to
// the installed ico/, projection/ and device/, and its own copy of config.js
// on first use, which the settings dialog may rewrite. Returns the folder, or
// an empty string (with the reason in strError) when none could be entered.
std::string EnterStartDirectory(std::string &strError);

// The per-user start directory of a read-only install, for strProgram.
// Exposed so tests can point it at a scratch folder.
std::string PrepareUserStartDirectory(const std::string &strProgram, const std::string &strUserFolder,
                                      std::string &strError);
