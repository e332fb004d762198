// Command line of vesk-ossd and the faults it can inject.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One injected fault: "KIND:N" or "KIND-once:N".
struct FaultSpec {
    std::string
        strKind;  // fail-part, drop-part, lose-upload, fail-head, stall-head, slow, slow-complete, corrupt-complete
    int nArg = 0; // part number, HTTP status for fail-head, or milliseconds
    bool bOnce = false;
    std::atomic<bool> bUsed{false};
};

class FaultSet
{
public:
    bool Add(const std::string &strSpec);
    // True when a fault of this kind applies to part nPart (a "once" fault fires one time only).
    bool Fire(const std::string &strKind, int nPart);
    // The argument of the first fault of this kind that still applies (a "once"
    // fault is used up by it), or -1.
    int FireAny(const std::string &strKind);
    int SlowMs() const;

private:
    std::vector<std::unique_ptr<FaultSpec>> m_vFaults;
};

struct OssdOptions {
    std::string strRoot;
    std::string strAddr = "127.0.0.1";
    int nPort = -1;                             // 0: any free port
    std::string strPortFile;                    // the port listened on, written once it is bound
    std::map<std::string, std::string> mapKeys; // id -> secret
    std::vector<std::string> vBuckets;
    std::string strRegFile;         // registrations, one JSON line each
    int64_t nRegFileMax = 16 << 20; // registrations refused beyond this size
    int nMaxSkew = 15 * 60;
    int nListPage = 1000; // most parts or uploads in one listing (the service's own limit is 1000)
    FaultSet tFaults;
};

// Fills tOptions; false with a message on standard error for a bad command line.
// bHelp is set for --help.
bool ParseOssdOptions(int argc, char **argv, OssdOptions &tOptions, bool &bHelp);
void PrintOssdUsage();
