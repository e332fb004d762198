/*
 * Support code for the upgrade tests. It starts an OssTestEnv, lays out the package, "ns" and
 * start folders inside its temporary directory, and writes seeded pseudo-random packages, package
 * items with their MD5s and a JSON description under "src". Publish runs the publish script from
 * the source tree against the "root" data folder that StoredPath also reads, so a test can publish
 * what the Make helpers wrote and then inspect the stored objects. Only Start fills m_dirs, so
 * SideFiles and Dirs depend on a successful Start.
 */
#include "upgrade_test_env.h"

#include "app/async_exec.h"
#include "project/json_file.h"
#include "temp_dir.h"

#include <cstdlib>
#include <json/value.h>

// A non-empty VESK_RUNTIME_DIR wins; otherwise the folder of the running executable is used.
std::string RuntimeDir()
{
    const char *p = getenv("VESK_RUNTIME_DIR");
    if (p != nullptr && *p != '\0')
        return p;
    // Tests are built into the runtime folder.
    std::error_code ec;
    // If the link can't be read, the error code is set, the path is empty and the result is "".
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

std::string SourceDir()
{
    const char *p = getenv("VESK_SOURCE_DIR");
    // An unset or empty VESK_SOURCE_DIR falls back to the path fixed at build time.
    return p != nullptr && *p != '\0' ? p : VESK_SOURCE_DIR_BUILT;
}

bool UpgradeTestEnv::Start(const std::vector<std::string> &vOssdArgs)
{
    // On failure m_dirs keeps its previous value and no folders are created.
    if (!m_env.Start(vOssdArgs))
        return false;
    // A folder name holding "ns" before the package directory's own "ns".
    const std::string strNs = m_env.Dir().Sub("home/dns/ns");
    // The brace list fills the UpgradeDirs members in declaration order, so the package directory
    // must come first and the start folder last. create_directories on the package directory also
    // creates strNs.
    m_dirs = {strNs + "/ns_pkg", strNs, m_env.Dir().Sub("start")};
    std::filesystem::create_directories(m_dirs.strPackageDir);
    std::filesystem::create_directories(m_dirs.strStartDir);
    std::filesystem::create_directories(m_env.Dir().Sub("src"));
    return true;
}

int UpgradeTestEnv::Publish(const std::vector<std::string> &vArgs, std::string *pOutput)
{
    // The fixed options come before the caller's arguments, so the caller can't replace the data
    // root or the veskctl path.
    std::vector<std::string> vArgv = {"--data", m_env.Dir().Sub("root"), "--veskctl", RuntimeDir() + "/veskctl"};
    vArgv.insert(vArgv.end(), vArgs.begin(), vArgs.end());
    CAsyncExec exec;
    // -1 means the script could not be started.
    if (!exec.Execute(SourceDir() + "/tools/pkgpub/vesk-publish-update", vArgv))
        return -1;
    std::string strOut;
    // Each chunk of output is appended with a newline, so pOutput receives the text line by line.
    exec.Wait(30000, [&strOut](const std::string &strText, int, void *) {
        strOut += strText + "\n";
        return true;
    });
    if (pOutput != nullptr)
        *pOutput = strOut;
    return exec.GetExitCode();
}

std::string UpgradeTestEnv::MakePackage(const std::string &strName, size_t nSize, unsigned nSeed)
{
    std::string strPath = Source(strName);
    WriteTextFile(strPath, RandomBytes(nSize, nSeed));
    return strPath;
}

PackageItem UpgradeTestEnv::MakeItem(const std::string &strUver, const std::string &strDevVer, size_t nSize,
                                     unsigned nSeed)
{
    PackageItem t;
    t.strUver = strUver;
    // The version keeps only the text after the last dot: "1.0.7" gives "2.9.7". With no dot,
    // rfind gives npos, npos + 1 wraps to 0, and "17" gives "2.9.17".
    t.strVer = "2.9." + strUver.substr(strUver.rfind('.') + 1);
    t.strDevVer = strDevVer;
    t.strUrl = "VeskOperator_" + strUver + ".deb";
    t.strDevUrl = "firmware_" + strDevVer + ".gpg";
    // The 16-character form is the middle of the 32-character MD5. The same size and seed always
    // give the same bytes, and therefore the same digest.
    t.strMd5 = FileMd5(MakePackage(t.strUrl, nSize, nSeed), 16, true);
    // The device package is nSize / 2 + 1 bytes from the next seed, so it is never empty and
    // differs from the main package. For example, 1000 gives 501 bytes.
    t.strDevPkgMd5 = FileMd5(MakePackage(t.strDevUrl, nSize / 2 + 1, nSeed + 1), 16, true);
    // The full 32-character MD5 of the device file that was just written.
    t.strDevUpkgMd5 = FileMd5(Source(t.strDevUrl), 32, true);
    return t;
}

std::string UpgradeTestEnv::MakeDescription(const std::string &strStamp, const std::vector<PackageItem> &vItems,
                                            const std::string &strName)
{
    // Items appear in "opr_pkgs" in vector order. An empty vector still writes an empty array.
    Json::Value js(Json::objectValue);
    js["ver"] = strStamp;
    Json::Value jsItems(Json::arrayValue);
    for (const PackageItem &t : vItems) {
        Json::Value jsItem(Json::objectValue);
        jsItem["uver"] = t.strUver;
        jsItem["ver"] = t.strVer;
        jsItem["md5"] = t.strMd5;
        jsItem["url"] = t.strUrl;
        jsItem["dev_ver"] = t.strDevVer;
        jsItem["dev_url"] = t.strDevUrl;
        jsItem["dev_pkg_md5"] = t.strDevPkgMd5;
        jsItem["dev_upkg_md5"] = t.strDevUpkgMd5;
        jsItems.append(jsItem);
    }
    js["opr_pkgs"] = jsItems;
    std::string strPath = Source(strName);
    WriteJsonFile(strPath, js);
    return strPath;
}

std::vector<std::string> UpgradeTestEnv::SideFiles() const
{
    std::vector<std::string> vFiles;
    std::error_code ec;
    // With the error_code overload, a missing or unreadable folder gives an empty list instead of
    // throwing. The names come back in directory order, with no sorting.
    for (const auto &entry : std::filesystem::directory_iterator(m_dirs.strPackageDir, ec)) {
        std::string strName = entry.path().filename().string();
        // Requiring more than five characters excludes a file named just ".part".
        if (strName.size() > 5 && strName.compare(strName.size() - 5, 5, ".part") == 0)
            vFiles.push_back(strName);
    }
    return vFiles;
}

std::string MakeDeb(const std::string &strFolder, const std::string &strPackage, const std::string &strVersion)
{
    // ("/t", "foo", "1.2") builds the tree "/t/foo-1.2" and the archive "/t/foo-1.2.deb".
    const std::string strTree = strFolder + "/" + strPackage + "-" + strVersion;
    WriteTextFile(strTree + "/DEBIAN/control", "Package: " + strPackage + "\nVersion: " + strVersion +
                                                   "\nArchitecture: all\nMaintainer: Test <test@example.org>\n"
                                                   "Description: upgrade test package\n");
    WriteTextFile(strTree + "/usr/share/doc/" + strPackage + "-test/README", "test\n");
    const std::string strDeb = strTree + ".deb";
    int nExit = -1;
    // --root-owner-group stores the files as owned by root. A failed launch and a non-zero exit
    // both lead to "".
    if (!ShellRunAndWait("dpkg-deb", {"--root-owner-group", "--build", strTree, strDeb}, &nExit) || nExit != 0)
        return "";
    return strDeb;
}
