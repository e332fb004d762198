// Replacing a file so that a crash or power cut leaves either the old or the
// new content, never a mix: the data goes to a temporary file in the same
// folder, is flushed to disk, and is renamed over the old file.
#pragma once

#include <cstddef>
#include <string>

// The temporary file is named strPath + ".tmp-<pid>-XXXXXX": a crash leaves it
// behind, and RemoveStaleSideFiles knows it by the pid that no longer runs.
bool WriteFileAtomic(const std::string &strPath, const void *pData, size_t nSize);
bool WriteFileAtomic(const std::string &strPath, const std::string &strData);

// Tests only: called with the temporary file's path right before the rename,
// so that a test can interrupt a save at its most dangerous moment.
using AtomicWriteHook = void (*)(const std::string &strTempPath);
void SetAtomicWriteHook(AtomicWriteHook pfnHook);

// Removes the temporary files a killed writer of strFolder/strName left
// ("strName.tmp-<pid>-*" whose process has ended; older names without a pid
// once they are a minute old). Returns how many were removed.
int RemoveStaleSideFiles(const std::string &strFolder, const std::string &strName);

// Whether the side file or folder of a writer with this pid may be removed:
// the process has ended (or is not ours to signal and not alive).
bool IsWriterGone(long nPid);
