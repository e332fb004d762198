/*
 * Parses the text outputs of the projection step: a scale on the first line, placement lines for
 * nodes and alert flag lines for nodes. A placement line with seven whitespace fields becomes a
 * MapPlacement whose pixel coordinates are centred in the layout. A malformed line is dropped on
 * its own, and the rest of the text is still used.
 */
#include "processing/map_text.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{

std::vector<std::string> Fields(const std::string &strLine)
{
    std::vector<std::string> v;
    std::istringstream ss(strLine);
    for (std::string s; ss >> s;)
        v.push_back(s);
    return v;
}

// A coordinate that cannot become a layout position is not taken.
bool ToPixel(const std::string &strValue, double dScale, int nHalf, bool bFlip, int32_t &nOut)
{
    char *pEnd = nullptr;
    double d = std::strtod(strValue.c_str(), &pEnd);
    // The whole field must be a number, so "1.5x" or an empty field is refused.
    if (pEnd == strValue.c_str() || *pEnd != 0)
        return false;
    // Example: d = 2.5 with scale 0.01 and half width 400 gives 250 + 400 = 650. y is negated, so
    // y = 2.5 with half height 300 gives -250 + 300 = 50.
    double dPixels = std::trunc((bFlip ? -d : d) / dScale);
    // The 1e8 bound keeps both the cast and the addition of nHalf inside int32.
    if (!std::isfinite(dPixels) || std::fabs(dPixels) > 1e8)
        return false;
    nOut = static_cast<int32_t>(dPixels) + nHalf;
    return true;
}

bool ToNodeId(const std::string &strValue, int32_t &nOut)
{
    char *pEnd = nullptr;
    long long n = std::strtoll(strValue.c_str(), &pEnd, 10);
    // Trailing text is allowed, so "12abc" gives node 12.
    if (pEnd == strValue.c_str() || n < INT32_MIN || n > INT32_MAX)
        return false;
    nOut = static_cast<int32_t>(n);
    return true;
}

} // namespace

double ParseMapScale(const std::string &strText)
{
    std::istringstream in(strText);
    std::string strLine;
    if (!std::getline(in, strLine))
        return 0;
    char *pEnd = nullptr;
    double d = std::strtod(strLine.c_str(), &pEnd);
    // Failure gives 0, which ParseProjectionMap refuses because the scale must be greater than 0.
    return pEnd == strLine.c_str() || !std::isfinite(d) ? 0 : d;
}

std::vector<MapPlacement> ParseProjectionMap(const std::string &strText, double dScale, int nWidth, int nHeight)
{
    std::vector<MapPlacement> vOut;
    // !(dScale > 0) also catches NaN.
    if (!(dScale > 0) || !std::isfinite(dScale))
        return vOut;
    std::istringstream in(strText);
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (strLine.size() > 255)
            continue;
        std::vector<std::string> v = Fields(strLine);
        if (v.size() != 7)
            continue;
        MapPlacement t;
        // A non-finite angle would be written to project.js as no valid number.
        t.fAngle = std::strtof(v[5].c_str(), nullptr);
        if (!ToNodeId(v[0], t.nNode) || !ToPixel(v[3], dScale, nWidth / 2, false, t.x) ||
            !ToPixel(v[4], dScale, nHeight / 2, true, t.y) || !std::isfinite(t.fAngle))
            continue;
        char *pEnd = nullptr;
        float fShare = std::strtof(v[6].c_str(), &pEnd);
        // A share that cannot be parsed or lies outside 0..1 leaves fShare at its default, but the
        // line is still kept.
        if (*pEnd == 0 && std::isfinite(fShare) && fShare >= 0 && fShare <= 1)
            t.fShare = fShare;
        vOut.push_back(t);
    }
    return vOut;
}

std::vector<NodeAlert> ParseNodeAlerts(const std::string &strText)
{
    std::vector<NodeAlert> vOut;
    std::istringstream in(strText);
    std::string strLine;
    while (std::getline(in, strLine)) {
        std::vector<std::string> v = Fields(strLine);
        NodeAlert t;
        char *pEnd = nullptr;
        if (v.size() != 2 || !ToNodeId(v[0], t.nNode))
            continue;
        unsigned long n = std::strtoul(v[1].c_str(), &pEnd, 10);
        // Only flags from 1 to 65535 are taken. "0" and "12x" are dropped, and "-1" wraps to a
        // huge value that the bound refuses.
        if (*pEnd != 0 || n == 0 || n > 0xFFFF)
            continue;
        t.nFlags = static_cast<uint32_t>(n);
        vOut.push_back(t);
    }
    return vOut;
}
