/*
 * Fetches the version description and the item packages from object storage. Each download goes
 * first to a ".part" side file, is checked against a short MD5 and only then renamed to the real
 * name. A failed or mismatching download therefore leaves the previous file in place and removes
 * its side file. FetchPackage skips the download when the local file already verifies. The
 * description is accepted only when its ".md5" companion's first line equals its short MD5; it is
 * then also copied into the work directory.
 */
#include "upgrade/package_download.h"

#include "app/config.h"
#include "app/debug_trace.h"
#include "app/ui_text.h"
#include "project/atomic_file.h"
#include "upgrade/package_check.h"
#include "upload/file_md5.h"
#include "upload/object_uploader.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{

std::string BaseName(const std::string &strPath)
{
    size_t nSlash = strPath.find_last_of('/');
    // "/a/ns/pkg" gives "pkg"; a path without a slash is returned whole.
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

std::string ParentOf(const std::string &strPath)
{
    size_t nSlash = strPath.find_last_of('/');
    // "/a/ns/pkg" gives "/a/ns"; a path without a slash gives an empty string.
    return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash);
}

std::string SidePath(const std::string &strPath)
{
    return strPath + ".part";
}

bool GetToSide(ObjectUploader &uploader, const std::string &strKey, const std::string &strPath)
{
    if (uploader.GetObjectToFile(strKey, SidePath(strPath)))
        return true;
    // A failed get removes whatever partial side file it left.
    unlink(SidePath(strPath).c_str());
    return false;
}

// The companion's first line, at most 126 characters, its line end included.
bool ReadFirstLine(const std::string &strPath, std::string &strLine)
{
    FILE *pFile = fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return false;
    // 127 bytes let fgets read at most 126 characters plus the terminator.
    char szLine[127] = {};
    bool bRead = fgets(szLine, sizeof(szLine), pFile) != nullptr;
    fclose(pFile);
    // An empty file still returns true, with an empty line; only a failed open returns false.
    strLine = bRead ? szLine : "";
    return true;
}

std::string ReadWholeFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One package of an item: nothing to do when present and matching.
bool FetchPackage(ObjectUploader &uploader, const PackageItem &tItem, const std::string &strName,
                  const std::string &strShortMd5, const UpgradeDirs &dirs, const UpgradeLog &log,
                  const char *pszStartFormat, const std::string &strShownVer, const char *pszOk, const char *pszFailed)
{
    if (!IsPlainFileName(strName)) {
        DebugTrace("package name <%s> refused\n", strName.c_str());
        return false;
    }
    const std::string strPath = dirs.strPackageDir + "/" + strName;
    // A package already present with the right short MD5 is not downloaded again.
    if (CheckPackageFile(dirs.strPackageDir, strName, strShortMd5) == PackageState::Verified)
        return true;
    char szText[512];
    // The format must take exactly one string; longer texts are cut at 511 characters.
    snprintf(szText, sizeof(szText), pszStartFormat, strShownVer.c_str());
    log(szText);
    // The object key comes from the item's uver, not from its shown version.
    bool bOk = DownloadVerified(uploader, PackageObjectKey(tItem.strUver, strName), strPath, strShortMd5);
    log(bOk ? pszOk : pszFailed);
    return bOk;
}

} // namespace

UpgradeDirs UpgradeDirs::FromConfig()
{
    const CConfig &config = GetConfig();
    return {config.GetPackageDir(), config.GetWorkDir(), config.GetStartDir()};
}

bool IsPlainFileName(const std::string &strName)
{
    return !strName.empty() && strName != "." && strName != ".." && strName.find('/') == std::string::npos &&
           strName.find('\\') == std::string::npos;
}

std::string PackageDirObjectKey(const std::string &strPackageDir, const std::string &strName)
{
    const std::string strPath = strPackageDir + "/" + strName;
    // Only the tail from the package directory's parent "ns" counts: a user or
    // folder name holding "ns" earlier in the path must not shift the key.
    const std::string strParent = ParentOf(strPackageDir);
    if (BaseName(strParent) == "ns")
        return ObjectUploader::ObjectKeyFromPath("ns/" + BaseName(strPackageDir) + "/" + strName, "ns");
    return ObjectUploader::ObjectKeyFromPath(strPath, "ns");
}

std::string PackageObjectKey(const std::string &strUver, const std::string &strName)
{
    // uver "3" and "x.gpg" give "ns_pkg/ver3/x.gpg".
    return "ns_pkg/ver" + strUver + "/" + strName;
}

bool DownloadVerified(ObjectUploader &uploader, const std::string &strKey, const std::string &strPath,
                      const std::string &strShortMd5)
{
    const std::string strSide = SidePath(strPath);
    if (!GetToSide(uploader, strKey, strPath))
        return false;
    // An empty expected MD5 always rejects, and the side file is removed.
    if (strShortMd5.empty() || FileMd5(strSide, 16, true) != strShortMd5) {
        DebugTrace("%s: short MD5 does not match <%s>\n", strKey.c_str(), strShortMd5.c_str());
        unlink(strSide.c_str());
        return false;
    }
    // On POSIX, rename replaces an existing file of that name in one step, so readers see either
    // the old or the new package.
    if (rename(strSide.c_str(), strPath.c_str()) != 0) {
        unlink(strSide.c_str());
        return false;
    }
    return true;
}

bool DownloadDescription(ObjectUploader &uploader, const UpgradeDirs &dirs)
{
    const std::string strDesp = dirs.strPackageDir + "/VersionDesp.js";
    const std::string strMd5 = strDesp + ".md5";
    const std::string strDespKey = PackageDirObjectKey(dirs.strPackageDir, "VersionDesp.js");
    const std::string strMd5Key = PackageDirObjectKey(dirs.strPackageDir, "VersionDesp.js.md5");
    DebugTrace("despFileOnOss=<%s>,despFile=<%s>\n", strDespKey.c_str(), strDesp.c_str());
    if (!GetToSide(uploader, strDespKey, strDesp)) {
        DebugTrace("download desp file failed\n");
        return false;
    }
    // Removes both side files; used on every failure after the first get.
    auto Discard = [&] {
        unlink(SidePath(strDesp).c_str());
        unlink(SidePath(strMd5).c_str());
    };
    if (!GetToSide(uploader, strMd5Key, strMd5)) {
        DebugTrace("download desp md5 file failed\n");
        Discard();
        return false;
    }
    std::string strLine;
    if (!ReadFirstLine(SidePath(strMd5), strLine)) {
        Discard();
        return false;
    }
    // Exactly the short MD5: a line end or anything else rejects the description.
    if (strLine != FileMd5(SidePath(strDesp), 16, true)) {
        DebugTrace("desp md5 verify failed\n");
        Discard();
        return false;
    }
    // The companion is renamed first, then the description; only after both renames is the
    // description copied to the work directory.
    if (rename(SidePath(strMd5).c_str(), strMd5.c_str()) != 0 ||
        rename(SidePath(strDesp).c_str(), strDesp.c_str()) != 0) {
        Discard();
        return false;
    }
    WriteFileAtomic(dirs.strWorkDir + "/VersionDesp.js", ReadWholeFile(strDesp));
    return true;
}

bool DownloadPackages(ObjectUploader &uploader, const PackageItem &tItem, const UpgradeDirs &dirs,
                      const UpgradeLog &log)
{
    // Both packages are fetched even when the first fails, and the result is true only when both
    // succeed.
    bool bOpr = FetchPackage(uploader, tItem, tItem.strUrl, tItem.strMd5, dirs, log,
                             TrText("PackageDownload", "\r\n下载安装包[%s]，请等待...\r\n").c_str(), tItem.strVer,
                             TrText("PackageDownload", "下载操作软件安装包成功\r\n").c_str(),
                             TrText("PackageDownload", "下载操作软件安装中断\r\n").c_str());
    bool bDev = FetchPackage(uploader, tItem, tItem.strDevUrl, tItem.strDevPkgMd5, dirs, log,
                             TrText("PackageDownload", "\r\n下载扫描设备固件[%s]，请等待...\r\n").c_str(),
                             tItem.strDevVer, TrText("PackageDownload", "下载扫描设备固件成功\r\n").c_str(),
                             TrText("PackageDownload", "下载扫描设备固件中断\r\n").c_str());
    return bOpr && bDev;
}
