// Renders what one camera of the scanner sees from a node of the virtual scene.
#pragma once

#include "camera_model.h"
#include "virtual_scene.h"

#include <opencv2/core.hpp>

// Linear radiance (CV_32FC3, blue/green/red) and z-depth in metres along the
// optical axis (CV_32F, 0 where the ray meets only sky). Either output may be null.
void RenderView(const CVirtualScene &tScene, const NodePose &tPose, double dHDeg, double dVDeg, const Intrinsics &k,
                cv::Mat *pRadiance, cv::Mat *pDepth);

// An 8-bit colour picture of the radiance at an exposure factor (1 = normal),
// with a display gamma; brighter exposures clip the sky first.
cv::Mat ExposeColor(const cv::Mat &tRadiance, double dExposure);

// Depth in whole millimetres (CV_16U); 0 stays "no depth", and so does anything
// beyond the 16-bit range.
cv::Mat DepthToMillimetres(const cv::Mat &tDepthM);
