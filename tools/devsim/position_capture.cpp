/*
 * Renders one scan position of a node and turns it into the device's files. CapturePositionFiles
 * draws a colour view and a depth-sized view from the pose and applies depth sensor effects seeded
 * per node and position. It then writes colour, optional extra colour, depth, optional dynamic
 * depth and align files through CNodeFiles, collecting kind words as it goes. It stops at the
 * first file that fails, and files already put stay.
 */
#include "position_capture.h"

#include "depth_archive.h"
#include "head_permutation.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace
{

std::string Encode(const char *pszExt, const cv::Mat &tImage)
{
    std::vector<uchar> vBytes;
    std::vector<int> vParams;
    if (std::string(pszExt) == ".jpg")
        vParams = {cv::IMWRITE_JPEG_QUALITY, 90};
    cv::imencode(pszExt, tImage, vBytes, vParams);
    return std::string(vBytes.begin(), vBytes.end());
}

// A sensor frame: the true depth with a little per-frame noise (about 0.3 %).
cv::Mat NoisyFrame(const cv::Mat &tDepthMm, uint64_t nSeed)
{
    cv::RNG tRng(nSeed);
    cv::Mat tOut = tDepthMm.clone();
    for (int row = 0; row < tOut.rows; ++row) {
        for (int col = 0; col < tOut.cols; ++col) {
            uint16_t &d = tOut.at<uint16_t>(row, col);
            // Zero means no depth and stays zero. A 2000 mm pixel that draws +1 standard deviation
            // becomes 2006 mm.
            if (d != 0)
                d = cv::saturate_cast<uint16_t>(d * (1.0 + tRng.gaussian(0.003)));
        }
    }
    return tOut;
}

bool PutColor(const cv::Mat &tRadiance, const CapturePosition &p, const SweepPlan &s, CNodeFiles &f)
{
    static const char *s_vSuffix[3] = {"_color.jpg", "_color_2.jpg", "_color_3.jpg"};
    int nExposures = s.bSingleExposure ? 1 : 3;
    for (int i = 0; i < nExposures; ++i) {
        // Exposure i goes with suffix i, so a single-exposure sweep writes only _color.jpg.
        std::string strBytes = Encode(".jpg", ExposeColor(tRadiance, EXPOSURES[i]));
        // The permutation runs after encoding, so its key is the low byte of the encoded file's
        // size.
        if (s.bYFlag)
            PermuteImageHead(strBytes);
        if (!f.Put("color", PositionStem(p.h, p.v) + s_vSuffix[i], std::move(strBytes), "color"))
            return false;
    }
    return true;
}

bool PutDynamicDepth(const cv::Mat &tDepthMm, const CapturePosition &p, const SweepPlan &s, const CaptureSettings &t,
                     CNodeFiles &f, std::string &strError)
{
    std::string strStem = PositionStem(p.h, p.v);
    // The first frame is the clean depth image. Further frames, up to the lower of the two limits,
    // are noisy copies seeded from h, v and the frame index, so they come out the same on every
    // run.
    int nFrames = std::min(s.nCountOfDynamicDepthFrame, t.nMaxDynamicFrames);
    std::vector<std::string> vFrames{Encode(".png", tDepthMm)};
    for (int i = 1; i < nFrames; ++i)
        vFrames.push_back(
            Encode(".png", NoisyFrame(tDepthMm, (uint64_t(p.h + 720) << 32) ^ uint64_t((p.v + 360) * 1000 + i))));
    std::string strArchive;
    if (!MakeDepthArchive(t.strStaging, strStem + "_frames", vFrames, strArchive, strError))
        return false;
    // Only the plain depth image is listed in the summary, as depth2; the archive is put without a
    // summary entry.
    return f.Put("zip", strStem + "_depth.png", vFrames[0], "depth2") &&
           f.Put("zip", strStem + "_depth.png.vesk", std::move(strArchive), nullptr);
}

} // namespace

uint64_t DepthStream(int nNode, int h, int v)
{
    // h + 720 and v + 360 are non-negative for h >= -720 and v >= -360. For example, node 1, h 0,
    // v 0 gives (1 << 32) ^ (720 << 12) ^ 360.
    return (static_cast<uint64_t>(nNode) << 32) ^ (static_cast<uint64_t>(h + 720) << 12) ^
           static_cast<uint64_t>(v + 360);
}

std::string PositionStem(int h, int v)
{
    return "h" + std::to_string(h) + "_v" + std::to_string(v);
}

bool CapturePositionFiles(const CVirtualScene &tScene, const NodePose &tPose, const SweepPlan &tSweep,
                          const CapturePosition &tPos, const CaptureSettings &t, CNodeFiles &f, std::string &strWords,
                          std::string &strError)
{
    std::string strStem = PositionStem(tPos.h, tPos.v);
    cv::Mat tRadiance, tDepth, tSmall;
    RenderView(tScene, tPose, tPos.h, tPos.v, IntrinsicsFor(t.nColorWidth, t.nColorHeight, COLOR_HFOV_DEG), &tRadiance,
               nullptr);
    RenderView(tScene, tPose, tPos.h, tPos.v, IntrinsicsFor(t.nDepthWidth, t.nDepthHeight, DEPTH_HFOV_DEG), &tSmall,
               &tDepth);
    // The seed stream depends only on the node and the position, not on the time or the order of
    // capture.
    ApplySensorEffects(tDepth, t.tEffects, DepthStream(t.nNode, tPos.h, tPos.v));
    cv::Mat tDepthMm = DepthToMillimetres(tDepth);
    strWords.clear();
    // The message is set in advance, so any early false carries a reason. PutDynamicDepth may
    // replace it with its own.
    strError = "cannot write a file of " + strStem;
    if (tPos.bColor) {
        if (!PutColor(tRadiance, tPos, tSweep, f))
            return false;
        strWords += "color ";
    }
    if (tPos.bColor2) {
        cv::Mat tWide;
        RenderView(tScene, tPose, tPos.h, tPos.v, IntrinsicsFor(t.nColorWidth, t.nColorHeight, CAMERA2_HFOV_DEG),
                   &tWide, nullptr);
        if (!f.Put("color2", strStem + "_color.jpg", Encode(".jpg", ExposeColor(tWide, 1.0)), "color2"))
            return false;
        strWords += "color2 ";
    }
    if (t.bColor3) {
        if (!f.Put("color3", strStem + "_color.png", Encode(".png", ExposeColor(tRadiance, 1.0)), "color3"))
            return false;
        strWords += "color3 ";
    }
    if (!f.Put("depth", strStem + "_depth_0.png", Encode(".png", tDepthMm), "depth"))
        return false;
    strWords += "depth ";
    if (tSweep.nCountOfDynamicDepthFrame != 0) {
        if (!PutDynamicDepth(tDepthMm, tPos, tSweep, t, f, strError))
            return false;
        strWords += "depth2 ";
    }
    cv::Mat tGrey;
    // The align image is the grey version of the depth-sized view, not of the colour view.
    cv::cvtColor(ExposeColor(tSmall, 1.0), tGrey, cv::COLOR_BGR2GRAY);
    if (!f.Put("align", strStem + "_align.jpg", Encode(".jpg", tGrey), "align"))
        return false;
    strWords += "align";
    strError.clear();
    return true;
}
