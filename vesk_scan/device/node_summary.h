// The node's summary file the device writes: one "kind,file name,size" line
// per file of the node.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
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

// Where the item's file lies under the project's input folder,
// "<folder>/location_NN/h<h>_v<v><suffix>", by the project's expected-file
// table (kind and suffix -> folder, suffix); empty for a file the project
// does not expect. Verification and the transfer record both go by it.
std::string SummaryItemInputPath(const DespItem &tItem,
                                 const std::map<std::string, std::pair<std::string, std::string>> &mapExpected,
                                 int32_t nNode);
