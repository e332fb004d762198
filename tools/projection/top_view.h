// The floor plan picture of a scene: walls as dark lines on a light floor,
// every node as a dot.
#pragma once

#include "scene_files.h"

#include <opencv2/core.hpp>
#include <string>
#include <vector>

// Pixel of a scene point (metres) in the view.
cv::Point ToPixel(const ViewFrame &tView, const Point2 &p);

cv::Mat RenderTopView(const ViewFrame &tView, const std::vector<Point2> &vWall, const std::vector<Point2> &vFloor,
                      const SceneNodes &mapNodes);

// PNG through a temporary file in the same folder.
bool WritePng(const std::string &strPath, const cv::Mat &tImage);
