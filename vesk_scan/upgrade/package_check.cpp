/*
 * Compares a named file in the package directory with an expected short MD5 and reports it as
 * Missing, Mismatch or Verified. The operator and firmware checks differ only in which item fields
 * they pass.
 */
#include "upgrade/package_check.h"

#include "app/debug_trace.h"
#include "app/file_utils.h"
#include "upload/file_md5.h"

PackageState CheckPackageFile(const std::string &strPackageDir, const std::string &strName,
                              const std::string &strShortMd5)
{
    // A name with a slash, a backslash, "." or ".." counts as Missing, so no path outside the
    // folder is read.
    if (!IsPlainFileName(strName))
        return PackageState::Missing;
    const std::string strPath = strPackageDir + "/" + strName;
    if (!IsRegularFile(strPath))
        return PackageState::Missing;
    const std::string strActual = FileMd5(strPath, 16, true);
    // An empty expected MD5 gives Mismatch even for a present file.
    if (strShortMd5.empty() || strActual != strShortMd5) {
        DebugTrace("package %s: short MD5 <%s>, item says <%s>\n", strPath.c_str(), strActual.c_str(),
                   strShortMd5.c_str());
        return PackageState::Mismatch;
    }
    return PackageState::Verified;
}

PackageState CheckOperatorPackage(const PackageItem &tItem, const UpgradeDirs &dirs)
{
    return CheckPackageFile(dirs.strPackageDir, tItem.strUrl, tItem.strMd5);
}

PackageState CheckFirmwarePackage(const PackageItem &tItem, const UpgradeDirs &dirs)
{
    return CheckPackageFile(dirs.strPackageDir, tItem.strDevUrl, tItem.strDevPkgMd5);
}

const char *OperatorPackageRefusal(PackageState eState)
{
    switch (eState) {
    case PackageState::Missing:
        return PACKAGE_MISSING_TEXT;
    case PackageState::Mismatch:
        return PACKAGE_MISMATCH_TEXT;
    case PackageState::Verified:
        break;
    }
    // Verified, or any other value, gives an empty text.
    return "";
}
