/*
 * Parses vesk-ossd's command line into OssdOptions and keeps the configured faults. Each --fault
 * spec becomes a FaultSpec with a known kind, a numeric argument and an optional one-shot flag.
 * Callers then ask FaultSet whether a fault fires for a given part (Fire), take the argument of
 * the first usable fault of a kind (FireAny), or read the delay of the slow fault (SlowMs). A
 * one-shot fault is claimed through an atomic compare-exchange, so two requests at the same time
 * cannot both trigger it.
 */
#include "ossd_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// The kinds --fault accepts; a "-once" suffix is removed before a kind is checked against this
// list.
const char *const kKinds[] = {"fail-part",  "drop-part", "lose-upload",   "fail-head",
                              "stall-head", "slow",      "slow-complete", "corrupt-complete"};

// Accepts a decimal number from 0 to 100000000 with nothing after it: "12" passes, while "12ms",
// "" and "-1" fail. strtol skips leading spaces, so " 5" also passes.
bool ParseInt(const std::string &strText, int &nValue)
{
    char *pEnd = nullptr;
    long n = strtol(strText.c_str(), &pEnd, 10);
    if (strText.empty() || *pEnd != '\0' || n < 0 || n > 100000000)
        return false;
    nValue = static_cast<int>(n);
    return true;
}

} // namespace

bool FaultSet::Add(const std::string &strSpec)
{
    // Splits at the first colon, kind before and argument after: "fail-part:3" gives kind
    // fail-part with argument 3.
    size_t nColon = strSpec.find(':');
    if (nColon == std::string::npos)
        return false;
    auto pFault = std::make_unique<FaultSpec>();
    pFault->strKind = strSpec.substr(0, nColon);
    const std::string kOnce = "-once";
    // The kind must be longer than the suffix, so a bare "-once" is not taken as a suffix with an
    // empty kind.
    if (pFault->strKind.size() > kOnce.size() &&
        pFault->strKind.compare(pFault->strKind.size() - kOnce.size(), kOnce.size(), kOnce) == 0) {
        pFault->bOnce = true;
        pFault->strKind.resize(pFault->strKind.size() - kOnce.size());
    }
    bool bKnown = false;
    for (const char *pszKind : kKinds)
        bKnown = bKnown || pFault->strKind == pszKind;
    // An unknown kind or a bad argument rejects the whole spec, and nothing is stored.
    if (!bKnown || !ParseInt(strSpec.substr(nColon + 1), pFault->nArg))
        return false;
    m_vFaults.push_back(std::move(pFault));
    return true;
}

// Matches on the kind and the exact part number. A repeating fault fires on every call; a one-shot
// fault fires only for its first caller, after which later calls move on to any further matching
// spec. For example, fail-part-once:3 together with fail-part:3 still fails part 3 every time.
bool FaultSet::Fire(const std::string &strKind, int nPart)
{
    for (auto &pFault : m_vFaults) {
        if (pFault->strKind != strKind || pFault->nArg != nPart)
            continue;
        if (!pFault->bOnce)
            return true;
        bool bExpected = false;
        // compare_exchange_strong moves bUsed from false to true for exactly one caller, even
        // across threads.
        if (pFault->bUsed.compare_exchange_strong(bExpected, true))
            return true;
    }
    return false;
}

// Ignores the argument when matching and returns it instead: the first usable spec's value, or -1
// when nothing is left to fire. Spent one-shot specs are skipped.
int FaultSet::FireAny(const std::string &strKind)
{
    for (auto &pFault : m_vFaults) {
        if (pFault->strKind != strKind)
            continue;
        if (!pFault->bOnce)
            return pFault->nArg;
        bool bExpected = false;
        if (pFault->bUsed.compare_exchange_strong(bExpected, true))
            return pFault->nArg;
    }
    return -1;
}

// Only the first slow spec counts, and bUsed is not consulted here, so a -once suffix makes no
// difference. 0 means no delay.
int FaultSet::SlowMs() const
{
    for (const auto &pFault : m_vFaults) {
        if (pFault->strKind == "slow")
            return pFault->nArg;
    }
    return 0;
}

void PrintOssdUsage()
{
    printf("usage: vesk-ossd --root DIR [--addr 127.0.0.1] --port N [--port-file FILE] --key ID:SECRET\n"
           "                 [--key ...] [--bucket NAME ...] [--reg-file FILE] [--max-skew SECONDS]\n"
           "                 [--reg-max BYTES] [--list-page N] [--fault SPEC ...]\n"
           "\n"
           "An object storage stand-in: buckets are folders under DIR (vesk-pjt and vesk-pkg\n"
           "when no --bucket is given), every request must carry a valid signature of one of\n"
           "the key pairs. POST /vesk/USER_CreateUpLoadPrj records its JSON body in the\n"
           "registration file (default DIR/.ossd/registrations.jsonl; refused with 400 once it\n"
           "would grow past --reg-max bytes, 16 MiB by default; a body over 64 KiB gets 413).\n"
           "--list-page N returns at most N parts or uploads per listing (1 to 1000), so that\n"
           "paging can be tried.\n"
           "--port 0 takes any free port; the port is printed as \"vesk-ossd: port N\" on\n"
           "standard output and, with --port-file, written to FILE once it is bound.\n"
           "\n"
           "faults (add \"-once\" to the kind to fire one time only, e.g. fail-part-once:3):\n"
           "  fail-part:N     part N is refused with 500 InternalError\n"
           "  drop-part:N     the connection is dropped in the middle of part N's body\n"
           "  lose-upload:N   when part N arrives its upload is forgotten (404 NoSuchUpload)\n"
           "  fail-head:N     HEAD requests are answered with status N (500 to 599)\n"
           "  stall-head:MS   HEAD requests wait MS milliseconds before their answer\n"
           "  slow:MS         every answer waits MS milliseconds\n"
           "  slow-complete:MS  a completion waits MS milliseconds while it assembles the object\n"
           "  corrupt-complete:0  a completed object reports a wrong x-oss-hash-crc64ecma\n");
}

bool ParseOssdOptions(int argc, char **argv, OssdOptions &tOptions, bool &bHelp)
{
    bHelp = false;
    // Every option except --help takes the next argument as its value, so a value may itself begin
    // with "--".
    for (int i = 1; i < argc; ++i) {
        std::string strArg = argv[i];
        // Help returns at once; it ignores the remaining arguments and skips the required-option
        // check.
        if (strArg == "--help" || strArg == "-h") {
            bHelp = true;
            return true;
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "vesk-ossd: %s needs a value\n", strArg.c_str());
            return false;
        }
        std::string strValue = argv[++i];
        bool bOk = true;
        if (strArg == "--root") {
            tOptions.strRoot = strValue;
        } else if (strArg == "--addr") {
            tOptions.strAddr = strValue;
        } else if (strArg == "--port") {
            // ParseInt already refuses negatives, so the accepted ports run from 0 to 65535.
            bOk = ParseInt(strValue, tOptions.nPort) && tOptions.nPort <= 65535;
        } else if (strArg == "--port-file") {
            tOptions.strPortFile = strValue;
        } else if (strArg == "--key") {
            // Splits at the first colon, so a secret may contain colons. An empty ID is refused,
            // an empty secret is accepted, and a repeated ID keeps its last secret.
            size_t nColon = strValue.find(':');
            bOk = nColon != std::string::npos && nColon > 0;
            if (bOk)
                tOptions.mapKeys[strValue.substr(0, nColon)] = strValue.substr(nColon + 1);
        } else if (strArg == "--bucket") {
            tOptions.vBuckets.push_back(strValue);
        } else if (strArg == "--reg-file") {
            tOptions.strRegFile = strValue;
        } else if (strArg == "--reg-max") {
            int nMax = 0;
            bOk = ParseInt(strValue, nMax);
            // ParseInt limits the size to 100000000 bytes.
            tOptions.nRegFileMax = nMax;
        } else if (strArg == "--max-skew") {
            bOk = ParseInt(strValue, tOptions.nMaxSkew);
        } else if (strArg == "--list-page") {
            bOk = ParseInt(strValue, tOptions.nListPage) && tOptions.nListPage >= 1 && tOptions.nListPage <= 1000;
        } else if (strArg == "--fault") {
            bOk = tOptions.tFaults.Add(strValue);
        } else {
            fprintf(stderr, "vesk-ossd: unknown option %s\n", strArg.c_str());
            return false;
        }
        if (!bOk) {
            fprintf(stderr, "vesk-ossd: bad value for %s: %s\n", strArg.c_str(), strValue.c_str());
            return false;
        }
    }
    // Checked after the loop, so options may come in any order.
    if (tOptions.strRoot.empty() || tOptions.nPort < 0 || tOptions.mapKeys.empty()) {
        fprintf(stderr, "vesk-ossd: --root, --port and --key are required (see --help)\n");
        return false;
    }
    // The defaults apply only when no --bucket was given; a single --bucket replaces both of them.
    if (tOptions.vBuckets.empty())
        tOptions.vBuckets = {"vesk-pjt", "vesk-pkg"};
    // Derived from the final --root value, whichever --root came last.
    if (tOptions.strRegFile.empty())
        tOptions.strRegFile = tOptions.strRoot + "/.ossd/registrations.jsonl";
    return true;
}
