// libFuzzer target: the scan parameter parser on any text. Besides crashes and
// sanitizer reports it checks what every caller relies on in a result.
#include "project/sweep_plan.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SweepPlan t = ParseSweepParam(std::string(reinterpret_cast<const char *>(pData), nSize), nullptr);
    const int32_t N = static_cast<int32_t>(t.setPositions.size());
    bool bOk = t.nCountOfPosition == N && t.vMotion.size() <= SWEEP_MAX_STEPS &&
               t.nCountOfImage == (t.nCountOfDynamicDepthFrame != 0 ? 6 : 5) * N &&
               t.nCountOfHSweep == (t.bThreeLevel ? N / 3 : N) && t.nCountOfDynamicDepthFrame >= 0 &&
               t.szDeviceType[sizeof(t.szDeviceType) - 1] == '\0';
    for (const auto &[v, h] : t.setPositions)
        bOk = bOk && h > -360 && h < 360;
    for (const SweepStep &s : t.vMotion)
        bOk = bOk && s.a >= -SWEEP_MAX_AMOUNT && s.a <= SWEEP_MAX_AMOUNT && s.b >= -SWEEP_MAX_AMOUNT &&
              s.b <= SWEEP_MAX_AMOUNT;
    if (!bOk)
        __builtin_trap();
    return 0;
}
