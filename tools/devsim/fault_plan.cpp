/*
 * Parses --fault specs into a FaultPlan. ParseFault tries a fixed table of prefixes in order, and
 * the first one that starts the spec hands the remainder to its reader, which fills the plan's
 * fields. A spec whose prefix matches but whose remainder fails is reported as bad, and one that
 * matches no prefix as unknown. Error lines, missing and wrong-size names and late files collect
 * into a list, sets and a map, with missing and wrong-size rejecting a repeated name; the other
 * kinds overwrite a single field.
 */
#include "fault_plan.h"

#include <cstdlib>
#include <functional>

namespace
{

bool ReadInt(const std::string &strText, long long nMin, long long &nOut)
{
    // An empty string must fail here, since strtoll would leave pEnd at the terminator and report
    // 0. Only a lower bound is checked; callers apply any upper one.
    if (strText.empty())
        return false;
    char *pEnd = nullptr;
    long long n = strtoll(strText.c_str(), &pEnd, 10);
    if (*pEnd != '\0' || n < nMin)
        return false;
    nOut = n;
    return true;
}

bool ReadSeconds(const std::string &strText, double &dOut)
{
    if (strText.empty())
        return false;
    char *pEnd = nullptr;
    double d = strtod(strText.c_str(), &pEnd);
    // Seconds have a floor of 0 and no upper bound here.
    if (*pEnd != '\0' || d < 0)
        return false;
    dOut = d;
    return true;
}

// "@P[:S]": a percent and optional seconds.
bool ReadPercentSeconds(const std::string &strArg, int &nPercent, double &dSeconds)
{
    // Receives the text after the '@', e.g. "40:2.5" from "status-hold@40:2.5", giving 40 percent
    // and 2.5 seconds. Without a colon dSeconds keeps its value, so the plan's 0 default stays;
    // the percent must be 0..99.
    std::string strPercent = strArg, strSeconds;
    size_t nColon = strArg.find(':');
    if (nColon != std::string::npos) {
        strPercent = strArg.substr(0, nColon);
        strSeconds = strArg.substr(nColon + 1);
        if (!ReadSeconds(strSeconds, dSeconds))
            return false;
    }
    long long n = 0;
    if (!ReadInt(strPercent, 0, n) || n > 99)
        return false;
    nPercent = static_cast<int>(n);
    return true;
}

using FaultReader = std::function<bool(const std::string &, FaultPlan &)>;

struct FaultKind {
    const char *pszPrefix; // the spec up to and including its separator
    FaultReader fnRead;    // reads the rest of the spec
};

const std::vector<FaultKind> &FaultKinds()
{
    static const std::vector<FaultKind> s_vKinds = {
        {"error:",
         [](const std::string &s, FaultPlan &p) {
             // "error:7@50" gives error number 7 (at least 1) at 50 percent; each spec adds one
             // more line.
             size_t nAt = s.find('@');
             long long nNo = 0, nPercent = 0;
             if (nAt == std::string::npos || !ReadInt(s.substr(0, nAt), 1, nNo) ||
                 !ReadInt(s.substr(nAt + 1), 0, nPercent) || nPercent > 99)
                 return false;
             p.vErrors.push_back({static_cast<int>(nNo), static_cast<int>(nPercent)});
             return true;
         }},
        {"abort@",
         [](const std::string &s, FaultPlan &p) {
             double dUnused = 0;
             // A colon is rejected before parsing, so abort takes a percent only and the seconds
             // slot is a throwaway.
             return s.find(':') == std::string::npos && ReadPercentSeconds(s, p.nAbortPercent, dUnused);
         }},
        {"no-finished", [](const std::string &s, FaultPlan &p) { return s.empty() && (p.bNoFinished = true); }},
        {"status-hold@",
         [](const std::string &s, FaultPlan &p) { return ReadPercentSeconds(s, p.nHoldPercent, p.dHoldSeconds); }},
        {"status-refuse@",
         [](const std::string &s, FaultPlan &p) { return ReadPercentSeconds(s, p.nRefusePercent, p.dRefuseSeconds); }},
        {"start-refuse", [](const std::string &s, FaultPlan &p) { return s.empty() && (p.bRefuseStart = true); }},
        {"sftp-drop:",
         [](const std::string &s, FaultPlan &p) {
             size_t nAt = s.find('@');
             // Without '@', substr(0, npos) keeps the whole remainder as the name and nDropBytes
             // becomes -1, meaning half the file; "a.bin@1000" cuts at byte 1000. A later
             // sftp-drop spec replaces an earlier one.
             p.strDropName = s.substr(0, nAt);
             long long nBytes = -1;
             if (nAt != std::string::npos && !ReadInt(s.substr(nAt + 1), 1, nBytes))
                 return false;
             p.nDropBytes = nBytes;
             return !p.strDropName.empty();
         }},
        {"missing:", [](const std::string &s, FaultPlan &p) { return !s.empty() && p.setMissing.insert(s).second; }},
        {"wrong-size:",
         [](const std::string &s, FaultPlan &p) { return !s.empty() && p.setWrongSize.insert(s).second; }},
        {"late:",
         [](const std::string &s, FaultPlan &p) {
             size_t nColon = s.find(':');
             // "late:a.png" delays 5 seconds and "late:a.png:2.5" delays 2.5; the name ends at the
             // first colon, and a repeated name replaces its delay.
             double dSeconds = 5;
             if (nColon != std::string::npos && !ReadSeconds(s.substr(nColon + 1), dSeconds))
                 return false;
             std::string strName = s.substr(0, nColon);
             p.mapLate[strName] = dSeconds;
             return !strName.empty();
         }},
        {"slow:",
         [](const std::string &s, FaultPlan &p) {
             long long nMs = 0;
             // The delay runs from 1 ms to 600000 ms.
             if (!ReadInt(s, 1, nMs) || nMs > 600000)
                 return false;
             p.nSlowMs = static_cast<int>(nMs);
             return true;
         }},
        {"upgrade-refuse", [](const std::string &s, FaultPlan &p) { return s.empty() && (p.bRefuseUpgrade = true); }},
    };
    return s_vKinds;
}

} // namespace

bool ParseFault(const std::string &strSpec, FaultPlan &tPlan, std::string &strError)
{
    for (const FaultKind &tKind : FaultKinds()) {
        std::string strPrefix = tKind.pszPrefix;
        // compare with a length past the end of the spec compares only what exists, so a short
        // spec simply fails to match; none of these prefixes begins another.
        if (strSpec.compare(0, strPrefix.size(), strPrefix) != 0)
            continue;
        // The first matching prefix decides: a failing reader ends the search rather than letting
        // later kinds try.
        if (tKind.fnRead(strSpec.substr(strPrefix.size()), tPlan))
            return true;
        strError = "bad fault \"" + strSpec + "\"";
        return false;
    }
    strError = "unknown fault \"" + strSpec + "\"";
    return false;
}

const char *FaultHelpText()
{
    return "  error:N@P            an error line \"2#N#...\" once the scan reaches P percent\n"
           "  abort@P              the scan fails at P percent (final line code -100)\n"
           "  no-finished          the final line has code 100 but its text lacks \"Finished\"\n"
           "  status-hold@P[:S]    from P percent, status queries are accepted and never answered\n"
           "                       (for S seconds; without S until the scan is stopped)\n"
           "  status-refuse@P[:S]  from P percent the scan port refuses connections\n"
           "                       (for S seconds; without S until the next reboot)\n"
           "  start-refuse         \"API_start\" answers an error\n"
           "  sftp-drop:NAME[@B]   the SFTP connection is cut (TCP reset) when a read of NAME passes\n"
           "                       byte B (default: half the file); once per simulator run\n"
           "  missing:NAME         NAME is listed in the summary but never written\n"
           "  wrong-size:NAME      NAME is written with half its bytes, listed with its full size\n"
           "  late:NAME[:S]        NAME appears S seconds (default 5) after its notification\n"
           "  slow:MS              every command reply and every SFTP read waits MS milliseconds\n"
           "  upgrade-refuse       \"API_upgrade\" answers an error even when the package is there\n"
           "  NAME is a file name (h0_v0_color.jpg, any folder) or folder/file (depth/h0_v0_depth_0.png).\n";
}

bool FaultNamesFile(const std::string &strName, const std::string &strFolder, const std::string &strFile)
{
    // "depth/h0_v0_depth_0.png" matches only in folder depth, while "h0_v0_depth_0.png" matches
    // that file in any folder.
    return strName == strFile || strName == strFolder + "/" + strFile;
}
