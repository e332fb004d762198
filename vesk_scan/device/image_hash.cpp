/*
 * Compares two pictures by an average hash. Each picture is read, shrunk to 8 by 8, turned grey
 * and reduced to 64 bits, and the distance is the count of differing bits, from 0 to 64.
 * ImageHashDiff turns that distance into a yes or no at 5 bits.
 */
#include "device/image_hash.h"

#include "app/debug_trace.h"

#include <bitset>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace
{

// 8 × 8 bicubic, grey, low two bits cleared; bit i set when value i reaches the mean.
bool AverageHash(const std::string &strPath, std::bitset<64> &bits)
{
    cv::Mat image = cv::imread(strPath, cv::IMREAD_COLOR);
    if (image.empty())
        return false;
    cv::Mat small, grey;
    cv::resize(image, small, cv::Size(8, 8), 0, 0, cv::INTER_CUBIC);
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    int values[64];
    int nSum = 0;
    for (int i = 0; i < 64; ++i) {
        // Masking with 0xFC drops the two lowest bits, so 130 and 131 both become 128.
        values[i] = grey.at<uchar>(i / 8, i % 8) & 0xFC;
        nSum += values[i];
    }
    // This is an integer mean, and bits are set at or above it, so a uniform picture gets every
    // bit set.
    const int nMean = nSum / 64;
    for (int i = 0; i < 64; ++i)
        bits[i] = values[i] >= nMean;
    return true;
}

} // namespace

int ImageHashDistance(const std::string &strPathA, const std::string &strPathB)
{
    std::bitset<64> a, b;
    // If either picture cannot be read, the result is -1 before any bits are compared.
    if (!AverageHash(strPathA, a) || !AverageHash(strPathB, b))
        return -1;
    return static_cast<int>((a ^ b).count());
}

bool ImageHashDiff(const std::string &strPathA, const std::string &strPathB)
{
    int iDiffNum = ImageHashDistance(strPathA, strPathB);
    if (iDiffNum < 0) {
        DebugTrace("cannot read <%s> or <%s>\n", strPathA.c_str(), strPathB.c_str());
        return false;
    }
    printf("iDiffNum = %d\n", iDiffNum);
    fflush(stdout);
    if (iDiffNum <= 5) {
        DebugTrace("two images are very similar!\n");
        return true;
    }
    // Distances from 6 to 10, and those above 10, only change the trace text; both return false.
    DebugTrace(iDiffNum <= 10 ? "two image are somewhat similar!\n" : "they are two different images\n");
    return false;
}
