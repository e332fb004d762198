// The update check of the upgrade manager: fetch and verify the description,
// load it, download the packages of the newest items, and pick the item to
// offer (the first newer than the installation's unite version).
#pragma once

#include "upgrade/package_download.h"

#include <vector>

struct UpdateCheckResult {
    std::vector<PackageItem> vShown; // at most 3, highest "uver" first
    int nSelected = -1;              // index into vShown, -1 for none
    int nFailedDownloads = 0;
    bool bDescription = false; // a verified description was loaded or kept
};

// Runs on any thread; every text for the operator goes to log.
UpdateCheckResult RunUpdateCheck(VersionCatalogue &catalogue, const UpgradeDirs &dirs, const UpgradeLog &log);
