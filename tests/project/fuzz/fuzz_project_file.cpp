// libFuzzer target: the project.js readers on any bytes. A file that loads must
// also survive a save: writing what was loaded and loading it again gives the
// same text (nothing lost or changed by a round trip).
#include "project/json_file.h"
#include "project/project_file.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

const std::string &SummaryPath()
{
    static const std::string s_strPath = "/tmp/vesk-fuzz-summary-" + std::to_string(getpid()) + ".js";
    return s_strPath;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strText(reinterpret_cast<const char *>(pData), nSize);
    Json::Value js;
    ProjectContent tContent;
    if (ParseJsonText(strText, js) && ProjectFromJson(js, tContent)) {
        const std::string strWritten = CompactJsonText(ProjectToJson(tContent));
        Json::Value jsAgain;
        ProjectContent tAgain;
        if (!ParseJsonText(strWritten, jsAgain) || !ProjectFromJson(jsAgain, tAgain))
            __builtin_trap();
        if (CompactJsonText(ProjectToJson(tAgain)) != strWritten)
            __builtin_trap();
    }
    std::ofstream(SummaryPath(), std::ios::binary | std::ios::trunc) << strText;
    ProjectInfo tInfo;
    int32_t nNodes = 0;
    ReadProjectSummary(SummaryPath(), tInfo, &nNodes);
    return 0;
}
