/*
 * Builds a small scanned project on disk for the packing tests and lists archive contents through
 * the 7z command line. The constructor moves the current directory into a temporary folder and
 * writes a camera model there. Make then creates the project and, for each node, writes one set of
 * files per image position: colour exposures, depth PNGs, an align image, an optional
 * second-camera image, a decoy archive, a summary and a log. NodeFolder and Zip read the current
 * project, so they are valid only after Make.
 */
#include "pack_fixture.h"

#include "project/project_paths.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// A colour exposure: a gradient whose brightness follows the exposure, so
// that enfuse has real work to do.
cv::Mat Exposure(int nSeed, double dGain)
{
    // A 24×32 three-channel image; saturate_cast clamps each channel to 0..255, e.g. x = 31, seed
    // 1, gain 1.8 gives (248 + 1) × 1.8 = 448.2, stored as 255.
    cv::Mat tImage(24, 32, CV_8UC3);
    for (int y = 0; y < tImage.rows; ++y)
        for (int x = 0; x < tImage.cols; ++x)
            tImage.at<cv::Vec3b>(y, x) =
                cv::Vec3b(cv::saturate_cast<uchar>((x * 8 + nSeed) * dGain), cv::saturate_cast<uchar>(y * 10 * dGain),
                          cv::saturate_cast<uchar>(128 * dGain));
    return tImage;
}

// Takes the h value from the pair's second member and the v value from its first, so a pair with
// first 0 and second 180 gives "h180_v0".
std::string Stem(const ImagePosition &tPos)
{
    return "h" + std::to_string(tPos.second) + "_v" + std::to_string(tPos.first);
}

} // namespace

PackFixture::PackFixture()
{
    // An empty first character marks that there is no directory to return to, which the destructor
    // checks before calling chdir.
    if (getcwd(m_szOldDir, sizeof(m_szOldDir)) == nullptr)
        m_szOldDir[0] = 0;
    // The camera model path below is relative, so it is only written once the temporary folder is
    // the current directory.
    if (chdir(m_dir.Path().c_str()) != 0)
        return;
    WriteTextFile("device/camera_model.txt", "depth_unit_m 0.001\n");
}

PackFixture::~PackFixture()
{
    // The project is released first, while the temporary folder is still the current directory.
    m_pProject.reset();
    if (m_szOldDir[0] != 0 && chdir(m_szOldDir) != 0)
        perror("chdir");
}

CProject &PackFixture::Make(const std::string &strParam, int nNodes)
{
    // Each call replaces the previous project, so a reference returned by an earlier Make no
    // longer refers to a live object.
    m_pProject = std::make_unique<CProject>(Root());
    m_pProject->CreateNew("pack", "op", "", strParam, "");
    for (int i = 0; i < nNodes; ++i) {
        NodeInfo tNode;
        // Nodes sit 50 apart along x (100, 150, 200, …); the returned id names the node's data
        // folders.
        int32_t nId = m_pProject->AddNode(tNode, 100 + 50 * i, 100);
        WriteNodeFiles(nId);
    }
    // Saved only after every node's files exist on disk.
    m_pProject->Save(false);
    return *m_pProject;
}

std::string PackFixture::NodeFolder(const std::string &strKind, int32_t nNodeId) const
{
    return NodeDataFolder(Root(), m_pProject->GetGuid(), strKind, nNodeId);
}

std::string PackFixture::Zip(const std::string &strName) const
{
    return ArchiveFolder(Root(), m_pProject->GetGuid()) + strName;
}

void PackFixture::WriteNodeFiles(int32_t nNodeId)
{
    const ProjectInfo tInfo = m_pProject->GetProjectInfo();
    // A single-exposure project gets only "_color.jpg"; otherwise three exposures at gains 1.0,
    // 0.4 and 1.8 give enfuse frames of differing brightness.
    const int nExposures = tInfo.single_exposure ? 1 : 3;
    static const std::array<const char *, 3> s_vSuffix = {"_color.jpg", "_color_2.jpg", "_color_3.jpg"};
    static const std::array<double, 3> s_vGain = {1.0, 0.4, 1.8};
    for (const ImagePosition &tPos : m_pProject->GetImagePositions()) {
        const std::string strStem = Stem(tPos);
        for (int i = 0; i < nExposures; ++i)
            cv::imwrite(NodeFolder("color", nNodeId) + "/" + strStem + s_vSuffix[i], Exposure(nNodeId, s_vGain[i]));
        // A constant 16-bit depth of 1500 + node id, so each node's depth images differ in value.
        cv::Mat tDepth(12, 16, CV_16U, cv::Scalar(1500 + nNodeId));
        cv::imwrite(NodeFolder("depth", nNodeId) + "/" + strStem + "_depth_0.png", tDepth);
        // The same depth image is written again into the depth2 folder under the "_depth.png"
        // suffix.
        cv::imwrite(NodeFolder("depth2", nNodeId) + "/" + strStem + "_depth.png", tDepth);
        cv::imwrite(NodeFolder("align", nNodeId) + "/" + strStem + "_align.jpg", Exposure(nNodeId, 1.0));
        // Second-camera images appear only when the project counts at least one; seed 7 is used
        // for every node.
        if (tInfo.second_camera_image_count > 0)
            cv::imwrite(NodeFolder("color2", nNodeId) + "/" + strStem + "_color.jpg", Exposure(7, 1.0));
    }
    // An archive the device left beside the frames; it must not travel twice.
    WriteTextFile(NodeFolder("depth2", nNodeId) + "/old_frames.7z", "not an archive");
    // The summary is a one-field JSON object naming the node, e.g. {"node":2} for node 2.
    WriteTextFile(NodeSummaryFile(Root(), m_pProject->GetGuid(), nNodeId),
                  "{\"node\":" + std::to_string(nNodeId) + "}\n");
    m_pProject->WriteNodeLog(nNodeId, "scanned\n");
}

std::vector<std::string> ArchiveEntries(const std::string &strArchive)
{
    std::vector<std::string> vNames;
    // The -slt listing prints one "Key = value" line per property; stderr is discarded, so an
    // unreadable archive yields no entries.
    std::string strCommand = "7z l -slt '" + strArchive + "' 2>/dev/null";
    FILE *pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return vNames;
    char szLine[4096];
    bool bListing = false;
    while (fgets(szLine, sizeof(szLine), pPipe) != nullptr) {
        std::string strLine(szLine);
        while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == '\r'))
            strLine.pop_back();
        // The listing describes the archive itself before the dashed separator, so only "Path = "
        // lines after it are taken as entries.
        if (strLine == "----------")
            bListing = true;
        else if (bListing && strLine.rfind("Path = ", 0) == 0)
            vNames.push_back(strLine.substr(7));
    }
    pclose(pPipe);
    return vNames;
}
