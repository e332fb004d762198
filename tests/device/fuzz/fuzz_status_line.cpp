// libFuzzer target: one status line and its notification text, as the scan
// thread reads them, and the texts made of them for the information panel.
#include "device/status_line.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strLine(reinterpret_cast<const char *>(pData), nSize);
    StatusLine tLine;
    if (ParseStatusLine(strLine, tLine)) {
        std::string strText = FormatStatusLine(tLine);
        if (strText.empty() || strText.back() != '\n')
            __builtin_trap();
        const uint32_t nBit = ErrorMaskBit(tLine.nCode);
        if (nBit == 0 || (nBit & (nBit - 1)) != 0)
            __builtin_trap(); // exactly one bit
        DeviceErrorBoxText(nBit);
        DeviceErrorPanelText(nBit);
        IsFinalProgress(tLine);
    }
    for (bool bSingle : {false, true}) {
        Notification t;
        int nFields = 0;
        if (ParseNotification(strLine, bSingle, t, nFields) && (t.nMask & ~0xFFu) != 0)
            __builtin_trap();
    }
    return 0;
}
