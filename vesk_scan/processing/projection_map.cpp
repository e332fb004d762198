// CProject::ApplyProjectionMap: node positions and angles from the scene's
// projection map, in layout pixels.
#include "app/debug_trace.h"
#include "project/project.h"
#include "project/project_lock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The first line's number; 0 when the file is missing or holds none.
double ReadScale(const std::string &strPath)
{
    std::ifstream in(strPath);
    std::string strLine;
    if (!std::getline(in, strLine))
        return 0;
    char *pEnd = nullptr;
    double d = std::strtod(strLine.c_str(), &pEnd);
    return pEnd == strLine.c_str() || !std::isfinite(d) ? 0 : d;
}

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
    if (pEnd == strValue.c_str() || *pEnd != 0)
        return false;
    double dPixels = std::trunc((bFlip ? -d : d) / dScale);
    if (!std::isfinite(dPixels) || std::fabs(dPixels) > 1e8)
        return false;
    nOut = static_cast<int32_t>(dPixels) + nHalf;
    return true;
}

} // namespace

bool CProject::ApplyProjectionMap(int nWidth, int nHeight, int32_t nSceneId)
{
    CProjectLockGuard lock(ProjectLock());
    if (m_content.mapNodes.empty())
        return false;
    char szScene[32];
    snprintf(szScene, sizeof(szScene), "scene_%02d", nSceneId);
    const std::string strFolder = GetProjectFolder() + "/output/" + szScene + "/";
    const double dScale = ReadScale(strFolder + "out_thumb_info.txt");
    if (!(dScale > 0))
        return false;
    std::ifstream in(strFolder + "map.txt");
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (strLine.size() > 255)
            continue;
        std::vector<std::string> v = Fields(strLine);
        if (v.size() != 7)
            continue;
        auto it = m_content.mapNodes.find(std::atoi(v[0].c_str()));
        int32_t x = 0, y = 0;
        if (it == m_content.mapNodes.end() || !ToPixel(v[3], dScale, nWidth / 2, false, x) ||
            !ToPixel(v[4], dScale, nHeight / 2, true, y))
            continue;
        it->second.x = x;
        it->second.y = y;
        it->second.angle = std::strtof(v[5].c_str(), nullptr);
    }
    return true;
}
