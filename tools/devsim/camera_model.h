// The simulated scanner's cameras: where each image position looks and how a
// pixel maps to a ray. The calibration files written from here are the ones the
// console copies into every project, so projection tools use the same numbers.
//
// Frames (all right-handed, metres):
//  - world: x east, y north, z up; floor at z = 0.
//  - node: origin on the scanner's vertical axis at camera height; x is the
//    direction of h = 0, y to its left, z up. A node pose places it in the world.
//  - camera: x right, y down, z along the optical axis (the OpenCV convention).
// Position (h, v): the camera turns h degrees counter-clockwise about the node's
// z axis (seen from above) and tilts v degrees up.
#pragma once

#include <string>

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

struct Mat3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 operator*(const Vec3 &p) const;
    Mat3 operator*(const Mat3 &o) const;
};

// Pinhole intrinsics of one image size: u = fx * X / Z + cx, v = fy * Y / Z + cy,
// pixel centres at integer coordinates.
struct Intrinsics {
    int nWidth = 0, nHeight = 0;
    double fx = 0, fy = 0, cx = 0, cy = 0;
};

// Horizontal fields of view; the vertical one follows from the image's aspect.
constexpr double COLOR_HFOV_DEG = 70.0;   // "color", "color3", "align"
constexpr double CAMERA2_HFOV_DEG = 90.0; // the second camera ("color2")
constexpr double DEPTH_HFOV_DEG = 70.0;   // "depth", dynamic depth frames
constexpr double CAMERA_HEIGHT_M = 1.5;   // tripod height of the node origin
constexpr double DEPTH_UNIT_M = 0.001;    // one depth count is one millimetre

// fx = fy = W / (2 tan(hfov / 2)), cx = (W - 1) / 2, cy = (H - 1) / 2.
Intrinsics IntrinsicsFor(int nWidth, int nHeight, double dHfovDeg);

// Rotation from the camera frame to the node frame for position (h, v).
Mat3 CameraToNode(double dHDeg, double dVDeg);

// A node's place in the world.
struct NodePose {
    double x = 0, y = 0, z = CAMERA_HEIGHT_M;
    double dYawDeg = 0; // node x axis, counter-clockwise from world east
};

// Rotation from the node frame to the world frame.
Mat3 NodeToWorld(const NodePose &tPose);

// Writes intrinsics_*.txt, extrinsics_3X6.txt, extrinsics_3X8.txt and
// camera_model.txt into the folder (created when missing).
bool WriteCalibrationFiles(const std::string &strFolder, std::string &strError);
