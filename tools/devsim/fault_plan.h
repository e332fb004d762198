// Faults the simulator injects, chosen on the command line (--fault SPEC).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct FaultPlan {
    struct ErrorLine {
        int nErrorNo = 0;
        int nPercent = 0;
    };
    std::vector<ErrorLine> vErrors; // "2#N#..." once progress reaches the percent
    int nAbortPercent = -1;         // final line "-100" at that percent
    bool bNoFinished = false;       // final line "100" whose text lacks "Finished"
    int nHoldPercent = -1;          // status queries accepted but not answered
    double dHoldSeconds = 0;        // 0: until the scan is stopped or the simulator ends
    int nRefusePercent = -1;        // scan port closed
    double dRefuseSeconds = 0;      // 0: until the next reboot
    bool bRefuseStart = false;
    std::string strDropName;               // SFTP connection dropped while this file is read
    int64_t nDropBytes = -1;               // -1: half the file
    std::set<std::string> setMissing;      // listed in the summary, never written
    std::set<std::string> setWrongSize;    // written short, listed with the full size
    std::map<std::string, double> mapLate; // written this many seconds after the notification
    int nSlowMs = 0;                       // every reply and every SFTP read waits this long
    bool bRefuseUpgrade = false;
};

// Adds one --fault SPEC to the plan; false with a reason when SPEC is not understood.
bool ParseFault(const std::string &strSpec, FaultPlan &tPlan, std::string &strError);

// The --help text of the fault specs.
const char *FaultHelpText();

// A fault names a file either as "folder/file" or as a bare file name that
// matches in every folder.
bool FaultNamesFile(const std::string &strName, const std::string &strFolder, const std::string &strFile);
