/*
 * Gathers a node's v = 0 colour images as preview paths and finds the first neighbouring pair that
 * ImageHashDiff reports. CollectNodePreview lists one path per position (a restored copy for
 * y-flag projects) and keeps in vCompared only the paths stat can find. FindSimilarPair scans a
 * list such as vCompared pair by pair.
 */
#include "device/similarity_check.h"

#include "app/file_utils.h"
#include "device/image_hash.h"
#include "project/project.h"
#include "project/project_paths.h"

#include <sys/stat.h>

NodePreview CollectNodePreview(CProject &project, int32_t nNode, const std::string &strPreviewDir)
{
    NodePreview tPreview;
    const bool bYFlag = project.GetProjectInfo().y_flag;
    const std::string strFolder = NodeDataFolder(project.GetProjectRoot(), project.GetGuid(), "color", nNode);
    // i counts every v = 0 position, missing files included, so the copy "<dir>/2" always belongs
    // to vShown[2].
    int i = 0;
    // The set orders by v, then h: the v = 0 entries come in ascending h.
    for (const ImagePosition &tPos : project.GetImagePositions()) {
        if (tPos.first != 0)
            continue;
        std::string strPath = strFolder + "/h" + std::to_string(tPos.second) + "_v0_color.jpg";
        if (bYFlag) {
            std::string strCopy = strPreviewDir + "/" + std::to_string(i);
            RestoreImageCopy(strPath, strCopy);
            strPath = strCopy;
        }
        tPreview.vShown.push_back(strPath);
        struct stat st {
        };
        // A missing file stays in vShown but not in vCompared, so its neighbours become a pair.
        // With h0, h1, h2 and h1 missing, h0 is compared with h2.
        if (stat(strPath.c_str(), &st) == 0)
            tPreview.vCompared.push_back(strPath);
        ++i;
    }
    return tPreview;
}

int FindSimilarPair(const std::vector<std::string> &vImages)
{
    // Starting at 1 compares (i - 1, i); fewer than two images give -1. For a, b, c where only b
    // and c match, the result is 2.
    for (size_t i = 1; i < vImages.size(); ++i) {
        if (ImageHashDiff(vImages[i - 1], vImages[i]))
            return static_cast<int>(i);
    }
    return -1;
}
