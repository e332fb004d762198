// The similarity check of a node's level colour images: two neighbouring
// images that are almost the same mean the device may not have turned.
#pragma once

#include "app/ui_text.h"

#include <cstdint>
#include <string>
#include <vector>

class CProject;

constexpr const char *SIMILAR_IMAGES_WARNING = QT_TRANSLATE_NOOP(
    "SimilarityCheck", "\n   检测到相似图像，请检查扫描设备是否因故障未转动，如未转动建议重新扫描此点!");

struct NodePreview {
    // One per v = 0 position in ascending h: the picture to show (a restored
    // copy in the preview folder when the project has the y flag).
    std::vector<std::string> vShown;
    // The shown pictures that exist, in order: what is compared.
    std::vector<std::string> vCompared;
};

// Collects the node's preview pictures; strPreviewDir receives the restored
// copies ("<dir>/<i>") for projects with the y flag.
NodePreview CollectNodePreview(CProject &project, int32_t nNode, const std::string &strPreviewDir);

// Index of the first neighbouring pair (i - 1, i) that ImageHashDiff calls
// very similar; -1 when there is none.
int FindSimilarPair(const std::vector<std::string> &vImages);
