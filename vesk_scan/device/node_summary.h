// The node's summary file the device writes: one "kind,file name,size" line
// per file of the node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Every line of the summary text that ResolveDespItem takes, in order
// (line ends CR LF or LF; lines cut at 511 bytes).
std::vector<DespItem> ParseNodeSummary(const std::string &strText);
