// Checking a node's downloaded files against the summary file the device
// writes ("kind,file name,size" per line) and against the counts the scan
// parameters give.
#pragma once

#include "device/node_summary.h"
#include "project/download_queue.h"

#include <cstdint>
#include <string>
#include <vector>

class CProject;

// Compares every summary entry of a known kind with the file on disk. false
// when the summary is missing or any file is missing or of another size:
// vRequests then holds a position request per bad file and a summary request
// last, vNames the bad files' names, strText the reason for a missing summary.
bool VerifyNodeContent(CProject &project, int32_t nNode, std::vector<DownloadRequest> &vRequests,
                       std::vector<std::string> &vNames, std::string &strText);

// Counts the node's images per folder against the scan parameters' counts;
// false with "missing some <folder> images\n" or "missing summary file\n".
bool CheckNodeFileCounts(CProject &project, int32_t nNode, std::string &strText);

// Percent of the node's files fetched and verified, for the download bar when
// the node ends. With the summary: its entries of a known kind whose file has
// the listed size, the summary itself counting as one file. Without it: the
// images the scan parameters promise that lie on disk, out of those plus the
// summary, so it stays below 100.
int NodeDownloadShare(CProject &project, int32_t nNode);
