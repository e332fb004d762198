// Replacing a file so that a crash or power cut leaves either the old or the
// new content, never a mix: the data goes to a temporary file in the same
// folder, is flushed to disk, and is renamed over the old file.
#pragma once

#include <cstddef>
#include <string>

bool WriteFileAtomic(const std::string &strPath, const void *pData, size_t nSize);
bool WriteFileAtomic(const std::string &strPath, const std::string &strData);

// Tests only: called with the temporary file's path right before the rename,
// so that a test can interrupt a save at its most dangerous moment.
using AtomicWriteHook = void (*)(const std::string &strTempPath);
void SetAtomicWriteHook(AtomicWriteHook pfnHook);
