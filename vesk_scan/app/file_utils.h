// Folder and file helpers shared by every part of the program.
// Paths use '/' as separator.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// One file or folder of a listing.
struct FolderEntry {
    bool bIsFolder = false;
    std::string strPath;  // full path
    std::string strName;  // name with extension
    std::string strTitle; // name without extension
    std::string strExt;   // from the last '.', dot included; empty when none
};

// A listed folder: its files in the order the file system returns them and its
// sub-folders, listed as deep as asked.
struct FolderNode : FolderEntry {
    std::vector<FolderEntry> vFiles;
    std::vector<FolderNode> vFolders;
};

enum class EntryField { Path, Name, Title };

// Every run of '/' and '\\' becomes one '/', in place.
void NormalizeSlashes(std::string &strPath);
// Creates every missing folder up to the last '/'; the rest is a file name.
// Logs "Create %s failed" and stops at the first folder it cannot create.
// true when the folder exists afterwards.
bool MakeFoldersForPath(const std::string &strPath);
// Creates the folder and its missing parents; true when it exists afterwards.
bool MakeFolder(const std::string &strFolder);
// Text before the last '/'; the path itself when no '/' follows its first character.
std::string ParentFolder(const std::string &strPath);
// Name, title and extension of the last path element (bIsFolder and strPath as given).
FolderEntry SplitFileName(const std::string &strPath);

// nullptr when the folder cannot be read. Depth 1 lists the folder's files;
// depth 2 also its sub-folders one level down, and so on.
std::unique_ptr<FolderNode> ListFolder(const std::string &strFolder, int nDepth);
// The chosen field of every file whose extension equals strExt, ignoring letter
// case; bWholeTree also walks the listed sub-folders.
std::vector<std::string> CollectByExtension(const FolderNode &tListing, const std::string &strExt, EntryField eField,
                                            bool bWholeTree);

// 0 when the file does not exist (or is no regular file).
uint64_t FileSize(const std::string &strPath);
// Free bytes for this user on the file system that holds the folder (or its
// nearest existing parent); false when it cannot be read.
bool FreeSpace(std::string strFolder, uint64_t &nFree);
// true for an existing regular file (links followed).
bool IsRegularFile(const std::string &strPath);

// Deletes the entries of the folder matching strPattern (shell wildcards),
// sub-folders too when bRecurse, then the folder itself when it is empty.
// Symbolic links are removed, never followed.
void DeleteTree(const std::string &strFolder, bool bRecurse, bool bSecure, const std::string &strPattern = "*");
// Deletes a file; bSecure first overwrites it three times with the filler block.
void SecureDeleteFile(const std::string &strPath, bool bSecure);

enum class CopyResult { Ok, NoFile, NoDisk, Failed };
// "no file", "no disk", "copy failed" or "" for Ok: the texts for the caller's report.
const char *CopyResultText(CopyResult eResult);
// Copies when the target's disk has room; the target gets the source's times.
// A failed copy leaves no partial target behind.
CopyResult CopyFileChecked(const std::string &strSource, const std::string &strTarget);

struct FolderTimes {
    time_t tCreation = 0;    // birth time when the file system keeps one, else the change time
    time_t tNewestWrite = 0; // newest modification of the folder and its files, two levels deep
};
// false only when the folder's own status cannot be read.
bool NewestTime(const std::string &strFolder, FolderTimes &tTimes);

// Makes a viewable copy of a colour image whose head the device stores permuted
// (in place when target equals source). A missing source creates nothing.
void RestoreImageCopy(const std::string &strSource, const std::string &strTarget);
