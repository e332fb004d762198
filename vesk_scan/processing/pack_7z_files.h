// The 7z runs of packing and unpacking. 7z is started with an argument vector;
// its exit status decides success, because on a missing input it still leaves
// a small empty archive behind.
#pragma once

#include "app/file_crc32.h"

#include <map>
#include <string>
#include <vector>

// "7z a -mx=0 <archive> <inputs...> <switches...>" (stored, not compressed;
// wildcards in the inputs are expanded by 7z itself), made afresh under a side
// name and renamed over the archive only when 7z exited 0: a packing cut off
// by a kill or a power cut never leaves a partial archive under the real name,
// and files gone from the inputs do not linger in it. true when the archive
// was made; on failure the archive is removed and strError says why.
bool Run7zAdd(const std::string &strArchive, const std::vector<std::string> &vInputs,
              const std::vector<std::string> &vSwitches, std::string &strError);

// The archive's files (folders left out) by member name, with the size and
// CRC-32 7z lists from its headers. false when 7z cannot read it.
bool ListArchiveMembers(const std::string &strArchive, std::map<std::string, FileStamp> &mMembers);

// The archive can be read and holds exactly the regular files below the folder
// (as "<folder name>/<relative path>", with their sizes; "*.7z" files left out
// when bSkip7z), as "7z a <archive> <folder>" stores them.
bool ArchiveHoldsFolder(const std::string &strArchive, const std::string &strFolder, bool bSkip7z);

// Packs the files, in order, into the archive (base.7z of a project). true
// when the archive was made.
bool Pack7zFiles(const std::vector<std::string> &vFiles, const std::string &strArchive);

// Extracts every ".vesk" file (exact, case-sensitive extension) directly in
// the folder into that folder, overwriting. An empty or unreadable folder does
// nothing. Returns how many archives failed to extract.
int UnpackDeviceArchives(const std::string &strFolder);
