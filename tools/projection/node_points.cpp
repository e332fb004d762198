/*
 * Back-projects a node's depth images into 2D point sets in the node frame and stores them as
 * binary files. BackProjectNode finds the images named by h and v and median-filters each one. It
 * turns every second pixel into a 3D point through the pinhole model and CameraToNode, then sorts
 * the points by height above the floor into wall, high-wall and floor lists. Each list is then
 * thinned to cell means. SaveCloud and LoadCloud use the same layout: the three lists in order,
 * each as a count followed by raw Point2 values.
 */
#include "node_points.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <unordered_map>

namespace fs = std::filesystem;

namespace
{

// Standing height: above skirting and furniture tops, below door lintels.
constexpr double WALL_LOW_M = 0.3, WALL_HIGH_M = 2.0;
// Above tables and cupboards: a wall here blocks the view at any height a person looks.
constexpr double SOLID_LOW_M = 1.3;
// Returns a square needs: a wall gives many (a column of pixels), a stray return one.
constexpr int MIN_RETURNS = 3;
// Floor points must lie within 5 cm of the floor height.
constexpr double FLOOR_BAND_M = 0.05;
constexpr double MAX_RANGE_M = 15.0;
// Only every second row and column is used.
constexpr int PIXEL_STEP = 2;

struct DepthImage {
    std::string strPath;
    int h = 0, v = 0;
};

std::vector<DepthImage> FindDepthImages(const std::string &strFolder, const char *pszSuffix)
{
    std::vector<DepthImage> vImages;
    // For example, "h-30_v15" plus the suffix gives h = -30 and v = 15. The suffix goes into the
    // regex as is, so callers escape its dot.
    const std::regex rx(std::string("^h(-?[0-9]+)_v(-?[0-9]+)") + pszSuffix + "$");
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(strFolder, ec)) {
        std::smatch m;
        std::string strName = entry.path().filename().string();
        if (entry.is_regular_file() && std::regex_match(strName, m, rx))
            vImages.push_back({entry.path().string(), std::stoi(m[1]), std::stoi(m[2])});
    }
    // Sorting by v, then h, makes the order independent of the directory listing.
    std::sort(vImages.begin(), vImages.end(),
              [](const DepthImage &a, const DepthImage &b) { return std::tie(a.v, a.h) < std::tie(b.v, b.h); });
    return vImages;
}

void AddImagePoints(const cv::Mat &tDepth, const Rot3 &r, const PinholeModel &k, const CCalibration &calib,
                    NodeCloud &tCloud)
{
    // Node z is measured from the camera, so the floor lies one camera height below it.
    const double dFloor = -calib.CameraHeight();
    for (int row = 0; row < tDepth.rows; row += PIXEL_STEP) {
        const uint16_t *pRow = tDepth.ptr<uint16_t>(row);
        for (int col = 0; col < tDepth.cols; col += PIXEL_STEP) {
            // A pixel holding the invalid value is skipped; with the default of 0, that is a zero
            // reading.
            if (pRow[col] == calib.DepthInvalid())
                continue;
            double z = pRow[col] * calib.DepthUnit();
            // The pixel's offset from the principal point, times z / f, gives the camera-frame
            // ray, which is then rotated into the node frame.
            Vec3d p = r * Vec3d{(col - k.cx) * z / k.fx, (row - k.cy) * z / k.fy, z};
            // The range limit applies to horizontal distance only.
            if (p.x * p.x + p.y * p.y > MAX_RANGE_M * MAX_RANGE_M)
                continue;
            double dAbove = p.z - dFloor;
            // With a camera height of 1.5 m: z = -0.5 is 1.0 m up, so a wall point only; z = 0 is
            // 1.5 m up, so wall and high; z = -1.48 is floor.
            if (dAbove > WALL_LOW_M && dAbove < WALL_HIGH_M) {
                tCloud.vWall.push_back({p.x, p.y});
                if (dAbove > SOLID_LOW_M)
                    tCloud.vHigh.push_back({p.x, p.y});
            } else if (std::fabs(dAbove) < FLOOR_BAND_M)
                tCloud.vFloor.push_back({p.x, p.y});
        }
    }
}

} // namespace

std::vector<Point2> ThinPoints(const std::vector<Point2> &vPoints, double dCellM, int nMinPoints)
{
    struct Cell {
        double x = 0, y = 0;
        int n = 0;
    };
    std::unordered_map<int64_t, Cell> mapCells;
    std::vector<int64_t> vOrder;
    for (const Point2 &p : vPoints) {
        int64_t key = (static_cast<int64_t>(std::floor(p.x / dCellM)) << 32) ^
                      static_cast<uint32_t>(static_cast<int32_t>(std::floor(p.y / dCellM)));
        Cell &c = mapCells[key];
        // vOrder keeps the first-seen order, so the output follows the input rather than the hash
        // map's order.
        if (c.n == 0)
            vOrder.push_back(key);
        c.x += p.x, c.y += p.y, ++c.n;
    }
    std::vector<Point2> vOut;
    vOut.reserve(vOrder.size());
    for (int64_t key : vOrder) {
        const Cell &c = mapCells[key];
        if (c.n >= nMinPoints)
            vOut.push_back({c.x / c.n, c.y / c.n});
    }
    return vOut;
}

bool BackProjectNode(const std::string &strProjectFolder, int nNodeId, const CCalibration &calib, double dCellM,
                     NodeCloud &tCloud, std::string &strError)
{
    char szNode[32];
    // Node 3 gives location_03.
    snprintf(szNode, sizeof(szNode), "location_%02d", nNodeId);
    std::vector<DepthImage> vImages = FindDepthImages(strProjectFolder + "/input/depth/" + szNode, "_depth_0\\.png");
    if (vImages.empty())
        vImages = FindDepthImages(strProjectFolder + "/input/depth2/" + szNode, "_depth\\.png");
    tCloud = NodeCloud{};
    for (const DepthImage &img : vImages) {
        cv::Mat tDepth = cv::imread(img.strPath, cv::IMREAD_ANYDEPTH);
        // Unreadable images and those that are not 16-bit are skipped without error.
        if (tDepth.empty() || tDepth.type() != CV_16U)
            continue;
        // Stray returns and holes are single pixels; a median takes them out
        // and calms the noise, and keeps the edges of walls and door frames.
        cv::medianBlur(tDepth, tDepth, 5);
        AddImagePoints(tDepth, calib.CameraToNode(img.h, img.v), calib.DepthModel(tDepth.cols, tDepth.rows), calib,
                       tCloud);
        ++tCloud.nImages;
    }
    if (tCloud.nImages == 0) {
        strError = std::string("no depth image of ") + szNode;
        return false;
    }
    tCloud.vWall = ThinPoints(tCloud.vWall, dCellM, MIN_RETURNS);
    // Far floor gives one return per square; the thin floor band takes few strays.
    tCloud.vFloor = ThinPoints(tCloud.vFloor, dCellM * 2);
    // High walls use 2.5 cells and still need MIN_RETURNS.
    tCloud.vHigh = ThinPoints(tCloud.vHigh, dCellM * 2.5, MIN_RETURNS);
    return true;
}

bool SaveCloud(const std::string &strPath, const NodeCloud &tCloud)
{
    // The cloud is written to a .tmp file and renamed over the target only after closing.
    std::ofstream out(strPath + ".tmp", std::ios::binary | std::ios::trunc);
    for (const std::vector<Point2> *pv : {&tCloud.vWall, &tCloud.vFloor, &tCloud.vHigh}) {
        uint64_t n = pv->size();
        out.write(reinterpret_cast<const char *>(&n), sizeof(n));
        out.write(reinterpret_cast<const char *>(pv->data()), static_cast<std::streamsize>(n * sizeof(Point2)));
    }
    out.close();
    std::error_code ec;
    fs::rename(strPath + ".tmp", strPath, ec);
    // Success needs both a good stream after closing and a successful rename.
    return out.good() && !ec;
}

bool LoadCloud(const std::string &strPath, NodeCloud &tCloud)
{
    std::ifstream in(strPath, std::ios::binary);
    // vHigh is cleared first because an older file returns before filling it.
    tCloud.vHigh.clear();
    for (std::vector<Point2> *pv : {&tCloud.vWall, &tCloud.vFloor, &tCloud.vHigh}) {
        uint64_t n = 0;
        // Clouds kept by earlier versions end after the floor.
        if (pv == &tCloud.vHigh && in.peek() == std::char_traits<char>::eof())
            return true;
        // A count above 2^26 (67,108,864) points is treated as a corrupt file.
        if (!in.read(reinterpret_cast<char *>(&n), sizeof(n)) || n > (1u << 26))
            return false;
        pv->resize(n);
        // The raw read assumes the writer's Point2 layout.
        if (!in.read(reinterpret_cast<char *>(pv->data()), static_cast<std::streamsize>(n * sizeof(Point2))))
            return false;
    }
    return true;
}
