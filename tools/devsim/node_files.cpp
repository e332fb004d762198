/*
 * Puts one node's files into its folder with the file faults applied, and lists them for the
 * node's summary file. Put records the summary entry first, then withholds, halves or delays the
 * bytes as the fault plan says, or else stages and renames them into place. The fault plan and the
 * delayed writer are held by reference, so they must outlive this object.
 */
#include "node_files.h"

#include "file_drop.h"
#include "sim_log.h"

#include <sstream>

namespace
{

bool NamedIn(const std::set<std::string> &setNames, const std::string &strFolder, const std::string &strName)
{
    for (const std::string &s : setNames)
        if (FaultNamesFile(s, strFolder, strName))
            return true;
    return false;
}

} // namespace

CNodeFiles::CNodeFiles(std::string strNodeDir, std::string strStaging, const FaultPlan &tFaults, CDelayedWriter &tLate)
    : m_strNodeDir(std::move(strNodeDir)), m_strStaging(std::move(strStaging)), m_tFaults(tFaults), m_tLate(tLate)
{
}

bool CNodeFiles::Put(const std::string &strFolder, const std::string &strName, std::string strBytes,
                     const char *pszSummaryKind)
{
    // The entry is recorded before any fault, so a withheld or cut file is still listed at its
    // full size. For example, a 1000-byte file under wrong-size is written as 500 bytes but listed
    // as 1000.
    if (pszSummaryKind) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vEntries.push_back({pszSummaryKind, strName, strBytes.size()});
    }
    std::string strPath = m_strNodeDir + "/" + strFolder + "/" + strName;
    // Missing is checked first, so it wins over the other faults. Wrong-size comes before late, so
    // a late file is also cut.
    if (NamedIn(m_tFaults.setMissing, strFolder, strName)) {
        SimLog("file %s withheld (fault missing)", strPath.c_str());
        return true;
    }
    if (NamedIn(m_tFaults.setWrongSize, strFolder, strName)) {
        strBytes.resize(strBytes.size() / 2);
        SimLog("file %s cut to %zu bytes (fault wrong-size)", strPath.c_str(), strBytes.size());
    }
    for (const auto &[strLate, dSeconds] : m_tFaults.mapLate) {
        if (FaultNamesFile(strLate, strFolder, strName)) {
            SimLog("file %s due in %.1f s (fault late)", strPath.c_str(), dSeconds);
            m_tLate.WriteLater(strPath, std::move(strBytes), dSeconds);
            return true;
        }
    }
    bool bOk = DropFile(m_strStaging, strPath, strBytes);
    SimLog("file %s %s (%zu bytes)", bOk ? "written" : "NOT written", strPath.c_str(), strBytes.size());
    return bOk;
}

bool CNodeFiles::WriteSummary(const std::string &strNodeName)
{
    std::ostringstream out;
    for (const SummaryEntry &e : Entries())
        out << e.strKind << "," << e.strName << "," << e.nSize << "\n";
    std::string strPath = m_strNodeDir + "/" + strNodeName + ".js";
    bool bOk = DropFile(m_strStaging, strPath, out.str());
    SimLog("file %s %s (summary, %zu entries)", bOk ? "written" : "NOT written", strPath.c_str(), Entries().size());
    return bOk;
}

std::vector<SummaryEntry> CNodeFiles::Entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vEntries;
}
