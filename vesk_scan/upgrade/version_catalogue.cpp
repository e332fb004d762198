/*
 * Holds the upgrade items read from VersionDesp.js files. Configure sets the installation's unite
 * version, accepted operator classes and debug mode. LoadDescription then replaces all items with
 * those under "<class>_pkgs" members whose class is accepted, but only when the file's "ver" stamp
 * is later than the stored one. Every public method takes the mutex, so the update check thread
 * and the screen can share the process-wide instance from GetCatalogue. Versions compare by a
 * positional weight rather than piece by piece.
 */
#include "upgrade/version_catalogue.h"

#include "app/config.h"
#include "app/debug_trace.h"
#include "app/registry.h"
#include "app/split_text.h"
#include "project/json_file.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <json/value.h>

namespace
{

// The weight saturates instead of overflowing on absurd texts.
long long VersionWeight(const std::string &strVersion)
{
    // Piece j is multiplied by 10 once for each piece from j to the end, so "2.9.2" gives 2*1000 +
    // 9*100 + 2*10 = 2920. A piece without leading digits counts as 0.
    const std::vector<std::string> vPieces = SplitText(strVersion, '.');
    const size_t n = vPieces.size();
    long long nSum = 0;
    for (size_t j = 0; j < n; ++j) {
        long long nTerm = strtoll(vPieces[j].c_str(), nullptr, 10); // atoi without its overflow
        // A term of 0 skips the loop. After an overflow the term is held at the limit on every
        // further step.
        for (size_t k = j; k < n && nTerm != 0; ++k) {
            if (__builtin_mul_overflow(nTerm, 10LL, &nTerm))
                nTerm = nTerm < 0 ? LLONG_MIN : LLONG_MAX;
        }
        // On overflow the sum takes the limit in the direction of the term that pushed it over.
        if (__builtin_add_overflow(nSum, nTerm, &nSum))
            nSum = nTerm < 0 ? LLONG_MIN : LLONG_MAX;
    }
    return nSum;
}

int Field(const std::string &strStamp, size_t nPos, size_t nLen)
{
    // A field that starts past the text's end is 0, so a stamp of only 8 characters gets hour,
    // minute and second 0.
    return nPos < strStamp.size() ? atoi(strStamp.substr(nPos, nLen).c_str()) : 0;
}

// "YYYYMMDDhhmmss" as local time; empty counts as 0.
time_t StampTime(const std::string &strStamp)
{
    // Empty gives 0. So the first description with a parseable stamp is newer than an empty
    // catalogue, while a file with an empty "ver" never is.
    if (strStamp.empty())
        return 0;
    struct tm t {
    };
    t.tm_year = Field(strStamp, 0, 4) - 1900;
    t.tm_mon = Field(strStamp, 4, 2) - 1;
    t.tm_mday = Field(strStamp, 6, 2);
    t.tm_hour = Field(strStamp, 8, 2);
    t.tm_min = Field(strStamp, 10, 2);
    t.tm_sec = Field(strStamp, 12, 2);
    // A tm_isdst of -1 lets mktime decide daylight saving, so stamps are read in the local zone.
    t.tm_isdst = -1;
    return mktime(&t);
}

// Without "_" the text itself must be a class; with "_" any of its pieces.
bool AcceptedBy(const std::vector<std::string> &vClasses, const std::string &strClass)
{
    // Splitting a text without "_" yields the text itself, so one loop covers both cases. For
    // example, class "a_b" is accepted when either "a" or "b" is listed; an empty class list
    // accepts nothing.
    for (const std::string &strPiece : SplitText(strClass, '_'))
        if (std::find(vClasses.begin(), vClasses.end(), strPiece) != vClasses.end())
            return true;
    return false;
}

std::string Text(const Json::Value &js, const char *pszName)
{
    const Json::Value &v = js[pszName];
    // A missing or non-string member reads as empty, so the item gets an empty field instead of
    // failing.
    return v.isString() ? v.asString() : std::string();
}

PackageItem ReadItem(const Json::Value &js)
{
    PackageItem t;
    t.strUver = Text(js, "uver");
    t.strDevVer = Text(js, "dev_ver");
    t.strDevMd5 = Text(js, "dev_md5");
    t.strDevUrl = Text(js, "dev_url");
    t.strDevPkgMd5 = Text(js, "dev_pkg_md5");
    t.strDevUpkgMd5 = Text(js, "dev_upkg_md5");
    t.strVer = Text(js, "ver");
    t.strMd5 = Text(js, "md5");
    t.strUrl = Text(js, "url");
    t.strValidation = Text(js, "validation");
    return t;
}

} // namespace

int CompareVersions(const std::string &a, const std::string &b)
{
    // The weight depends on the number of pieces: "1.0" weighs 100 and "0.9.9" weighs 990, so
    // comparing them gives -1.
    long long na = VersionWeight(a), nb = VersionWeight(b);
    return na < nb ? -1 : na > nb ? 1 : 0;
}

void VersionCatalogue::ConfigureFromRegistry()
{
    // Debug mode keeps items marked as test items. It is on when the registry enables it or the
    // configuration has extended features.
    bool bDebug = ReadOptionalRegistryValue("opr_ver_debug") == "enabled" || GetConfig().IsExtendFeature();
    Configure(ReadOptionalRegistryValue("unite_ver"), ReadOptionalRegistryValue("opr_class"), bDebug);
}

void VersionCatalogue::Configure(const std::string &strUniteVer, const std::string &strClasses, bool bDebug)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strUniteVer = strUniteVer;
    m_vClasses = SplitText(strClasses, ',');
    m_bDebug = bDebug;
}

bool VersionCatalogue::LoadDescription(const std::string &strPath)
{
    Json::Value js;
    // The file is parsed before the lock is taken, so a slow read does not hold up other callers.
    if (!ReadJsonFile(strPath, js) || !js.isObject())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string strNew = Text(js, "ver");
    // Written as "not greater" so an equal stamp, or a file without a stamp, also leaves the items
    // unchanged.
    if (!(StampTime(strNew) > StampTime(m_strStamp)))
        return false;
    DebugTrace("VersionDesp changed from %s to %s\n", m_strStamp.c_str(), strNew.c_str());
    // Items are cleared first, so the new file replaces rather than merges. m_strStamp is set when
    // the loop meets the "ver" member.
    m_mapItems.clear();
    for (const std::string &strName : js.getMemberNames()) {
        if (strName == "ver") {
            m_strStamp = strNew;
            continue;
        }
        // Only members whose name contains "_pkgs" hold items; e.g. "std_pkgs" gives class "std".
        if (strName.find("_pkgs") == std::string::npos)
            continue;
        // The member name without "_pkgs" is the operator class.
        const std::string strClass = strName.substr(0, strName.size() - 5);
        if (AcceptedBy(m_vClasses, strClass))
            AddMemberItems(js[strName]);
    }
    return true;
}

void VersionCatalogue::AddMemberItems(const Json::Value &jsArray)
{
    if (!jsArray.isArray())
        return;
    for (const Json::Value &jsItem : jsArray) {
        if (!jsItem.isObject())
            continue;
        PackageItem t = ReadItem(jsItem);
        DebugTrace("add item unite_ver = %s\n", t.strUver.c_str());
        // Test items are dropped unless debug mode is on, though the trace above still lists them.
        if (t.strValidation == "yes" && !m_bDebug)
            continue;
        m_mapItems.emplace(t.strUver, std::move(t)); // the first of a "uver" stays
    }
}

bool VersionCatalogue::NewestItems(std::vector<PackageItem> &vItems) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    vItems.clear();
    // The map orders uver as text, so reverse iteration gives the lexically highest first, e.g.
    // "9" before "10".
    for (auto it = m_mapItems.rbegin(); it != m_mapItems.rend() && vItems.size() < 3; ++it)
        vItems.push_back(it->second);
    // True whenever the catalogue has any items, even if all of them are older than the
    // installation.
    return !m_mapItems.empty();
}

bool VersionCatalogue::FindItem(const std::string &strUver, PackageItem &tItem) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapItems.find(strUver);
    if (it == m_mapItems.end())
        return false;
    tItem = it->second;
    return true;
}

bool VersionCatalogue::ClassAccepted(const std::string &strClass) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return AcceptedBy(m_vClasses, strClass);
}

bool VersionCatalogue::DeviceVersionAccepted(const std::string &strOprVer, const std::string &strFirmwareVer) const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A device that names no firmware never matches an item that names none.
        for (const auto &[strUver, t] : m_mapItems)
            if (!strFirmwareVer.empty() && t.strDevVer == strFirmwareVer)
                return true;
    }
    // Read outside the lock. A value such as "1.2,3.4" accepts operator "1.2" with firmware "3.4";
    // any other number of commas never matches.
    const std::vector<std::string> vPieces = SplitText(ReadOptionalRegistryValue("default_dev_ver"), ',');
    return vPieces.size() == 2 && vPieces[0] == strOprVer && vPieces[1] == strFirmwareVer;
}

std::string VersionCatalogue::GetUniteVersion() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strUniteVer;
}

std::string VersionCatalogue::GetDescriptionStamp() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strStamp;
}

bool VersionCatalogue::IsDebug() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bDebug;
}

size_t VersionCatalogue::ItemCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mapItems.size();
}

VersionCatalogue &GetCatalogue()
{
    // The lambda runs once under the static-local initialisation rules, so concurrent first calls
    // configure a single instance.
    static VersionCatalogue *s_pCatalogue = [] {
        auto *p = new VersionCatalogue; // lives as long as the process
        p->ConfigureFromRegistry();
        return p;
    }();
    return *s_pCatalogue;
}

void LoadStartupDescriptions(const std::string &strStartDir, const std::string &strWorkDir)
{
    VersionCatalogue &catalogue = GetCatalogue();
    // The order matters: the work directory's copy replaces the start directory's only when its
    // stamp is later, so an older downloaded description never overrides the program's own.
    catalogue.LoadDescription(strStartDir + "/VersionDesp.js");
    catalogue.LoadDescription(strWorkDir + "/VersionDesp.js");
}
