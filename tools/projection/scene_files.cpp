/*
 * Reads and writes the scene folder's plain-text records: the placed nodes, the view frame of the
 * last picture, and the map, info and alert files the console reads. Each writer builds its whole
 * text in memory and hands it to WriteTextAtomically, which renames a flushed temporary file over
 * the target. FitView picks the frame whose centre and scale WriteMapFile and WriteInfoFile then
 * write out.
 */
#include "scene_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

SceneNodes LoadSceneNodes(const std::string &strSceneFolder)
{
    SceneNodes mapNodes;
    // An absent file fails the first getline, so the map stays empty; a line whose first seven
    // fields do not parse is skipped, and a repeated id keeps its last record.
    std::ifstream in(strSceneFolder + "/vesk_scene.txt");
    std::string strLine;
    while (std::getline(in, strLine)) {
        std::istringstream ss(strLine);
        int nId = 0;
        PlacedNode n;
        if (ss >> nId >> n.tPose.x >> n.tPose.y >> n.tPose.dDeg >> n.nParent >> n.nType >> n.dInliers) {
            if (!(ss >> n.nFlags)) // records of earlier versions have no flags
                n.nFlags = 0;
            mapNodes[nId] = n;
        }
    }
    return mapNodes;
}

bool SaveSceneNodes(const std::string &strSceneFolder, const SceneNodes &mapNodes)
{
    std::ostringstream out;
    // Ten significant digits instead of the default six, which would write 12.345678 m as 12.3457.
    out.precision(10);
    for (const auto &[nId, n] : mapNodes)
        out << nId << " " << n.tPose.x << " " << n.tPose.y << " " << n.tPose.dDeg << " " << n.nParent << " " << n.nType
            << " " << n.dInliers << " " << n.nFlags << "\n";
    return WriteTextAtomically(strSceneFolder + "/vesk_scene.txt", out.str());
}

std::string CloudPath(const std::string &strSceneFolder, int nNodeId)
{
    char szName[64];
    // Ids pad to two digits: node 7 gives "/vesk_points_07.bin", node 123 gives
    // "/vesk_points_123.bin".
    snprintf(szName, sizeof(szName), "/vesk_points_%02d.bin", nNodeId);
    return strSceneFolder + szName;
}

ViewFrame LoadView(const std::string &strSceneFolder)
{
    ViewFrame v;
    std::ifstream in(strSceneFolder + "/vesk_view.txt");
    if (!(in >> v.dCenterX >> v.dCenterY >> v.dMmPerPixel >> v.nWidth >> v.nHeight))
        return ViewFrame{};
    return v;
}

bool SaveView(const std::string &strSceneFolder, const ViewFrame &tView)
{
    std::ostringstream out;
    out.precision(12);
    out << tView.dCenterX << " " << tView.dCenterY << " " << tView.dMmPerPixel << " " << tView.nWidth << " "
        << tView.nHeight << "\n";
    return WriteTextAtomically(strSceneFolder + "/vesk_view.txt", out.str());
}

bool WriteAlertsFile(const std::string &strPath, const SceneNodes &mapNodes)
{
    std::ostringstream out;
    for (const auto &[nId, n] : mapNodes)
        if (n.nFlags != 0)
            out << nId << " " << n.nFlags << "\n";
    return WriteTextAtomically(strPath, out.str());
}

ViewFrame FitView(const std::vector<Point2> &vPoints, int nWidth, int nHeight)
{
    ViewFrame v;
    v.nWidth = nWidth, v.nHeight = nHeight;
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Point2 &p : vPoints) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    if (vPoints.empty())
        x0 = y0 = -1, x1 = y1 = 1;
    v.dCenterX = (x0 + x1) / 2, v.dCenterY = (y0 + y1) / 2;
    // 8 % margin so that the outer walls and their node discs stay inside.
    double dSpanX = std::max(x1 - x0, 1.0) * 1000 / (nWidth * 0.92);
    double dSpanY = std::max(y1 - y0, 1.0) * 1000 / (nHeight * 0.92);
    v.dMmPerPixel = std::max(dSpanX, dSpanY);
    return v;
}

bool WriteMapFile(const std::string &strPath, const SceneNodes &mapNodes, const ViewFrame &tView)
{
    std::ostringstream out;
    char szLine[256];
    for (const auto &[nId, n] : mapNodes) {
        snprintf(szLine, sizeof(szLine), "%d %d %d %.1f %.1f %.3f %.3f\n", nId, n.nParent, n.nType,
                 (n.tPose.x - tView.dCenterX) * 1000, (n.tPose.y - tView.dCenterY) * 1000, n.tPose.dDeg, n.dInliers);
        out << szLine;
    }
    return WriteTextAtomically(strPath, out.str());
}

bool WriteInfoFile(const std::string &strPath, const ViewFrame &tView)
{
    char szLine[64];
    snprintf(szLine, sizeof(szLine), "%.6f\n", tView.dMmPerPixel);
    return WriteTextAtomically(strPath, szLine);
}

bool WriteTextAtomically(const std::string &strPath, const std::string &strText)
{
    // The temporary file sits beside the target, and the inner block closes it before the rename;
    // a failed flush returns false without touching the target.
    std::string strTemp = strPath + ".tmp";
    {
        std::ofstream out(strTemp, std::ios::binary | std::ios::trunc);
        out << strText;
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(strTemp, strPath, ec);
    return !ec;
}
