/*
 * Draws a scene's top view with OpenCV: floor points become a filled and closed mask, wall points
 * are drawn over it, and node positions go last as fixed 4-pixel dots. WritePng saves through a
 * temporary file and a rename.
 */
#include "top_view.h"

#include <cmath>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace
{

// OpenCV scalars, in blue, green, red order.
const cv::Scalar BACKGROUND(236, 236, 236);
const cv::Scalar FLOOR(222, 240, 250);
const cv::Scalar WALL(64, 56, 48);
const cv::Scalar NODE(40, 40, 200);

} // namespace

cv::Point ToPixel(const ViewFrame &v, const Point2 &p)
{
    double dx = (p.x - v.dCenterX) * 1000 / v.dMmPerPixel, dy = (p.y - v.dCenterY) * 1000 / v.dMmPerPixel;
    // The y offset is negated because image rows grow downwards: at 10 mm per pixel in a
    // 600-pixel-high image, a point 1 m above the centre lands on row 200.
    return {static_cast<int>(std::lround(dx + v.nWidth / 2.0)), static_cast<int>(std::lround(-dy + v.nHeight / 2.0))};
}

cv::Mat RenderTopView(const ViewFrame &tView, const std::vector<Point2> &vWall, const std::vector<Point2> &vFloor,
                      const SceneNodes &mapNodes)
{
    cv::Mat tImage(tView.nHeight, tView.nWidth, CV_8UC3, BACKGROUND);
    // Floor: seen cells, closed so that the sparse far floor reads as one area.
    cv::Mat tFloorMask = cv::Mat::zeros(tImage.size(), CV_8U);
    // A 60 mm radius in pixels, at least 1: 10 mm per pixel gives 6, 100 mm per pixel gives 1.
    int nFloorDot = std::max(1, static_cast<int>(60 / tView.dMmPerPixel));
    for (const Point2 &p : vFloor)
        cv::circle(tFloorMask, ToPixel(tView, p), nFloorDot, cv::Scalar(255), cv::FILLED);
    cv::morphologyEx(tFloorMask, tFloorMask, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
    tImage.setTo(FLOOR, tFloorMask);
    int nWallDot = std::max(1, static_cast<int>(std::lround(25 / tView.dMmPerPixel)));
    for (const Point2 &p : vWall)
        cv::circle(tImage, ToPixel(tView, p), nWallDot, WALL, cv::FILLED, cv::LINE_AA);
    for (const auto &[nId, n] : mapNodes)
        cv::circle(tImage, ToPixel(tView, {n.tPose.x, n.tPose.y}), 4, NODE, cv::FILLED, cv::LINE_AA);
    return tImage;
}

bool WritePng(const std::string &strPath, const cv::Mat &tImage)
{
    // The temporary name keeps the ".png" ending, since imwrite chooses the format from it.
    std::string strTemp = strPath + ".tmp.png";
    if (!cv::imwrite(strTemp, tImage))
        return false;
    std::error_code ec;
    std::filesystem::rename(strTemp, strPath, ec);
    return !ec;
}
