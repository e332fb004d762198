/*
 * Models the simulated scanner's geometry: it chains fixed rotations into camera-to-node and
 * node-to-world matrices, derives pinhole intrinsics from an image width and a horizontal field of
 * view, and writes both as plain-text calibration files. CameraToNode multiplies RotZ, Tilt and
 * CameraBase through Mat3::operator*, and that order decides which rotation acts first.
 * ExtrinsicsText tabulates CameraToNode over three tilts and evenly spaced headings, and
 * IntrinsicsText formats one IntrinsicsFor result. WriteCalibrationFiles creates the folder and
 * writes six files in turn, stopping at the first failed write.
 */
#include "camera_model.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

constexpr double PI = 3.14159265358979323846;

double Rad(double dDeg)
{
    return dDeg * PI / 180.0;
}

// Counter-clockwise turn about z, seen from above; z stays fixed because the rest of the identity
// is kept. At 90 degrees, node x (1, 0, 0) goes to (0, 1, 0).
Mat3 RotZ(double dRad)
{
    Mat3 r;
    double c = std::cos(dRad), s = std::sin(dRad);
    r.m[0][0] = c, r.m[0][1] = -s, r.m[1][0] = s, r.m[1][1] = c;
    return r;
}

// Tilts the node's x axis up towards z by the angle.
Mat3 Tilt(double dRad)
{
    // With c and s as here, x (1, 0, 0) goes to (c, 0, s), so a positive angle raises it: at 40
    // degrees it becomes about (0.766, 0, 0.643). This is a turn about y by minus the angle, the
    // Ry(-v) named in the written files.
    Mat3 r;
    double c = std::cos(dRad), s = std::sin(dRad);
    r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
    return r;
}

// Camera looking along the node's x axis: camera z -> node x, camera x -> -y, camera y -> -z.
Mat3 CameraBase()
{
    Mat3 r;
    r.m[0][0] = 0, r.m[0][1] = 0, r.m[0][2] = 1;
    r.m[1][0] = -1, r.m[1][1] = 0, r.m[1][2] = 0;
    r.m[2][0] = 0, r.m[2][1] = -1, r.m[2][2] = 0;
    return r;
}

std::string Number(double d)
{
    char sz[64];
    // Magnitudes below 1e-12 print as 0, so sin and cos residue such as cos(90 degrees), near
    // 6e-17, or a negative zero appears as a plain 0 in the files; %.9g keeps nine significant
    // digits.
    snprintf(sz, sizeof(sz), "%.9g", std::fabs(d) < 1e-12 ? 0.0 : d);
    return sz;
}

std::string IntrinsicsText(const char *pszStream, const char *pszFolders, int w, int h, double dHfov)
{
    Intrinsics k = IntrinsicsFor(w, h, dHfov);
    std::ostringstream out;
    out << "# Pinhole intrinsics of the " << pszStream << " (" << pszFolders << ").\n"
        << "# For an image of W x H pixels: fx = fy = W / (2 tan(hfov_deg / 2)), cx = (W - 1) / 2,\n"
        << "# cy = (H - 1) / 2; a camera point (X, Y, Z) (x right, y down, z forward) lands on\n"
        << "# u = fx X / Z + cx, v = fy Y / Z + cy (pixel centres at integer coordinates). No distortion.\n"
        << "# The width/height/fx/fy/cx/cy lines give the values for the reference size.\n"
        << "model pinhole\n"
        << "hfov_deg " << Number(dHfov) << "\n"
        << "width " << w << "\nheight " << h << "\n"
        << "fx " << Number(k.fx) << "\nfy " << Number(k.fy) << "\ncx " << Number(k.cx) << "\ncy " << Number(k.cy)
        << "\n";
    return out.str();
}

std::string ExtrinsicsText(int nSweeps)
{
    std::ostringstream out;
    out << "# Camera-to-node transforms of the 3 x " << nSweeps << " image positions.\n"
        << "# One line per position: h v r11 r12 r13 r21 r22 r23 r31 r32 r33 tx ty tz, with\n"
        << "# p_node = R p_camera + t (metres). Node frame: x towards h = 0, y left, z up, origin on the\n"
        << "# turning axis at camera height; camera frame: x right, y down, z forward. Colour and depth\n"
        << "# cameras share this pose. Any other (h, v) follows R = Rz(h) * Ry(-v) * B with\n"
        << "# B = [0 0 1; -1 0 0; 0 -1 0] and t = 0.\n";
    for (int v : {-40, 0, 40}) {
        for (int i = 0; i < nSweeps; ++i) {
            // Integer heading step: 6 sweeps give 0, 60, ..., 300 and 8 give 0, 45, ..., 315; a
            // count that does not divide 360 truncates each heading.
            int hDeg = i * 360 / nSweeps;
            Mat3 r = CameraToNode(hDeg, v);
            out << hDeg << " " << v;
            for (auto &row : r.m)
                for (double d : row)
                    out << " " << Number(d);
            out << " 0 0 0\n";
        }
    }
    return out.str();
}

std::string ModelText()
{
    std::ostringstream out;
    out << "# Camera model of the scanner (key value; lengths in metres, angles in degrees).\n"
        << "# Image (h, v) of a node is taken with the camera turned h degrees counter-clockwise about\n"
        << "# the node's vertical axis (seen from above) and tilted v degrees up; see extrinsics_*.txt.\n"
        << "# World point of a depth pixel (u, v) with value d:\n"
        << "#   Z = d * depth_unit_m; p_camera = ((u - cx) Z / fx, (v - cy) Z / fy, Z);\n"
        << "#   p_node = R(h, v) p_camera; p_world = Rz(yaw) p_node + (x, y, camera_height_m).\n"
        << "depth_unit_m " << Number(DEPTH_UNIT_M) << "\n"
        << "depth_kind z\n"
        << "depth_invalid 0\n"
        << "depth_intrinsics intrinsics_depth.txt\n"
        << "color_intrinsics intrinsics_color.txt\n"
        << "color2_intrinsics intrinsics_color2.txt\n"
        << "align_intrinsics intrinsics_depth.txt\n"
        << "camera_height_m " << Number(CAMERA_HEIGHT_M) << "\n"
        << "depth_to_color 1 0 0 0 1 0 0 0 1 0 0 0\n"
        << "rotation Rz(h)*Ry(-v)*B\n"
        << "B 0 0 1 -1 0 0 0 -1 0\n";
    return out.str();
}

bool WriteText(const std::filesystem::path &tPath, const std::string &strText, std::string &strError)
{
    // Truncates any earlier file. A failed open or insertion leaves the stream failed, which the
    // check below reports.
    std::ofstream out(tPath, std::ios::binary | std::ios::trunc);
    out << strText;
    if (!out) {
        strError = "cannot write " + tPath.string();
        return false;
    }
    return true;
}

} // namespace

Vec3 Mat3::operator*(const Vec3 &p) const
{
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
}

Mat3 Mat3::operator*(const Mat3 &o) const
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
}

Intrinsics IntrinsicsFor(int nWidth, int nHeight, double dHfovDeg)
{
    Intrinsics k;
    k.nWidth = nWidth;
    k.nHeight = nHeight;
    // Example: width 1280 at 70 degrees gives fx = 1280 / (2 tan 35) ≈ 914.0 and cx = 639.5, and
    // height 1024 gives cy = 511.5; the 320 x 240 depth image gives fx ≈ 228.5, cx = 159.5 and cy
    // = 119.5.
    k.fx = k.fy = nWidth / (2.0 * std::tan(Rad(dHfovDeg) / 2.0));
    k.cx = (nWidth - 1) / 2.0;
    k.cy = (nHeight - 1) / 2.0;
    return k;
}

Mat3 CameraToNode(double dHDeg, double dVDeg)
{
    // The camera point is first put in node axes as at h = 0, v = 0, then tilted, then turned. For
    // h = 90, v = 0, the optical axis (camera z) becomes node x and then node y, to the node's
    // left.
    return RotZ(Rad(dHDeg)) * Tilt(Rad(dVDeg)) * CameraBase();
}

Mat3 NodeToWorld(const NodePose &tPose)
{
    // Only the yaw turns; the pose's x, y and z are not part of the matrix, so callers add them
    // themselves.
    return RotZ(Rad(tPose.dYawDeg));
}

bool WriteCalibrationFiles(const std::string &strFolder, std::string &strError)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error code is not checked. If the folder cannot be made, the first write fails and
    // reports it.
    fs::create_directories(strFolder, ec);
    fs::path tDir(strFolder);
    // && stops at the first failed write, whose message stays in strError; the files after it are
    // not written.
    return WriteText(tDir / "camera_model.txt", ModelText(), strError) &&
           WriteText(tDir / "intrinsics_color.txt",
                     IntrinsicsText("colour camera", "color, color3", 1280, 1024, COLOR_HFOV_DEG), strError) &&
           WriteText(tDir / "intrinsics_color2.txt",
                     IntrinsicsText("second camera", "color2", 1280, 1024, CAMERA2_HFOV_DEG), strError) &&
           WriteText(tDir / "intrinsics_depth.txt",
                     IntrinsicsText("depth camera", "depth, zip, align", 320, 240, DEPTH_HFOV_DEG), strError) &&
           WriteText(tDir / "extrinsics_3X6.txt", ExtrinsicsText(6), strError) &&
           WriteText(tDir / "extrinsics_3X8.txt", ExtrinsicsText(8), strError);
}
