// What a real depth sensor adds to the perfect depth the scene renders:
// range-dependent noise, stray returns and holes. Furniture and a mirror are
// changes to the scene itself (see CVirtualScene). All of it is off by
// default, and everything random is drawn from the seed, so that a run can be
// repeated exactly.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

struct DepthEffects {
    double dNoise = 0;     // metres: standard deviation at NOISE_REFERENCE_M
    double dOutliers = 0;  // share of pixels that are stray returns or holes
    int nClutter = 0;      // furniture boxes on the floor
    std::string strMirror; // "<room>-<side>" wall face that is a mirror; empty: none
    uint64_t nSeed = 1;

    bool SensorEffects() const { return dNoise > 0 || dOutliers > 0; }
};

// Structured light triangulates, so its error grows with the square of the range.
constexpr double NOISE_REFERENCE_M = 2.0;
double NoiseSigmaAt(double dNoise, double dRangeM);

// Adds noise and outliers to a z-depth image in metres (CV_32F, 0 = no
// return). nStream tells one image from another (node, position), so that each
// gets its own draw from the seed.
void ApplySensorEffects(cv::Mat &tDepthM, const DepthEffects &tEffects, uint64_t nStream);

// A small, well-mixed generator that gives the same numbers everywhere.
class CSeededRandom
{
public:
    explicit CSeededRandom(uint64_t nSeed) : m_nState(nSeed) {}
    uint64_t Next();
    double Uniform(double a, double b); // in [a, b)
    double Gaussian();                  // standard normal

private:
    uint64_t m_nState;
};

uint64_t MixSeed(uint64_t a, uint64_t b);
