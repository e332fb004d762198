/*
 * Renders each pixel of a pinhole camera by tracing one ray through the virtual scene, filling a
 * float radiance image and a metre depth image in one pass. It then converts those for output:
 * radiance becomes a gamma-encoded 8-bit picture and depth becomes 16-bit millimetres.
 */
#include "scene_renderer.h"

#include <cmath>

void RenderView(const CVirtualScene &tScene, const NodePose &tPose, double dHDeg, double dVDeg, const Intrinsics &k,
                cv::Mat *pRadiance, cv::Mat *pDepth)
{
    // The camera-to-node rotation for the pan and tilt angles is applied first, then the node's
    // pose into the world; swapping the factors would rotate about the wrong axes.
    Mat3 r = NodeToWorld(tPose) * CameraToNode(dHDeg, dVDeg);
    Vec3 tOrigin{tPose.x, tPose.y, tPose.z};
    if (pRadiance)
        pRadiance->create(k.nHeight, k.nWidth, CV_32FC3);
    if (pDepth)
        pDepth->create(k.nHeight, k.nWidth, CV_32F);
    for (int row = 0; row < k.nHeight; ++row) {
        for (int col = 0; col < k.nWidth; ++col) {
            // With a camera-frame direction of unit z, the hit's t is its z-depth.
            Vec3 tDir = r * Vec3{(col - k.cx) / k.fx, (row - k.cy) / k.fy, 1.0};
            // Every ray starts at the node position, so all cameras share one optical centre.
            SceneHit tHit = tScene.Trace(tOrigin, tDir);
            if (pRadiance) {
                pRadiance->at<cv::Vec3f>(row, col) =
                    cv::Vec3f(static_cast<float>(tHit.tRadiance.x), static_cast<float>(tHit.tRadiance.y),
                              static_cast<float>(tHit.tRadiance.z));
            }
            if (pDepth)
                pDepth->at<float>(row, col) = tHit.bSurface ? static_cast<float>(tHit.t) : 0.0f;
        }
    }
}

cv::Mat ExposeColor(const cv::Mat &tRadiance, double dExposure)
{
    cv::Mat tOut(tRadiance.size(), CV_8UC3);
    for (int row = 0; row < tRadiance.rows; ++row) {
        for (int col = 0; col < tRadiance.cols; ++col) {
            const cv::Vec3f &c = tRadiance.at<cv::Vec3f>(row, col);
            cv::Vec3b &o = tOut.at<cv::Vec3b>(row, col);
            for (int i = 0; i < 3; ++i) {
                // Negative radiance is clamped before the 1/2.2 power. For example, 0.5 at
                // exposure 1 gives 0.5^(1/2.2) ≈ 0.730, which becomes 186 after scaling; anything
                // at or above 1 saturates to 255.
                double d = std::pow(std::max(0.0, c[i] * dExposure), 1.0 / 2.2);
                o[i] = cv::saturate_cast<uchar>(d * 255.0);
            }
        }
    }
    return tOut;
}

cv::Mat DepthToMillimetres(const cv::Mat &tDepthM)
{
    cv::Mat tOut(tDepthM.size(), CV_16U);
    for (int row = 0; row < tDepthM.rows; ++row) {
        for (int col = 0; col < tDepthM.cols; ++col) {
            double dMm = std::round(tDepthM.at<float>(row, col) / DEPTH_UNIT_M);
            // Zero or negative depth (sky) and values rounding above 65535 both become 0, so no
            // value wraps around.
            tOut.at<uint16_t>(row, col) = (dMm <= 0 || dMm > 65535) ? 0 : static_cast<uint16_t>(dMm);
        }
    }
    return tOut;
}
