// Paths in the /cygdrive form that the rsync/ssh pair of the upload takes.
#pragma once

#include <string>

// Every occurrence of the drive text before the first ':' ("C:") becomes
// "/cygdrive/C", then every '\\' becomes '/'. A path without ':' only has its
// backslashes turned.
std::string ToCygwinPath(const std::string &strPath);
