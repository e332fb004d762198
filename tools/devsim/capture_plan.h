// What the device captures for one scan parameter string, in the order it
// captures: the console's parser gives the positions and counts, and the
// motion program's capture steps give the order and the level at which the
// one-per-stop cameras (second camera, amba colour path) fire.
#pragma once

#include "project/sweep_plan.h"

#include <string>
#include <vector>

struct CapturePosition {
    int h = 0, v = 0;
    bool bColor = true;   // colour images ("color") at this position
    bool bColor2 = false; // second-camera image ("color2") at this position
};

struct CapturePlan {
    SweepPlan tSweep;
    std::vector<CapturePosition> vPositions; // capture order; each position of the parser's set once
};

CapturePlan MakeCapturePlan(const std::string &strParam);
