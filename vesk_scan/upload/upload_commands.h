// The argument vectors of the upload's ssh and rsync runs and the texts of
// their output that end a transfer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One upload shares one ssh connection: the folder-making ssh leaves it
// open behind this control socket (of this process only) and every rsync's
// ssh goes through it, or connects by itself when it is gone.
std::string SharedConnectionPath();

// ssh that makes data/<guid>/zipdata in the upload account's home.
std::vector<std::string> RemoteFolderSshArgs(const std::string &strStartDir, const std::string &strServer,
                                             const std::string &strGuid);
// rsync of one archive into that folder; bChecksum compares content rather
// than size and time (an archive sent before); nBwLimit in KB/s, 0: none.
std::vector<std::string> RsyncArgs(const std::string &strStartDir, const std::string &strServer,
                                   const std::string &strGuid, const std::string &strArchive, bool bChecksum = false,
                                   int nBwLimit = 0);
// ssh that prints "<md5>  <path>" of an archive on the upload server.
std::vector<std::string> RemoteMd5SshArgs(const std::string &strStartDir, const std::string &strServer,
                                          const std::string &strGuid, const std::string &strName);
// ssh that closes the shared connection at the end of the upload.
std::vector<std::string> CloseConnectionArgs(const std::string &strServer);
// One of rsync's progress lines, "  1,234,567  45%  2.40MB/s  0:00:03 ...":
// the bytes of the file sent so far.
bool ParseRsyncProgress(const std::string &strLine, int64_t &nBytes);
// Marker text → result code; "100%" only marks progress.
std::map<std::string, int> RsyncMarkers();
