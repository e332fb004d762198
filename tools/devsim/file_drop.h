// Files appear in the SFTP tree whole or not at all: they are written in a
// staging folder beside the tree and renamed into place, so a client that lists
// the folder mid-write never fetches half a picture.
#pragma once

#include <string>

// Writes bytes to strPath by way of the staging folder (same file system).
bool DropFile(const std::string &strStaging, const std::string &strPath, const std::string &strBytes);

// A fresh, unique file or folder name inside the staging folder.
std::string StagingName(const std::string &strStaging, const std::string &strHint);

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string &strPath, std::string &strBytes);
