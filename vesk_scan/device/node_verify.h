// Checking a node's downloaded files against the summary file the device
// writes ("kind,file name,size" per line) and against the counts the scan
// parameters give.
#pragma once

#include "project/download_queue.h"

#include <cstdint>
#include <string>
#include <vector>

class CProject;

struct DespItem {
    std::string strKind;   // data kind folder: color, color2, color3, depth, depth2, align
    std::string strSuffix; // "_color_2.jpg"
    std::string strFileName;
    int h = 0;
    int v = 0;
    int64_t nSize = 0;
    uint32_t nMask = 0; // download kind bits that fetch the file again
};

// One summary line; false unless it has exactly three ','-separated fields
// and a file name with at least three '_'-separated parts.
bool ResolveDespItem(const std::string &strLine, DespItem &tItem);

// Compares every summary entry of a known kind with the file on disk. false
// when the summary is missing or any file is missing or of another size:
// vRequests then holds a position request per bad file and a summary request
// last, vNames the bad files' names, strText the reason for a missing summary.
bool VerifyNodeContent(CProject &project, int32_t nNode, std::vector<DownloadRequest> &vRequests,
                       std::vector<std::string> &vNames, std::string &strText);

// Counts the node's images per folder against the scan parameters' counts;
// false with "missing some <folder> images\n" or "missing summary file\n".
bool CheckNodeFileCounts(CProject &project, int32_t nNode, std::string &strText);
