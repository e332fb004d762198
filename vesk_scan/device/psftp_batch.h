// Words of a psftp batch file. psftp's batch syntax is not a shell's: a word
// is split at blanks unless it is in double quotes, and a quote inside a
// quoted word is written twice. A line end inside a word would start another
// command (a line beginning with '!' runs a local one), so words with control
// characters are refused before any batch is written.
#pragma once

#include <string>

// The word as a psftp batch line takes it; quoted only when it must be.
std::string PsftpBatchWord(const std::string &strWord);

// true when the text holds a control character and must not reach a batch file.
bool HasUnsafeBatchText(const std::string &strText);
