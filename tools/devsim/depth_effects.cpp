/*
 * Supplies a splitmix64 generator and uses it to degrade rendered depth images. ApplySensorEffects
 * seeds a fresh generator from the effect seed and the image's stream number, so one image's noise
 * does not depend on which images were processed before it.
 */
#include "depth_effects.h"

#include <cmath>

uint64_t CSeededRandom::Next()
{
    // splitmix64
    uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double CSeededRandom::Uniform(double a, double b)
{
    // The top 53 bits divided by 2^53 give a value in [0, 1), which is then scaled to [a, b).
    return a + (b - a) * static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double CSeededRandom::Gaussian()
{
    // Box-Muller; the second value is dropped to keep the stream simple.
    double u1 = Uniform(1e-12, 1.0), u2 = Uniform(0.0, 1.0);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
}

uint64_t MixSeed(uint64_t a, uint64_t b)
{
    CSeededRandom r(a * 0x100000001B3ull ^ b);
    return r.Next();
}

double NoiseSigmaAt(double dNoise, double dRangeM)
{
    double k = dRangeM / NOISE_REFERENCE_M;
    // Example: dNoise 0.01 at 4 m gives k = 2 and a sigma of 0.04 m.
    return dNoise * k * k;
}

void ApplySensorEffects(cv::Mat &tDepthM, const DepthEffects &e, uint64_t nStream)
{
    if (!e.SensorEffects())
        return;
    CSeededRandom r(MixSeed(e.nSeed, nStream));
    for (int row = 0; row < tDepthM.rows; ++row) {
        float *p = tDepthM.ptr<float>(row);
        for (int col = 0; col < tDepthM.cols; ++col) {
            if (p[col] <= 0)
                continue;
            double z = p[col];
            if (e.dOutliers > 0 && r.Uniform(0, 1) < e.dOutliers) {
                // A third each: a far stray return, a near one, a hole.
                double dKind = r.Uniform(0, 3);
                z = dKind < 1 ? z * r.Uniform(1.3, 3.0) : dKind < 2 ? z * r.Uniform(0.1, 0.7) : 0;
            } else if (e.dNoise > 0) {
                z += NoiseSigmaAt(e.dNoise, z) * r.Gaussian();
            }
            // Depths of 0.05 m or less are stored as 0, meaning no return; this includes holes and
            // values that noise pushed below zero.
            p[col] = z > 0.05 ? static_cast<float>(z) : 0.0f;
        }
    }
}
