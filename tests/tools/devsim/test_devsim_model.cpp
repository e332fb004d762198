// The simulator's picture model: calibration files, depth that back-projects
// onto the scene's surfaces through exactly those files, exposures, the
// capture plan against the console's counts, and the "-y" head permutation.
#include "app/file_utils.h"
#include "camera_model.h"
#include "capture_plan.h"
#include "devsim_options.h"
#include "head_permutation.h"
#include "node_path.h"
#include "position_capture.h"
#include "scene_renderer.h"
#include "temp_dir.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <opencv2/imgproc.hpp>
#include <set>
#include <sstream>

namespace
{

// The source tree path comes from VESK_SOURCE_DIR when that is set and non-empty, and otherwise
// from VESK_SOURCE_DIR_BUILT.
std::string SourceDir()
{
    const char *psz = getenv("VESK_SOURCE_DIR");
    return psz && *psz ? psz : VESK_SOURCE_DIR_BUILT;
}

// "key value..." lines of a calibration file; '#' starts a comment.
std::map<std::string, std::vector<double>> ReadKeyValues(const std::string &strPath)
{
    std::map<std::string, std::vector<double>> map;
    std::ifstream in(strPath);
    std::string strLine;
    while (std::getline(in, strLine)) {
        // Blank lines and lines starting with '#' are skipped. Every number after the key is
        // appended, so a key that repeats on several lines collects all of its values in order.
        if (strLine.empty() || strLine[0] == '#')
            continue;
        std::istringstream ss(strLine);
        std::string strKey;
        ss >> strKey;
        double d = 0;
        // Reading a line stops at its first token that is not a number.
        while (ss >> d)
            map[strKey].push_back(d);
    }
    return map;
}

// Camera-to-node rows of an extrinsics file, by "h v".
std::map<std::pair<int, int>, std::vector<double>> ReadExtrinsics(const std::string &strPath)
{
    std::map<std::pair<int, int>, std::vector<double>> map;
    std::ifstream in(strPath);
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (strLine.empty() || strLine[0] == '#')
            continue;
        std::istringstream ss(strLine);
        int h = 0, v = 0;
        ss >> h >> v;
        // Twelve numbers per row, used below as a 3x3 matrix in row-major order followed by a
        // translation. Numbers missing from a line stay 0, and a later line with the same "h v"
        // replaces an earlier one.
        std::vector<double> vRow(12);
        for (double &d : vRow)
            ss >> d;
        map[{h, v}] = vRow;
    }
    return map;
}

// Distance of a world point to the nearest surface of the scene.
double SurfaceDistance(const CVirtualScene &tScene, double x, double y, double z)
{
    // Starts from the distance to the floor (z = 0) or the ceiling, then lowers it to the distance
    // from any wall segment that is nearer.
    double d = std::min(std::fabs(z), std::fabs(z - CVirtualScene::CEILING_M));
    for (const CVirtualScene::Wall &w : tScene.Walls()) {
        double ex = w.bx - w.ax, ey = w.by - w.ay;
        // u projects the point onto the wall's line and is clamped to 0..1 so the nearest point
        // stays on the segment; for example, a point beyond end b gets u = 1 and is measured to b.
        double u = std::clamp(((x - w.ax) * ex + (y - w.ay) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        d = std::min(d, std::hypot(x - (w.ax + u * ex), y - (w.ay + u * ey)));
    }
    return d;
}

// The files the model writes must equal, byte for byte, those kept in the source tree, and an
// empty file in the tree fails too.
TEST(DevsimCalibration, CommittedFilesAreTheModelsFiles)
{
    TempDir tDir;
    std::string strError;
    ASSERT_TRUE(WriteCalibrationFiles(tDir.Path(), strError)) << strError;
    for (const char *pszName : {"camera_model.txt", "intrinsics_color.txt", "intrinsics_color2.txt",
                                "intrinsics_depth.txt", "extrinsics_3X6.txt", "extrinsics_3X8.txt"}) {
        std::string strCommitted = ReadTextFile(SourceDir() + "/vesk_scan/runtime/files/device/" + pszName);
        EXPECT_FALSE(strCommitted.empty()) << pszName;
        EXPECT_EQ(strCommitted, ReadTextFile(tDir.Sub(pszName)))
            << pszName << ": regenerate with vesk-devsim --write-calibration vesk_scan/runtime/files/device";
    }
}

// Every depth pixel, back-projected with nothing but the calibration files and
// the node's pose, lands on a wall, the floor or the ceiling.
TEST(DevsimCalibration, DepthBackProjectsOntoTheSceneThroughTheFiles)
{
    std::string strDevice = SourceDir() + "/vesk_scan/runtime/files/device/";
    auto mapModel = ReadKeyValues(strDevice + "camera_model.txt");
    auto mapDepth = ReadKeyValues(strDevice + "intrinsics_depth.txt");
    auto mapPoses = ReadExtrinsics(strDevice + "extrinsics_3X6.txt");
    // The 3X6 extrinsics file must hold 18 distinct "h v" poses, which is the count that the final
    // coverage check multiplies by.
    ASSERT_EQ(mapPoses.size(), 18u);
    const int W = 40, H = 30;
    // Half the field of view in radians: degrees * pi / 360.
    double dHalf = mapDepth["hfov_deg"].at(0) * M_PI / 360.0;
    // A pinhole model built from the file alone: the focal length in pixels comes from the width,
    // and the principal point is the pixel-grid centre, for example 19.5, 14.5 for 40x30.
    double f = W / (2 * std::tan(dHalf)), cx = (W - 1) / 2.0, cy = (H - 1) / 2.0;
    double dUnit = mapModel["depth_unit_m"].at(0), dHeight = mapModel["camera_height_m"].at(0);
    CVirtualScene tScene;
    NodePose tPose = DefaultNodePath().at(1); // turned 15 degrees
    double c = std::cos(tPose.dYawDeg * M_PI / 180), s = std::sin(tPose.dYawDeg * M_PI / 180);
    int nValid = 0;
    for (const auto &[hv, r] : mapPoses) {
        cv::Mat tDepthM;
        RenderView(tScene, tPose, hv.first, hv.second, IntrinsicsFor(W, H, DEPTH_HFOV_DEG), nullptr, &tDepthM);
        // Depth passes through the same millimetre conversion as the device output; 0 marks a
        // pixel with no return and is skipped.
        cv::Mat tMm = DepthToMillimetres(tDepthM);
        for (int v = 0; v < H; ++v) {
            for (int u = 0; u < W; ++u) {
                uint16_t d = tMm.at<uint16_t>(v, u);
                if (d == 0)
                    continue;
                // Back-projects pixel (u, v) at depth Z = d * depth_unit_m; X and Y grow in
                // proportion to Z.
                double Z = d * dUnit, X = (u - cx) * Z / f, Y = (v - cy) * Z / f;
                double nx = r[0] * X + r[1] * Y + r[2] * Z + r[9];
                double ny = r[3] * X + r[4] * Y + r[5] * Z + r[10];
                double nz = r[6] * X + r[7] * Y + r[8] * Z + r[11];
                // Node coordinates are rotated by the node's yaw about the vertical axis, shifted
                // by its position, and raised by camera_height_m.
                double wx = c * nx - s * ny + tPose.x, wy = s * nx + c * ny + tPose.y, wz = nz + dHeight;
                // The 5 mm tolerance absorbs the millimetre rounding of the depth.
                ASSERT_LT(SurfaceDistance(tScene, wx, wy, wz), 0.005)
                    << "h" << hv.first << " v" << hv.second << " pixel " << u << "," << v << " depth " << d;
                ++nValid;
            }
        }
    }
    // More than half of all pixels across the 18 views must have a return, so mostly empty images
    // cannot pass.
    EXPECT_GT(nValid, 18 * W * H / 2);
}

// The console's 64-bit average hash (similarity check).
uint64_t AverageHash(const cv::Mat &tColor)
{
    // Shrinks the image to 8x8 grey. The low two bits of each value are dropped (& 0xFC) before
    // both the sum and the comparison, and a bit is set where the value is at or above the integer
    // mean nSum / 64.
    cv::Mat tSmall, tGrey;
    cv::resize(tColor, tSmall, cv::Size(8, 8), 0, 0, cv::INTER_CUBIC);
    cv::cvtColor(tSmall, tGrey, cv::COLOR_BGR2GRAY);
    int nSum = 0;
    for (int i = 0; i < 64; ++i)
        nSum += tGrey.data[i] & 0xFC;
    uint64_t nBits = 0;
    for (int i = 0; i < 64; ++i)
        nBits |= uint64_t((tGrey.data[i] & 0xFC) >= nSum / 64) << i;
    return nBits;
}

TEST(DevsimPictures, ExposuresDifferAndNeighboursAreNotAlike)
{
    CVirtualScene tScene;
    NodePose tPose = DefaultNodePath().at(0);
    Intrinsics k = IntrinsicsFor(160, 128, COLOR_HFOV_DEG);
    std::vector<uint64_t> vHashes;
    for (int h = 0; h < 360; h += 60) {
        cv::Mat tRadiance;
        RenderView(tScene, tPose, h, 0, k, &tRadiance, nullptr);
        // Channel 1 of the mean (green in BGR order) under the first exposure is the reference.
        // The second exposure must be more than 10 darker, and the third more than 10 brighter.
        double dNormal = cv::mean(ExposeColor(tRadiance, EXPOSURES[0]))[1];
        EXPECT_LT(cv::mean(ExposeColor(tRadiance, EXPOSURES[1]))[1], dNormal - 10) << h;
        EXPECT_GT(cv::mean(ExposeColor(tRadiance, EXPOSURES[2]))[1], dNormal + 10) << h;
        vHashes.push_back(AverageHash(ExposeColor(tRadiance, EXPOSURES[0])));
    }
    // Views 60 degrees apart must differ in more than 10 of the 64 hash bits.
    for (size_t i = 1; i < vHashes.size(); ++i)
        EXPECT_GT(__builtin_popcountll(vHashes[i - 1] ^ vHashes[i]), 10) << "h" << (i - 1) * 60 << " vs h" << i * 60;
}

TEST(DevsimCapturePlan, MatchesTheConsolesCounts)
{
    std::vector<std::string> vParams;
    // Checks every template except the default one, plus the default device parameter and the two
    // hand-written strings below.
    for (const SweepParamTemplate &t : SweepParamTemplates())
        if (t.strParam != SWEEP_PARAM_DEFAULT)
            vParams.push_back(t.strParam);
    vParams.push_back(DefaultDevParam());
    vParams.push_back("-Cxtion3sony:$2 -D5,1 -mhc0,hc45x7");    // three-level with amba colour path
    vParams.push_back("-Cxtion -B -mvc20,hc30x2,V-10,hvc10_5"); // one level
    for (const std::string &strParam : vParams) {
        CapturePlan p = MakeCapturePlan(strParam);
        int nColor = 0, nColor2 = 0;
        std::set<ImagePosition> setSeen;
        for (const CapturePosition &c : p.vPositions) {
            // A colour position counts 1 image in a single-exposure sweep and 3 otherwise; for
            // example, 12 colour positions with three exposures give 36.
            nColor += c.bColor ? (p.tSweep.bSingleExposure ? 1 : 3) : 0;
            nColor2 += c.bColor2;
            // Positions are keyed (v, h); each must occur once, and together they must equal the
            // sweep's position set.
            EXPECT_TRUE(setSeen.insert({c.v, c.h}).second) << strParam;
        }
        EXPECT_EQ(setSeen, p.tSweep.setPositions) << strParam;
        EXPECT_EQ(nColor, p.tSweep.nCountOfColorImage) << strParam;
        EXPECT_EQ(nColor2, p.tSweep.nCountOfSecondCameraImage) << strParam;
    }
}

TEST(DevsimPermutation, TheConsolesRestoreGivesTheBytesBack)
{
    TempDir tDir;
    // Small sizes and sizes around 4096. For sizes 1 and 2 the permuted bytes may equal the
    // original, so only sizes above 2 must change.
    for (size_t nSize : {1u, 2u, 5u, 255u, 4095u, 4096u, 4097u, 10000u}) {
        std::string strOriginal(nSize, '\0');
        for (size_t i = 0; i < nSize; ++i)
            strOriginal[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        std::string strStored = strOriginal;
        PermuteImageHead(strStored);
        if (nSize > 2) {
            EXPECT_NE(strStored, strOriginal) << nSize;
        }
        WriteTextFile(tDir.Sub("stored"), strStored);
        // The restore copy must give back the original bytes for every size.
        RestoreImageCopy(tDir.Sub("stored"), tDir.Sub("restored"));
        EXPECT_EQ(ReadTextFile(tDir.Sub("restored")), strOriginal) << nSize;
    }
}

} // namespace
