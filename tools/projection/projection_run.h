// The two projection runs. Both print progress lines and end with one line
// "RESULT(SUCCESS)" or "RESULT(FAILED:<reason>)", which the console watches.
#pragma once

#include <string>

struct ProjectionArgs {
    std::string strProject; // project folder
    int nScene = 0;
    int nNode = 0;
    int nParent = -1; // the node's nearest point node; -1 none
    int nType = 0;
    int nHSweep = 0;
    int nDynamicDepth = 0;
    int nWidth = 800, nHeight = 600; // layout size in pixels
};

// Merges the node into its scene: back-projection, alignment against the
// scene's points, the scene's top view, scale and map. Exit code 0 on success.
int RunIncrement(const ProjectionArgs &a);
// The node on its own, into its node output folder ("output/location_NN").
int RunSingleFusion(const ProjectionArgs &a);

// Reads a decimal argument; false when it is not a whole number.
bool ParseIntArg(const char *psz, int &n);
