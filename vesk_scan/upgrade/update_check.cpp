/*
 * Runs one update check and reports every step through the log callback. It reads the object
 * storage keys, then downloads and verifies the description into the work directory and loads it
 * into the catalogue. It then downloads the packages of up to three newest items. The result tells
 * whether a description was loaded, how many downloads failed and which shown item to offer.
 */
#include "upgrade/update_check.h"

#include "app/file_utils.h"
#include "app/ui_text.h"
#include "upload/object_uploader.h"
#include "upload/oss_credentials.h"

UpdateCheckResult RunUpdateCheck(VersionCatalogue &catalogue, const UpgradeDirs &dirs, const UpgradeLog &log)
{
    UpdateCheckResult r;
    const std::string strCurrent = catalogue.GetUniteVersion();
    log(TrText("UpdateCheck", "\r\n当前版本:") + strCurrent + "\r\n");
    log(TrText("UpdateCheck", "\r\n扫描可用版本及固件...\r\n"));
    const OssCredentials tKeys = ReadOssCredentials();
    ObjectUploader uploader("", tKeys.strKeyId, tKeys.strKeySecret, PACKAGE_BUCKET);
    // Without a verified description the result stays empty, with bDescription false.
    if (!DownloadDescription(uploader, dirs)) {
        log(TrText("UpdateCheck", "获取升级信息失败,请检查互联网连接之后重试.\r\n"));
        return r;
    }
    const std::string strWorkDesp = dirs.strWorkDir + "/VersionDesp.js";
    if (!IsRegularFile(strWorkDesp)) {
        log(TrText("UpdateCheck", "下载升级信息失败,请检查互联网连接之后重试.\r\n"));
        return r;
    }
    log(TrText("UpdateCheck", "\r\n获取升级版本描述信息成功.\r\n"));
    catalogue.LoadDescription(strWorkDesp);
    // Set even when LoadDescription kept the catalogue unchanged because the file was not newer.
    r.bDescription = true;
    if (!catalogue.NewestItems(r.vShown)) {
        log(TrText("UpdateCheck", "\r\n未发现新版本\r\n"));
        log(TrText("UpdateCheck", "\r\n当前版本为最新版本.\r\n"));
        return r;
    }
    for (size_t i = 0; i < r.vShown.size(); ++i) {
        if (!DownloadPackages(uploader, r.vShown[i], dirs, log)) {
            ++r.nFailedDownloads;
            log(TrText("UpdateCheck", "\r\n下载升级包失败,请检查互联网连接之后重试.\r\n"));
        } else if (r.nSelected < 0 && CompareVersions(r.vShown[i].strUver, strCurrent) == 1) {
            r.nSelected = static_cast<int>(i);
        }
    }
    // "Latest version" is reported only when every download succeeded and no item was newer.
    if (r.nFailedDownloads == 0 && r.nSelected < 0)
        log(TrText("UpdateCheck", "\r\n当前版本为最新版本.\r\n"));
    return r;
}
