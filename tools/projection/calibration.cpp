/*
 * Loads a scanner's calibration from a device folder and turns it into the rotation and pinhole
 * model that back-projection uses. Load reads camera_model.txt first (camera height, depth unit,
 * invalid depth value and the base matrix B). It then reads whichever extrinsics files exist into
 * a map keyed by (h, v), and reads the field of view last. A failure in the model or the
 * intrinsics stops it. CameraToNode uses a listed rotation when one exists and otherwise composes
 * Rz(h) Ry(-v) B, so it relies on B having been read.
 */
#include "calibration.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{

constexpr double PI = 3.14159265358979323846;

// "key value..." lines; '#' starts a comment line.
std::map<std::string, std::string> ReadKeyValues(const std::string &strPath, bool &bOpened)
{
    std::map<std::string, std::string> mapValues;
    std::ifstream in(strPath);
    // A missing file gives an empty map and bOpened false, and each caller decides whether that is
    // an error.
    bOpened = static_cast<bool>(in);
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (strLine.empty() || strLine[0] == '#')
            continue;
        std::istringstream ss(strLine);
        std::string strKey, strRest;
        ss >> strKey;
        // The value is the rest of the line after the key with leading blanks skipped, so a matrix
        // value keeps all nine numbers. For a repeated key, emplace keeps the first line.
        std::getline(ss >> std::ws, strRest);
        mapValues.emplace(strKey, strRest);
    }
    return mapValues;
}

double Number(const std::map<std::string, std::string> &m, const char *pszKey, double dDefault)
{
    auto it = m.find(pszKey);
    // A key that is present but not numeric gives 0 from strtod, not dDefault.
    return it == m.end() ? dDefault : std::strtod(it->second.c_str(), nullptr);
}

Rot3 RotZ(double dDeg)
{
    Rot3 r;
    double c = std::cos(dDeg * PI / 180), s = std::sin(dDeg * PI / 180);
    // Turns anticlockwise about z: at 90 degrees the x axis (1,0,0) goes to (0,1,0).
    r.m[0][0] = c, r.m[0][1] = -s, r.m[1][0] = s, r.m[1][1] = c;
    return r;
}

// Rotation about y by -v: tilts the x axis up towards z.
Rot3 RotYNeg(double dDeg)
{
    Rot3 r;
    double c = std::cos(dDeg * PI / 180), s = std::sin(dDeg * PI / 180);
    // At v = 90 the x axis (1,0,0) goes to (c,0,s) = (0,0,1), which is straight up.
    r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
    return r;
}

bool ReadMatrix(std::istringstream &ss, Rot3 &r)
{
    // Fills the matrix row by row from nine numbers and fails if fewer are read. Anything after
    // the ninth is ignored.
    for (auto &row : r.m)
        for (double &d : row)
            if (!(ss >> d))
                return false;
    return true;
}

} // namespace

Vec3d Rot3::operator*(const Vec3d &p) const
{
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
}

Rot3 Rot3::operator*(const Rot3 &o) const
{
    Rot3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
}

bool CCalibration::Load(const std::string &strDeviceFolder, std::string &strError)
{
    std::string strFolder = strDeviceFolder;
    // The trailing slash lets the file names be appended directly.
    if (!strFolder.empty() && strFolder.back() != '/')
        strFolder += '/';
    if (!ReadModel(strFolder + "camera_model.txt", strError))
        return false;
    // The project's own copy for its sweep count first; the generic files fill in.
    for (const char *pszName : {"extrinsics_motor.txt", "extrinsics_3X6.txt", "extrinsics_3X8.txt"})
        ReadExtrinsics(strFolder + pszName);
    return ReadIntrinsics(strFolder + "intrinsics_depth.txt", strError);
}

bool CCalibration::ReadModel(const std::string &strPath, std::string &strError)
{
    bool bOpened = false;
    auto m = ReadKeyValues(strPath, bOpened);
    if (!bOpened) {
        strError = "cannot read " + strPath;
        return false;
    }
    m_dCameraHeight = Number(m, "camera_height_m", 1.5);
    m_dDepthUnit = Number(m, "depth_unit_m", 0.001);
    m_nDepthInvalid = static_cast<int>(Number(m, "depth_invalid", 0));
    // The default B sends a camera vector (x,y,z) to (z,-x,-y): forward becomes node x, right
    // becomes -y and down becomes -z.
    std::istringstream ss(m.count("B") ? m["B"] : "0 0 1 -1 0 0 0 -1 0");
    if (!ReadMatrix(ss, m_tBase)) {
        strError = "bad B matrix in " + strPath;
        return false;
    }
    return true;
}

bool CCalibration::ReadIntrinsics(const std::string &strPath, std::string &strError)
{
    bool bOpened = false;
    auto m = ReadKeyValues(strPath, bOpened);
    m_dHfovDeg = Number(m, "hfov_deg", 0);
    // The field of view must lie strictly between 0 and 180, because at either bound tan(hfov/2)
    // in DepthModel is 0 or infinite. A missing key reads as 0 and fails here.
    if (!bOpened || m_dHfovDeg <= 0 || m_dHfovDeg >= 180) {
        strError = "cannot read the depth field of view from " + strPath;
        return false;
    }
    return true;
}

void CCalibration::ReadExtrinsics(const std::string &strPath)
{
    std::ifstream in(strPath);
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (strLine.empty() || strLine[0] == '#')
            continue;
        std::istringstream ss(strLine);
        int h = 0, v = 0;
        Rot3 r;
        // A line needs h, v and nine numbers; shorter lines are skipped without error.
        if (ss >> h >> v && ReadMatrix(ss, r))
            m_mapListed.emplace(std::make_pair(h, v), r);
    }
}

PinholeModel CCalibration::DepthModel(int nWidth, int nHeight) const
{
    PinholeModel k;
    // Uses f = W / (2 tan(hfov/2)): with W = 640 and hfov = 90, f = 320. fy is set equal to fx.
    k.fx = k.fy = nWidth / (2.0 * std::tan(m_dHfovDeg * PI / 360.0));
    // Puts the principal point at the pixel-grid centre: a width of 640 gives cx = 319.5.
    k.cx = (nWidth - 1) / 2.0;
    k.cy = (nHeight - 1) / 2.0;
    return k;
}

Rot3 CCalibration::CameraToNode(int h, int v) const
{
    auto it = m_mapListed.find({h, v});
    if (it != m_mapListed.end())
        return it->second;
    // Applied to a camera vector, B acts first, then the tilt by v, then the turn by h.
    return RotZ(h) * RotYNeg(v) * m_tBase;
}
