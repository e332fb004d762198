// A small scanned project on disk for the packing tests: real JPEG exposures,
// depth PNGs, dynamic depth archives and summary files for each node.
#pragma once

#include "project/project.h"
#include "temp_dir.h"

#include <memory>
#include <string>
#include <vector>

class PackFixture
{
public:
    // The current directory becomes a start directory of its own while the
    // fixture lives (the project copies its calibration from there).
    PackFixture();
    ~PackFixture();

    // A project with nNodes nodes whose files follow the parameter string.
    CProject &Make(const std::string &strParam, int nNodes);
    CProject &Project() { return *m_pProject; }
    std::string Root() const { return m_dir.Sub("project"); }
    std::string NodeFolder(const std::string &strKind, int32_t nNodeId) const;
    std::string Zip(const std::string &strName) const;

private:
    void WriteNodeFiles(int32_t nNodeId);

    TempDir m_dir;
    char m_szOldDir[4096] = {};
    std::unique_ptr<CProject> m_pProject;
};

// The entry names of an archive as 7z lists them; empty when it cannot be read.
std::vector<std::string> ArchiveEntries(const std::string &strArchive);
