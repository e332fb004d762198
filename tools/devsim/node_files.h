// The files of one scanned node on the device: written into the node folder,
// recorded for the summary file, with the file faults applied on the way.
#pragma once

#include "delayed_writer.h"
#include "fault_plan.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct SummaryEntry {
    std::string strKind; // "color", "depth2", ...
    std::string strName; // "h0_v0_color.jpg"
    uint64_t nSize = 0;
};

class CNodeFiles
{
public:
    // strNodeDir is the real folder of "/project/<guid>/input/location_NN".
    CNodeFiles(std::string strNodeDir, std::string strStaging, const FaultPlan &tFaults, CDelayedWriter &tLate);

    // Puts folder/name. A non-null summary kind lists the file in the summary
    // with its full size. False only when the file could not be written.
    bool Put(const std::string &strFolder, const std::string &strName, std::string strBytes,
             const char *pszSummaryKind);
    // Writes "<node>.js" into the node folder: "kind,filename,size" per line.
    bool WriteSummary(const std::string &strNodeName);
    std::vector<SummaryEntry> Entries() const;
    const std::string &NodeDir() const { return m_strNodeDir; }

private:
    std::string m_strNodeDir;
    std::string m_strStaging;
    const FaultPlan &m_tFaults;
    CDelayedWriter &m_tLate;
    mutable std::mutex m_mutex;
    std::vector<SummaryEntry> m_vEntries;
};
