// The scan parameter string: a command line for the device's capture software.
// The console passes it on unchanged and reads only the options that tell what a
// scan produces (sensor family, image positions, counts).
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One step of the "-m" motion program.
enum SweepStepKind {
    SWEEP_STEP_H = 0,   // horizontal move
    SWEEP_STEP_V = 1,   // vertical move (or target angle when absolute)
    SWEEP_STEP_HV = 2,  // horizontal and vertical move
    SWEEP_STEP_HVV = 3, // horizontal and two vertical moves
};

struct SweepStep {
    int32_t a = 0; // horizontal amount (vertical amount of a kind 1 step)
    int32_t b = 0; // vertical amount
    int32_t c = 0; // second vertical amount
    int32_t nKind = SWEEP_STEP_H;
    bool bCapture = false;  // take an image after the move
    bool bAbsolute = false; // the vertical amount is a target angle
};

// Step amounts are held as 13-bit magnitudes with a sign.
constexpr int32_t SWEEP_MAX_AMOUNT = 8191;
// More steps than any real device program has; a longer program is cut here so
// that a hostile "x" repeat cannot exhaust memory.
constexpr size_t SWEEP_MAX_STEPS = 8192;

// Image position: (v, h) angles in degrees. The set orders by v, then h.
using ImagePosition = std::pair<int32_t, int32_t>;
using ImagePositionSet = std::set<ImagePosition>;

struct SweepPlan {
    bool bYFlag = false;          // "-y" occurs
    bool bThreeLevel = false;     // the sensor takes three vertical levels per capture
    bool bSingleExposure = false; // "-B" occurs: one colour exposure per position
    bool bAmba = false;           // device type with amba colour path
    bool bSecondCamera = false;   // device type with a second (external) colour camera
    char szDeviceType[32] = "unknown";
    std::vector<SweepStep> vMotion;
    ImagePositionSet setPositions;
    int32_t nCountOfHSweep = 0;
    int32_t nCountOfPosition = 0;
    int32_t nCountOfColorImage = 0;
    int32_t nCountOfDynamicDepthFrame = 0;
    int32_t nCountOfImage = 0;
    int32_t nCountOfSecondCameraImage = 0;
};

// Parses a scan parameter string; never fails (unrecognised text is ignored).
// Every recognised motion token is reported as a "KEY : " line on pKeyOut
// (standard output by default; nullptr keeps quiet).
SweepPlan ParseSweepParam(const std::string &strParam, FILE *pKeyOut = stdout);

// The word that selects the device's own parameters instead of a string.
constexpr const char *SWEEP_PARAM_DEFAULT = "default";

// Templates offered by the project properties dialog: menu label and the
// string put into the parameter field.
struct SweepParamTemplate {
    std::string strLabel;
    std::string strParam;
};
const std::vector<SweepParamTemplate> &SweepParamTemplates();
