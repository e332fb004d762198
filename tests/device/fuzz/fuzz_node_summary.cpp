// libFuzzer target: the node summary file the device writes, as the
// verification reads it. Every entry taken must name a position a download
// request can carry.
#include "device/node_summary.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strText(reinterpret_cast<const char *>(pData), nSize);
    for (const DespItem &t : ParseNodeSummary(strText)) {
        if (t.h < INT16_MIN || t.h > INT16_MAX || t.v < INT16_MIN || t.v > INT16_MAX)
            __builtin_trap();
        if (t.strSuffix.empty() || t.strSuffix[0] != '_')
            __builtin_trap();
    }
    return 0;
}
