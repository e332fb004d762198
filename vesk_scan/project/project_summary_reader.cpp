// The header of a project file for project lists, read in one pass over the
// text without building a tree: the writer sorts members by name, so the
// header members lie on both sides of the large node list, and the pass skips
// over everything it does not keep. The whole text is still checked; text the
// pass refuses goes to the full parser, so both accept the same files.
#include "app/regular_file.h"
#include "app/text_encoding.h"
#include "project/fixed_text.h"
#include "project/project_file.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <rapidjson/reader.h>
#include <string_view>

namespace
{

// Members kept, in the order of the fields below.
enum Field {
    kGuid,
    kCtime,
    kUtime,
    kUploadTime,
    kCreator,
    kDevId,
    kDevVer,
    kDevMac,
    kOperVer,
    kName,
    kDesp,
    kCustomer,
    kSweep,
    kDevParam,
    kTextKeys = kDevParam + 1,
    kStatus = kTextKeys,
    kImageCount,
    kSceneCount,
    kUploadStatus,
    kNodeList,
    kKeyCount,
    kOther = kKeyCount
};

constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "guid",        "ctime",     "utime",    "upload_time", "creator",     "dev_id",
    "dev_ver",     "dev_mac",   "oper_ver", "name",        "desp",        "customer_project_id",
    "sweep_param", "dev_param", "status",   "image_count", "scene_count", "upload_status",
    "node_list"};

// The full loader's parser refuses deeper nesting.
constexpr int kMaxDepth = 256;

// Receives the parser's events. Only members of the top-level object are
// kept; a later member of the same name replaces an earlier one, and one of
// another JSON type than the format's reads as absent (as in the loader).
class SummaryHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, SummaryHandler>
{
public:
    std::array<std::optional<std::string>, kTextKeys> aTexts;
    std::array<std::optional<int32_t>, kKeyCount - kTextKeys> aInts;
    std::optional<int32_t> nNodeCount;

    bool StartObject()
    {
        if (m_nDepth == 0 && m_bSeenRoot)
            return false;
        m_bSeenRoot = true;
        if (m_nDepth == 1 && m_key != kOther)
            Absent();
        return Enter();
    }
    bool EndObject(rapidjson::SizeType) { return Leave(); }
    bool StartArray()
    {
        if (m_nDepth == 0)
            return false; // the root must be an object
        if (m_nDepth == 1 && m_key != kOther)
            Absent();
        return Enter();
    }
    bool EndArray(rapidjson::SizeType nElements)
    {
        if (m_nDepth == 2 && m_key == kNodeList)
            nNodeCount = static_cast<int32_t>(std::min<rapidjson::SizeType>(nElements, INT32_MAX));
        return Leave();
    }
    bool Key(const char *psz, rapidjson::SizeType nLen, bool)
    {
        if (m_nDepth == 1) {
            m_key = kOther;
            for (size_t k = 0; k < kKeyNames.size(); ++k)
                if (kKeyNames[k] == std::string_view(psz, nLen))
                    m_key = static_cast<Field>(k);
        }
        return true;
    }
    bool String(const char *psz, rapidjson::SizeType nLen, bool)
    {
        if (!TopLevel())
            return m_nDepth > 0;
        if (m_key < kTextKeys)
            aTexts[m_key] = std::string(psz, nLen);
        else
            Absent();
        return true;
    }
    bool Int(int n) { return Whole(n); }
    bool Uint(unsigned n) { return Whole(n); }
    bool Int64(int64_t n) { return Whole(n); }
    bool Uint64(uint64_t n)
    {
        return Whole(n > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(n));
    }
    bool Double(double d)
    {
        // A whole number written as a real (2.0, 1e2) counts as an integer.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 1e18)
            return Whole(static_cast<int64_t>(d));
        return Whole(INT64_MAX);
    }
    bool Null() { return Scalar(); }
    bool Bool(bool) { return Scalar(); }

private:
    bool Enter() { return ++m_nDepth <= kMaxDepth; }
    bool Leave()
    {
        --m_nDepth;
        return true;
    }
    bool TopLevel() const { return m_nDepth == 1 && m_key != kOther; }
    void Absent()
    {
        if (m_key < kTextKeys)
            aTexts[m_key].reset();
        else if (m_key == kNodeList)
            nNodeCount.reset();
        else
            aInts[m_key - kTextKeys].reset();
    }
    bool Scalar()
    {
        if (TopLevel())
            Absent();
        return m_nDepth > 0;
    }
    bool Whole(int64_t n)
    {
        if (!TopLevel())
            return m_nDepth > 0;
        if (m_key >= kTextKeys && m_key != kNodeList && n >= INT32_MIN && n <= INT32_MAX)
            aInts[m_key - kTextKeys] = static_cast<int32_t>(n);
        else
            Absent();
        return true;
    }

    int m_nDepth = 0;
    bool m_bSeenRoot = false;
    Field m_key = kOther;
};

// Parses in place (strings are decoded inside the text, nothing is copied):
// strText is changed.
bool ParseSummary(std::string &strText, SummaryHandler &handler)
{
    // The stream reads up to the first NUL: text after one must not pass unseen.
    if (strText.find('\0') != std::string::npos)
        return false;
    char *pszText = strText.data();
    if (strText.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pszText += 3;
    // The loader's parser takes comments and trailing commas; so do we. The
    // handler stops the parser's recursion at the loader's nesting limit.
    constexpr unsigned kFlags =
        rapidjson::kParseInsituFlag | rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(pszText);
    return !reader.Parse<kFlags>(stream, handler).IsError();
}

} // namespace

bool ReadProjectSummary(const std::string &strPath, ProjectInfo &tInfo, int32_t *pNodeCount)
{
    std::string strText;
    if (!ReadRegularFileOrWarn(strPath, strText))
        return false;
    // Text of the Windows console is GBK; the file as a whole tells which.
    const bool bGbk = !IsValidUtf8(strText);
    SummaryHandler handler;
    if (!ParseSummary(strText, handler))
        return ReadProjectSummaryWhole(strPath, tInfo, pNodeCount);
    auto text = [&](Field k) {
        const std::optional<std::string> &str = handler.aTexts[k];
        return !str ? std::string() : bGbk ? TextToUtf8(*str) : *str;
    };
    auto whole = [&](Field k, int32_t nAbsent) { return handler.aInts[k - kTextKeys].value_or(nAbsent); };
    CopyFixedText(tInfo.guid, text(kGuid), 23);
    CopyFixedText(tInfo.ctime, text(kCtime), 31);
    CopyFixedText(tInfo.utime, text(kUtime), 31);
    CopyFixedText(tInfo.upload_time, text(kUploadTime), 31);
    CopyFixedText(tInfo.creator, text(kCreator), 31);
    CopyFixedText(tInfo.dev_id, text(kDevId), 15);
    CopyFixedText(tInfo.dev_ver, text(kDevVer), 126);
    CopyFixedText(tInfo.dev_mac, text(kDevMac), 62);
    CopyFixedText(tInfo.oper_ver, text(kOperVer), 15);
    CopyFixedText(tInfo.name, text(kName), 62);
    CopyFixedText(tInfo.desp, text(kDesp), 254);
    CopyFixedText(tInfo.customer_project_id, text(kCustomer), 30);
    CopyFixedText(tInfo.sweep_param, text(kSweep), 4094);
    CopyFixedText(tInfo.dev_param, text(kDevParam), 4094);
    tInfo.status = whole(kStatus, 0);
    tInfo.image_count = whole(kImageCount, 0);
    tInfo.scene_count = whole(kSceneCount, 1);
    tInfo.upload_status = whole(kUploadStatus, 0);
    tInfo.y_flag = strstr(tInfo.sweep_param, "-y") != nullptr;
    if (pNodeCount != nullptr)
        *pNodeCount = handler.nNodeCount.value_or(0);
    return true;
}
