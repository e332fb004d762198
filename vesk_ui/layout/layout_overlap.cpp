/*
 * Rotates the source 135 degrees about its centre into a destination of the same size and format,
 * using 16.16 fixed-point maths and nearest-neighbour lookup. Nothing is written when the source
 * is empty or the size or format differs.
 */
#include "layout/layout_overlap.h"

#include <QImage>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{

constexpr int FIXED_ONE = 1 << 16;

std::int64_t ToFixed(double v)
{
    return static_cast<std::int64_t>(std::llround(v * FIXED_ONE));
}

} // namespace

void LayoutRotateOverlapped(const QImage &imgSource, QImage &imgDest)
{
    const int w = imgSource.width();
    const int h = imgSource.height();
    if (w == 0 || h == 0 || imgDest.size() != imgSource.size() || imgDest.format() != imgSource.format())
        return;
    // Inverse mapping: each destination pixel looks up its source pixel.
    const double angle = 3.0 * std::numbers::pi / 4.0;
    const std::int64_t c = ToFixed(std::cos(angle));
    const std::int64_t s = ToFixed(std::sin(angle));
    const std::int64_t cx = static_cast<std::int64_t>(w) * FIXED_ONE / 2;
    const std::int64_t cy = static_cast<std::int64_t>(h) * FIXED_ONE / 2;
    for (int y = 0; y < h; ++y) {
        const std::int64_t dy = static_cast<std::int64_t>(y) * FIXED_ONE - cy;
        for (int x = 0; x < w; ++x) {
            const std::int64_t dx = static_cast<std::int64_t>(x) * FIXED_ONE - cx;
            // Example for a 100x100 image: cos and sin become about -46341 and 46341. Destination
            // (0,50), with dx = -50.0, then maps to about (85.35, 85.35) and reads source pixel
            // (85,85). The centre maps to itself.
            const std::int64_t sx = ((dx * c + dy * s) >> 16) + cx;
            const std::int64_t sy = ((-dx * s + dy * c) >> 16) + cy;
            const int ix = static_cast<int>(sx >> 16);
            const int iy = static_cast<int>(sy >> 16);
            if (sx < 0 || sy < 0 || ix >= w || iy >= h)
                continue;
            imgDest.setPixel(x, y, imgSource.pixel(ix, iy));
        }
    }
}
