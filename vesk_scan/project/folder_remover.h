// Removing node folders without making the operator wait.
#pragma once

#include <string>

// Removes the folder with everything in it. The folder is first renamed to a
// hidden name beside it, which is instant, so a folder of the same name can be
// made again at once (node ids are reused) without the slow deletion racing
// with new data; the renamed folder is then deleted on a background thread.
// A missing folder is nothing to do.
void RemoveFolderInBackground(const std::string &strFolder);

// Waits until every background removal has finished; false on time-out.
bool WaitForBackgroundRemovals(int nTimeoutMs);
