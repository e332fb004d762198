// The average hash of the similarity check.
#include "device/image_hash.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace
{

// A three-channel picture with blue rising along x, green along y and red cycling with x plus y,
// so its regions differ in brightness; at x 80 of width 160 the blue value is 80 * 255 / 160 =
// 127.
cv::Mat Gradient(int nWidth, int nHeight)
{
    cv::Mat m(nHeight, nWidth, CV_8UC3);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(x * 255 / nWidth, y * 255 / nHeight, (x + y) % 256);
    return m;
}

} // namespace

TEST(ImageHash, SameNegativeAndMissingPictures)
{
    TempDir dir;
    cv::Mat a = Gradient(160, 120);
    cv::Mat negative = cv::Scalar(255, 255, 255) - a;
    ASSERT_TRUE(cv::imwrite(dir.Sub("a.png"), a));
    ASSERT_TRUE(cv::imwrite(dir.Sub("a2.jpg"), a));
    ASSERT_TRUE(cv::imwrite(dir.Sub("neg.png"), negative));

    // A file against itself gives 0, the negative more than 50 and a missing file -1;
    // ImageHashDiff is true for the JPEG copy and false for the negative and the missing file.
    EXPECT_EQ(ImageHashDistance(dir.Sub("a.png"), dir.Sub("a.png")), 0);
    EXPECT_TRUE(ImageHashDiff(dir.Sub("a.png"), dir.Sub("a2.jpg"))); // JPEG noise stays very similar
    EXPECT_GT(ImageHashDistance(dir.Sub("a.png"), dir.Sub("neg.png")), 50);
    EXPECT_FALSE(ImageHashDiff(dir.Sub("a.png"), dir.Sub("neg.png")));
    EXPECT_EQ(ImageHashDistance(dir.Sub("a.png"), dir.Sub("missing.png")), -1);
    EXPECT_FALSE(ImageHashDiff(dir.Sub("a.png"), dir.Sub("missing.png")));
}
