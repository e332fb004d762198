// veskctl update / device upgrade: the update check and the firmware upgrade
// job of the console, without its dialogs, for support staff.
#include "app/config.h"
#include "app/ui_text.h"
#include "device/device_system.h"
#include "upgrade/firmware_upgrade.h"
#include "upgrade/update_check.h"
#include "upload/object_uploader.h"
#include "upload/oss_credentials.h"
#include "veskctl/veskctl_command.h"

#include <chrono>
#include <cstdio>
#include <thread>

// Declared at file scope, outside the anonymous namespace, so it has external linkage, unlike
// RunUpdate.
int RunDeviceUpgrade(const std::vector<std::string> &vArgs);

namespace
{

constexpr const char *UPDATE_USAGE = "update check [--packages]";
constexpr const char *DEVICE_UPGRADE_USAGE = "device upgrade FIRMWARE_FILE --md5 TEXT [--addr A] [--port N]";

void PrintItems(const VersionCatalogue &catalogue)
{
    std::vector<PackageItem> vItems;
    catalogue.NewestItems(vItems);
    printf("description %s, current unite version %s\n", catalogue.GetDescriptionStamp().c_str(),
           catalogue.GetUniteVersion().c_str());
    for (const PackageItem &t : vItems)
        printf("%s\tver %s\tfirmware %s\t%s\t%s\n", t.strUver.c_str(), t.strVer.c_str(), t.strDevVer.c_str(),
               t.strUrl.c_str(), t.strDevUrl.c_str());
}

int RunUpdate(const std::vector<std::string> &vArgs)
{
    bool bPackages = vArgs.size() == 2 && vArgs[1] == "--packages";
    // Only "check" and "check --packages" are accepted. For example, "check --foo" or "check x y"
    // exits 2.
    if (vArgs.empty() || vArgs[0] != "check" || (vArgs.size() > 1 && !bPackages)) {
        fprintf(stderr, "usage: veskctl %s\n", UPDATE_USAGE);
        return 2;
    }
    // Called only for its side effect, before the catalogue and the upgrade directories are
    // fetched; the result is discarded.
    GetConfig();
    VersionCatalogue &catalogue = GetCatalogue();
    const UpgradeDirs dirs = UpgradeDirs::FromConfig();
    if (bPackages) {
        // The full check writes its progress text to standard error. Exit 0 needs a description
        // and no failed download; nSelected, when non-negative, indexes vShown.
        UpdateCheckResult r =
            RunUpdateCheck(catalogue, dirs, [](const std::string &strText) { fputs(strText.c_str(), stderr); });
        PrintItems(catalogue);
        if (r.nSelected >= 0)
            printf("offered: %s\n", r.vShown[r.nSelected].strUver.c_str());
        return r.bDescription && r.nFailedDownloads == 0 ? 0 : 1;
    }
    // The plain check fetches only the description from the package bucket, then loads
    // VersionDesp.js from the work directory and prints its items.
    const OssCredentials tKeys = ReadOssCredentials();
    ObjectUploader uploader("", tKeys.strKeyId, tKeys.strKeySecret, PACKAGE_BUCKET);
    if (!DownloadDescription(uploader, dirs)) {
        fprintf(stderr, "veskctl: the description could not be fetched or did not match its .md5\n");
        return 1;
    }
    catalogue.LoadDescription(dirs.strWorkDir + "/VersionDesp.js");
    PrintItems(catalogue);
    return 0;
}

} // namespace

int RunDeviceUpgrade(const std::vector<std::string> &vArgs)
{
    FirmwareJob job;
    // Address, port and temporary folder come from the configuration; --addr and --port replace
    // the first two.
    job.strDeviceAddress = GetConfig().GetDeviceAddress();
    job.strSftpPort = GetConfig().GetDeviceDataPort();
    job.strTempDir = GetConfig().GetTempDir();
    // The arguments must start with "upgrade FIRMWARE_FILE"; options are read from index 2 in
    // pairs.
    bool bUsage = vArgs.size() < 2 || vArgs[0] != "upgrade";
    bool bMd5 = false;
    for (size_t i = 2; !bUsage && i < vArgs.size(); i += 2) {
        if (i + 1 >= vArgs.size())
            bUsage = true;
        else if (vArgs[i] == "--md5")
            job.tItem.strDevUpkgMd5 = vArgs[i + 1], bMd5 = true;
        else if (vArgs[i] == "--addr")
            job.strDeviceAddress = vArgs[i + 1];
        else if (vArgs[i] == "--port")
            job.strSftpPort = vArgs[i + 1];
        else
            bUsage = true;
    }
    // --md5 is required. For example, "upgrade fw.bin --addr A" exits 2, and so does a trailing
    // option with no value.
    if (bUsage || !bMd5) {
        fprintf(stderr, "usage: veskctl %s\n", DEVICE_UPGRADE_USAGE);
        return 2;
    }
    job.strFirmwarePath = vArgs[1];
    CUpgradeWaitState state;
    state.SetText(TrText("FirmwareUpgrade", FIRMWARE_WAIT_TEXT));
    // The job runs on a worker thread while this thread polls the shared wait state every 200 ms.
    // It prints the wait text to standard error only when that text has changed.
    std::thread worker([&] { RunFirmwareUpgradeJob(job, state); });
    std::string strText;
    while (!state.IsDone()) {
        if (state.TakeChangedText(strText))
            fprintf(stderr, "%s\n", strText.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Joined before nResult is read, so the worker's result is complete.
    worker.join();
    printf("%s\n", TrText("FirmwareUpgrade", job.nResult == 0 ? FIRMWARE_DONE_TEXT : FIRMWARE_FAILED_TEXT).c_str());
    std::string strClass, strSn, strVer, strMd5;
    // After a successful upgrade the device is asked for its identity at the address used. If that
    // fails, the version line is skipped but the exit code stays 0.
    if (job.nResult == 0 && GetDeviceIdentity(strClass, strSn, strVer, strMd5, job.strDeviceAddress))
        printf("firmware %s\n", strVer.c_str());
    return job.nResult == 0 ? 0 : 1;
}

// Registers only "update".
VESKCTL_COMMAND("update", UPDATE_USAGE, RunUpdate);
