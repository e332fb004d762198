// Whether a package in the package directory is the one an item describes.
// Nothing is installed or sent to the device unless it is: a download that
// failed leaves an older file of the same name in place, and that file must
// never pass for the new one.
#pragma once

#include "app/ui_text.h"
#include "upgrade/package_download.h"

#include <string>

enum class PackageState {
    Verified, // present, and its short MD5 is the item's
    Missing,  // no such file here (or a name that points outside the folder)
    Mismatch, // present, but another file than the item's (or the item gives no MD5)
};

// The file strName in strPackageDir against the short MD5 strShortMd5.
PackageState CheckPackageFile(const std::string &strPackageDir, const std::string &strName,
                              const std::string &strShortMd5);
// The item's operator package ("url" against "md5").
PackageState CheckOperatorPackage(const PackageItem &tItem, const UpgradeDirs &dirs);
// The item's firmware package ("dev_url" against "dev_pkg_md5").
PackageState CheckFirmwarePackage(const PackageItem &tItem, const UpgradeDirs &dirs);

// What the operator is told when an operator package is refused.
constexpr const char *PACKAGE_MISSING_TEXT =
    QT_TRANSLATE_NOOP("PackageCheck", "本地未发现该版本的安装包，请点击“检测升级包”重新下载后再安装!");
constexpr const char *PACKAGE_MISMATCH_TEXT = QT_TRANSLATE_NOOP(
    "PackageCheck", "本地安装包校验失败(下载不完整或为旧版本文件)，请点击“检测升级包”重新下载后再安装!");
// The same for the firmware package before a device upgrade.
constexpr const char *FIRMWARE_MISMATCH_TEXT =
    QT_TRANSLATE_NOOP("PackageCheck", "本地固件校验失败,请进入软件升级管理中重新扫描下载固件.");

// The refusal text for an operator package, empty when it is verified.
const char *OperatorPackageRefusal(PackageState eState);
