// libFuzzer target: "out_thumb_info.txt" and "map.txt" as the projection tool
// might leave them. The first line of the input is the scale file, the rest
// the map. A placement taken must be a finite angle on a sane layout pixel.
#include "processing/map_text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strText(reinterpret_cast<const char *>(pData), nSize);
    const size_t nBreak = strText.find('\n');
    const std::string strInfo = strText.substr(0, nBreak);
    const std::string strMap = nBreak == std::string::npos ? std::string() : strText.substr(nBreak + 1);
    const double dScale = ParseMapScale(strInfo);
    if (!std::isfinite(dScale))
        __builtin_trap();
    for (const MapPlacement &t : ParseProjectionMap(strMap, dScale > 0 ? dScale : 0.01, 1280, 800)) {
        if (!std::isfinite(t.fAngle) || t.x < -200000000 || t.x > 200000000 || t.y < -200000000 || t.y > 200000000)
            __builtin_trap();
    }
    return 0;
}
