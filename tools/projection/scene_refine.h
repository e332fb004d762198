// The final pass of each run: links between every two overlapping trusted
// nodes (kept in "vesk_links.txt", so only the new node's are matched) and
// the scene laid out again over all of them, against the drift a walk
// collects when each node is matched only to what was placed before it.
#pragma once

#include "mirror_marks.h"
#include "scene_files.h"

#include <string>

struct RefineReport {
    int nLinks = 0;   // used links
    int nMatched = 0; // links matched in this run
    int nMoved = 0;   // nodes laid out again
};

// Moves the trusted nodes of mapNodes; nNewNode's links are matched anew.
RefineReport RefineScene(const std::string &strSceneFolder, SceneNodes &mapNodes, const MirrorSet &tMirrors,
                         int nNewNode);
