// Progress reports of the packer: the upload turns them into ready archives
// and status text, and asks the packer to stop through the result.
#pragma once

#include <cstdint>
#include <string>

enum PackProgressKind {
    PACK_PROGRESS_TOTAL = 0,   // nCount: number of archives that will be reported
    PACK_PROGRESS_ARCHIVE = 1, // strValue: a node archive is complete (new or reused)
    PACK_PROGRESS_FINAL = 2,   // strValue: base.7z is complete; it is the last archive
    PACK_PROGRESS_TEXT = 3,    // strValue: text for the operator's window
};

// false asks the packer to stop.
using PackProgressCallback = bool (*)(int nKind, int64_t nCount, const std::string &strValue, void *pContext);
