// The argument vectors of the upload's ssh and rsync runs and the texts of
// their output that end a transfer.
#pragma once

#include <map>
#include <string>
#include <vector>

// ssh that makes data/<guid>/zipdata in the upload account's home.
std::vector<std::string> RemoteFolderSshArgs(const std::string &strStartDir, const std::string &strServer,
                                             const std::string &strGuid);
// rsync of one archive into that folder.
std::vector<std::string> RsyncArgs(const std::string &strStartDir, const std::string &strServer,
                                   const std::string &strGuid, const std::string &strArchive);
// Marker text → result code; "100%" only marks progress.
std::map<std::string, int> RsyncMarkers();
// The command as text, for traces.
std::string CommandLineText(const std::string &strProgram, const std::vector<std::string> &vArgs);
