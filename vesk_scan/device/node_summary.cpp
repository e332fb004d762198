/*
 * Turns the device's node summary text into items. Each line is split into kind, file name and
 * size. The file name is split into angle and suffix parts, and the kind gives a download mask.
 * ParseNodeSummary feeds each cleaned line to ResolveDespItem and keeps the ones it accepts.
 * SummaryItemInputPath then maps an item to its place under the input folder through the project's
 * expected-file table.
 */
#include "device/node_summary.h"

#include "app/debug_trace.h"
#include "app/split_text.h"
#include "project/project_paths.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace
{

uint32_t MaskOfKind(const std::string &strKind, bool bBracket)
{
    // Only "color" depends on the file name: a four-part name gets a different mask from a
    // three-part one. An unlisted kind gives 0.
    if (strKind == "color")
        return bBracket ? 0xC0 : 0x1;
    static const struct {
        const char *pszKind;
        uint32_t nMask;
    } s_kinds[] = {{"color2", 0x4}, {"color3", 0x20}, {"depth", 0x2}, {"depth2", 0x8}, {"align", 0x10}};
    for (const auto &k : s_kinds) {
        if (strKind == k.pszKind)
            return k.nMask;
    }
    return 0;
}

// Summary lines may come from the Windows console or device with CR LF.
void StripLineEnd(std::string &strLine)
{
    while (!strLine.empty() && (strLine.back() == '\r' || strLine.back() == '\n'))
        strLine.pop_back();
}

} // namespace

bool ResolveDespItem(const std::string &strLine, DespItem &tItem)
{
    std::vector<std::string> vFields = SplitText(strLine, ',');
    if (vFields.size() != 3)
        return false;
    tItem.strKind = vFields[0];
    tItem.strFileName = vFields[1];
    // A size with no leading digits reads as 0.
    tItem.nSize = strtoll(vFields[2].c_str(), nullptr, 10);
    tItem.nMask = 0;
    std::vector<std::string> vParts = SplitText(tItem.strFileName, '_');
    if (vParts.size() < 3) {
        DebugTrace("Error filename <%s>\n", tItem.strFileName.c_str());
        return false;
    }
    // Angles beyond a download request's 16 bits name no real position.
    long long h = strtoll(vParts[0].c_str() + (vParts[0].empty() ? 0 : 1), nullptr, 10);
    // The first character of each angle part is skipped, so "h12" gives 12 and "v-30" gives -30; a
    // part with no digits after that character reads as 0.
    long long v = strtoll(vParts[1].c_str() + (vParts[1].empty() ? 0 : 1), nullptr, 10);
    if (h < INT16_MIN || h > INT16_MAX || v < INT16_MIN || v > INT16_MAX) {
        DebugTrace("Error filename <%s>\n", tItem.strFileName.c_str());
        return false;
    }
    tItem.h = static_cast<int>(h);
    tItem.v = static_cast<int>(v);
    tItem.strSuffix = "_" + vParts[2];
    // Example: "h12_v-30_color_2.jpg" gives the suffix "_color_2.jpg"; parts past the fourth are
    // left out.
    if (vParts.size() == 4)
        tItem.strSuffix += "_" + vParts[3];
    tItem.nMask = MaskOfKind(tItem.strKind, vParts.size() == 4);
    return true;
}

std::vector<DespItem> ParseNodeSummary(const std::string &strText)
{
    std::vector<DespItem> vItems;
    std::istringstream in(strText);
    std::string strLine;
    while (std::getline(in, strLine)) {
        StripLineEnd(strLine);
        if (strLine.size() > 511)
            strLine.resize(511);
        DespItem t;
        if (ResolveDespItem(strLine, t))
            vItems.push_back(std::move(t));
    }
    return vItems;
}

std::string SummaryItemInputPath(const DespItem &tItem,
                                 const std::map<std::string, std::pair<std::string, std::string>> &mapExpected,
                                 int32_t nNode)
{
    auto it = mapExpected.find(tItem.strKind + tItem.strSuffix);
    if (it == mapExpected.end())
        return "";
    char szName[64];
    snprintf(szName, sizeof(szName), "/h%d_v%d", tItem.h, tItem.v);
    return it->second.first + "/" + NodeFolderName(nNode) + szName + tItem.strSuffix;
}
