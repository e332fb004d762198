// The scanner's calibration as the console copies it into every project
// ("input/device/"): depth intrinsics, camera height, depth unit and the
// camera-to-node rotation of each image position.
#pragma once

#include <map>
#include <string>
#include <utility>

struct Vec3d {
    double x = 0, y = 0, z = 0;
};

struct Rot3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3d operator*(const Vec3d &p) const;
    Rot3 operator*(const Rot3 &o) const;
};

struct PinholeModel {
    double fx = 0, fy = 0, cx = 0, cy = 0;
};

class CCalibration
{
public:
    // false (strError says why) when camera_model.txt or the depth
    // intrinsics cannot be read.
    bool Load(const std::string &strDeviceFolder, std::string &strError);

    // The depth camera for an image of this size (the field of view is kept).
    PinholeModel DepthModel(int nWidth, int nHeight) const;
    // Camera frame (x right, y down, z forward) to node frame (x towards
    // h = 0, y left, z up) for position (h, v): a listed extrinsics line when
    // there is one, else Rz(h) Ry(-v) B.
    Rot3 CameraToNode(int h, int v) const;
    double CameraHeight() const { return m_dCameraHeight; }
    double DepthUnit() const { return m_dDepthUnit; }
    int DepthInvalid() const { return m_nDepthInvalid; }

private:
    bool ReadModel(const std::string &strPath, std::string &strError);
    bool ReadIntrinsics(const std::string &strPath, std::string &strError);
    void ReadExtrinsics(const std::string &strPath);

    double m_dCameraHeight = 1.5;
    double m_dDepthUnit = 0.001;
    int m_nDepthInvalid = 0;
    double m_dHfovDeg = 0;
    Rot3 m_tBase;
    std::map<std::pair<int, int>, Rot3> m_mapListed;
};
