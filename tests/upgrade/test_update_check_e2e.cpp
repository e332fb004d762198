// The update check against the object storage stand-in, filled with the
// publish script: a newer item is downloaded and offered; a description whose
// ".md5" companion is wrong is rejected and the old catalogue kept; a package
// that arrives cut short or damaged never takes its real name.
#include "app/async_exec.h"
#include "upgrade/update_check.h"
#include "upgrade_test_env.h"
#include "upload/object_uploader.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

// Any existing entry counts, file or directory; every stat failure reads as absent.
bool Exists(const std::string &strPath)
{
    struct stat st {
    };
    return stat(strPath.c_str(), &st) == 0;
}

class UpdateCheckE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_env.Start()) << m_env.Oss().Ossd().Log();
        m_catalogue.Configure("2.9.2", "opr", false);
    }
    UpdateCheckResult Check()
    {
        // The log is cleared first, so LogHas only ever sees the last check's messages.
        m_strLog.clear();
        return RunUpdateCheck(m_catalogue, m_env.Dirs(), [this](const std::string &s) { m_strLog += s; });
    }
    bool LogHas(const std::string &strText) const { return m_strLog.find(strText) != std::string::npos; }
    std::string Pkg(const std::string &strName) const { return m_env.Dirs().strPackageDir + "/" + strName; }
    // Publishes one description plus, for every item, both its operator package and its device
    // file under the item's uver; a non-zero exit of the publish script fails the test and prints
    // its output.
    void PublishItems(const std::string &strStamp, const std::vector<PackageItem> &vItems)
    {
        std::vector<std::string> vArgs = {"--desc", m_env.MakeDescription(strStamp, vItems)};
        for (const PackageItem &t : vItems) {
            for (const std::string &strName : {t.strUrl, t.strDevUrl}) {
                vArgs.insert(vArgs.end(), {"--package", t.strUver, m_env.Source(strName)});
            }
        }
        std::string strOut;
        ASSERT_EQ(m_env.Publish(vArgs, &strOut), 0) << strOut;
    }

    UpgradeTestEnv m_env;
    VersionCatalogue m_catalogue;
    std::string m_strLog;
};

TEST_F(UpdateCheckE2E, NewerItemIsDownloadedWholeAndOffered)
{
    PackageItem tNew = m_env.MakeItem("2.9.5", "1.5.0", 700000, 1); // more than one part's length
    PackageItem tOld = m_env.MakeItem("2.9.1", "1.4.2", 3000, 7);
    // One item newer and one older than 2.9.2; both are downloaded and both are shown.
    PublishItems("20240601120000", {tNew, tOld});

    UpdateCheckResult r = Check();
    ASSERT_EQ(r.vShown.size(), 2u) << m_strLog;
    EXPECT_EQ(r.vShown[0].strUver, "2.9.5");
    // Index 0 is 2.9.5, the newest shown item and the only one above 2.9.2.
    EXPECT_EQ(r.nSelected, 0);
    EXPECT_EQ(r.nFailedDownloads, 0);
    for (const PackageItem &t : {tNew, tOld})
        for (const std::string &strName : {t.strUrl, t.strDevUrl})
            EXPECT_EQ(ReadTextFile(Pkg(strName)), ReadTextFile(m_env.Source(strName))) << strName;
    // Messages are framed with CR LF, so the expected texts carry those exact separators.
    EXPECT_TRUE(LogHas("\r\n当前版本:2.9.2\r\n"));
    EXPECT_TRUE(LogHas("\r\n获取升级版本描述信息成功.\r\n"));
    EXPECT_TRUE(LogHas("\r\n下载安装包[2.9.5]，请等待...\r\n下载操作软件安装包成功\r\n"));
    EXPECT_TRUE(LogHas("\r\n下载扫描设备固件[1.5.0]，请等待...\r\n下载扫描设备固件成功\r\n"));
    EXPECT_FALSE(LogHas("当前版本为最新版本"));
    // The verified description sits in both folders, its companion beside it.
    const std::string strDesp = ReadTextFile(m_env.Source("VersionDesp.js"));
    EXPECT_EQ(ReadTextFile(m_env.Dirs().strWorkDir + "/VersionDesp.js"), strDesp);
    // The companion saved beside the package-directory copy is the 16-character form of the file's
    // MD5 from FileMd5.
    EXPECT_EQ(ReadTextFile(Pkg("VersionDesp.js.md5")), FileMd5(m_env.Source("VersionDesp.js"), 16, true));
    // No partial or side file is left once every download has succeeded.
    EXPECT_TRUE(m_env.SideFiles().empty());

    // Again: the same items, nothing fetched a second time.
    const int nGets = m_env.Oss().Ossd().CountLogLines("/ns_pkg/ver");
    r = Check();
    ASSERT_EQ(r.vShown.size(), 2u);
    EXPECT_EQ(r.nSelected, 0);
    EXPECT_FALSE(LogHas("下载安装包"));
    EXPECT_EQ(m_env.Oss().Ossd().CountLogLines("/ns_pkg/ver"), nGets);
}

TEST_F(UpdateCheckE2E, NoNewerItemSaysTheVersionIsCurrent)
{
    // The only item equals the current version, so nothing is newer.
    PublishItems("20240601120000", {m_env.MakeItem("2.9.2", "1.4.2", 2000, 3)});
    UpdateCheckResult r = Check();
    ASSERT_EQ(r.vShown.size(), 1u) << m_strLog;
    EXPECT_EQ(r.nSelected, -1); // 2.9.2 is not newer than itself
    EXPECT_TRUE(LogHas("\r\n当前版本为最新版本.\r\n"));
}

// A good first description is loaded, then a newer one is published with a bad companion in each
// case; every case must leave the catalogue, both description copies and the package directory as
// they were.
TEST_F(UpdateCheckE2E, WrongCompanionRejectsTheDescriptionAndKeepsTheCatalogue)
{
    PackageItem tFirst = m_env.MakeItem("2.9.3", "1.4.3", 2000, 11);
    PublishItems("20240101000000", {tFirst});
    ASSERT_EQ(Check().vShown.size(), 1u) << m_strLog;
    // The accepted work copy is kept to show it is never overwritten by the rejected description.
    const std::string strWorkDesp = ReadTextFile(m_env.Dirs().strWorkDir + "/VersionDesp.js");

    PackageItem tSecond = m_env.MakeItem("2.9.9", "1.9.0", 2000, 12);
    // The new description carries a later stamp and a newer item, so only the companion check can
    // stop it.
    const std::string strNewDesp = m_env.MakeDescription("20250101000000", {tSecond}, "new.js");
    // The correct 16-character MD5; every case below varies it, so even a trailing line end or
    // upper-case hex counts as a mismatch.
    const std::string strMd5 = FileMd5(strNewDesp, 16, true);
    std::string strUpper = strMd5;
    for (char &c : strUpper)
        c = static_cast<char>(toupper(c));
    const struct {
        const char *pszCase;
        std::string strCompanion;
    } cases[] = {
        {"line feed", strMd5 + "\n"},
        {"CR LF", strMd5 + "\r\n"},
        {"upper case", strUpper},
        {"other MD5", "0123456789abcdef"},
        {"empty", ""},
        {"32 characters", FileMd5(strNewDesp, 32, true)},
        {"missing", ""},
    };
    // The new description is published once; only its companion changes from case to case.
    std::string strOut;
    ASSERT_EQ(m_env.Publish({"--object", "ns_pkg/VersionDesp.js", strNewDesp}, &strOut), 0) << strOut;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        WriteTextFile(m_env.Source("companion"), c.strCompanion);
        ASSERT_EQ(m_env.Publish({"--object", "ns_pkg/VersionDesp.js.md5", m_env.Source("companion")}, &strOut), 0)
            << strOut;
        if (std::string(c.pszCase) == "missing")
            std::filesystem::remove(m_env.StoredPath("ns_pkg/VersionDesp.js.md5"));
        UpdateCheckResult r = Check();
        EXPECT_TRUE(LogHas("获取升级信息失败,请检查互联网连接之后重试.\r\n")) << m_strLog;
        EXPECT_TRUE(r.vShown.empty());
        // The stamp still belongs to the first description, showing the later one never replaced
        // the items.
        EXPECT_EQ(m_catalogue.GetDescriptionStamp(), "20240101000000");
        PackageItem tItem;
        EXPECT_TRUE(m_catalogue.FindItem("2.9.3", tItem));
        EXPECT_FALSE(m_catalogue.FindItem("2.9.9", tItem));
        EXPECT_EQ(ReadTextFile(m_env.Dirs().strWorkDir + "/VersionDesp.js"), strWorkDesp);
        // The package-directory copy is also left at the first description.
        EXPECT_EQ(ReadTextFile(Pkg("VersionDesp.js")), strWorkDesp);
        // The rejected description's package is never fetched.
        EXPECT_FALSE(Exists(Pkg(tSecond.strUrl)));
        EXPECT_TRUE(m_env.SideFiles().empty());
    }
}

TEST_F(UpdateCheckE2E, PackageCutShortOrDamagedNeverTakesItsName)
{
    PackageItem tItem = m_env.MakeItem("2.9.4", "1.4.4", 600000, 21);
    PublishItems("20240301000000", {tItem});
    const std::string strStored = m_env.StoredPath("ns_pkg/ver2.9.4/" + tItem.strUrl);
    const std::string strWhole = ReadTextFile(strStored);
    const struct {
        const char *pszCase;
        std::string strServed;
    } cases[] = {
        // The stand-in announces the whole length and the connection ends early.
        {"cut short", strWhole.substr(0, strWhole.size() / 3)},
        {"same length, other bytes", RandomBytes(strWhole.size(), 99)},
    };
    ObjectUploader uploader("", kOssTestKeyId, kOssTestKeySecret, PACKAGE_BUCKET);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        // A side file an earlier interrupted run left behind is not trusted either.
        WriteTextFile(Pkg(tItem.strUrl + ".part"), strWhole);
        // Both final names are removed so each case starts without a package on disk.
        std::filesystem::remove(Pkg(tItem.strUrl));
        std::filesystem::remove(Pkg(tItem.strDevUrl));
        WriteTextFile(strStored, c.strServed);
        std::string strLog;
        // The operator package fails while the device file succeeds, and one failure is enough for
        // the whole call to return false.
        EXPECT_FALSE(DownloadPackages(uploader, tItem, m_env.Dirs(), [&](const std::string &s) { strLog += s; }));
        EXPECT_NE(strLog.find("下载操作软件安装中断\r\n"), std::string::npos) << strLog;
        EXPECT_NE(strLog.find("下载扫描设备固件成功\r\n"), std::string::npos) << strLog;
        // Neither the bad bytes nor the planted side file may appear under the package's own name,
        // and no side file is left behind.
        EXPECT_FALSE(Exists(Pkg(tItem.strUrl)));
        EXPECT_TRUE(m_env.SideFiles().empty());
    }
    // Served whole again, the next check takes it.
    WriteTextFile(strStored, strWhole);
    EXPECT_TRUE(DownloadPackages(uploader, tItem, m_env.Dirs(), [](const std::string &) {}));
    EXPECT_EQ(ReadTextFile(Pkg(tItem.strUrl)), ReadTextFile(m_env.Source(tItem.strUrl)));
}

TEST_F(UpdateCheckE2E, DescriptionKeysComeFromThePackageDirectorysOwnNsFolder)
{
    // "dns" earlier in the path must not shift the key.
    EXPECT_EQ(PackageDirObjectKey(m_env.Dirs().strPackageDir, "VersionDesp.js"), "ns_pkg/VersionDesp.js");
    // The path contains an "ns" directory before "ns_pkg"; the key still begins at the package
    // directory's own folder.
    EXPECT_EQ(PackageDirObjectKey("/x/ns/ns_pkg", "VersionDesp.js.md5"), "ns_pkg/VersionDesp.js.md5");
    // Package keys add a "ver" prefix to the uver between the folder and the file name.
    EXPECT_EQ(PackageObjectKey("2.9.5", "a.deb"), "ns_pkg/ver2.9.5/a.deb");
    // Names from the description that would leave the package directory are refused.
    PackageItem tBad = m_env.MakeItem("2.9.6", "1.4.6", 1000, 31);
    // A name with a parent component from the description must be refused before anything is
    // written.
    tBad.strUrl = "../escaped.deb";
    ObjectUploader uploader("", kOssTestKeyId, kOssTestKeySecret, PACKAGE_BUCKET);
    EXPECT_FALSE(DownloadPackages(uploader, tBad, m_env.Dirs(), [](const std::string &) {}));
    // The refused name leaves no file in the work directory either.
    EXPECT_FALSE(Exists(m_env.Dirs().strWorkDir + "/escaped.deb"));
}

// veskctl killed in the middle of a package download (a slow server) leaves
// nothing under the package's name; the next run completes it.
TEST(UpdateCheckVeskctl, InterruptedRunLeavesNoTrustedPackage)
{
    UpgradeTestEnv env;
    ASSERT_TRUE(env.Start({"--fault", "slow:400"}));
    PackageItem tItem = env.MakeItem("2.9.7", "1.4.7", 200000, 41);
    std::string strOut;
    ASSERT_EQ(env.Publish({"--desc", env.MakeDescription("20240501000000", {tItem}), "--package", "2.9.7",
                           env.Source(tItem.strUrl), "--package", "2.9.7", env.Source(tItem.strDevUrl)},
                          &strOut),
              0)
        << strOut;
    WriteTextFile(env.RegistryPath(), "oss_endpoint=" + env.Oss().Ossd().Endpoint() +
                                          "\nunite_ver=2.9.2\nopr_class=opr\n" + OssTestKeyRegistryLines());
    // veskctl's package directory follows XDG_DATA_HOME, which is why the expected path below sits
    // under this directory's "ns/ns_pkg".
    setenv("XDG_DATA_HOME", env.Oss().Dir().Sub("xdg").c_str(), 1);
    const std::string strPkg = env.Oss().Dir().Sub("xdg/ns/ns_pkg/") + tItem.strUrl;

    CAsyncExec exec;
    // Once output contains this text the run's result becomes 5; the assert after Wait relies on
    // that to know the download had started.
    exec.AddMatcher("下载安装包[", 5); // the package GET is under way: stop there
    ASSERT_TRUE(exec.Execute(RuntimeDir() + "/veskctl", {"update", "check", "--packages"}));
    exec.Wait(30000);
    ASSERT_EQ(exec.GetResult(), 5);
    // The process is killed during the package download, before it can finish.
    exec.Terminate();
    // A killed download leaves nothing under the package's real name.
    EXPECT_FALSE(Exists(strPkg));

    CAsyncExec again;
    ASSERT_TRUE(again.Execute(RuntimeDir() + "/veskctl", {"update", "check", "--packages"}));
    std::string strList;
    again.Wait(60000, [&](const std::string &strText, int, void *) {
        strList += strText + "\n";
        return true;
    });
    EXPECT_EQ(again.GetExitCode(), 0) << strList;
    // "offered:" is a data line, printed the same in every locale.
    EXPECT_NE(strList.find("offered: 2.9.7"), std::string::npos) << strList;
    // The second run completes the package from scratch to the published bytes.
    EXPECT_EQ(ReadTextFile(strPkg), ReadTextFile(env.Source(tItem.strUrl)));
    unsetenv("XDG_DATA_HOME");
}

// veskctl's texts follow the locale (LC_ALL, LC_MESSAGES, LANG), its data
// lines stay as they are.
TEST(UpdateCheckVeskctl, PrintsItsTextsInTheLanguageOfTheLocale)
{
    UpgradeTestEnv env;
    ASSERT_TRUE(env.Start());
    std::string strOut;
    ASSERT_EQ(env.Publish({"--desc", env.MakeDescription("20240501000000", {})}, &strOut), 0) << strOut;
    WriteTextFile(env.RegistryPath(), "oss_endpoint=" + env.Oss().Ossd().Endpoint() +
                                          "\nunite_ver=2.9.2\nopr_class=opr\n" + OssTestKeyRegistryLines());
    setenv("XDG_DATA_HOME", env.Oss().Dir().Sub("xdg").c_str(), 1);
    // LC_ALL is saved as a string; if it was unset it comes back as empty, which the cases treat
    // as not set.
    const std::string strOldLcAll = getenv("LC_ALL") != nullptr ? getenv("LC_ALL") : "";
    const struct {
        const char *pszLcAll, *pszLcMessages, *pszText;
    } aCases[] = {
        {"en_US.UTF-8", "", "Current version: 2.9.2"},
        {"", "en_GB.UTF-8", "This is the latest version."},
        {"C.UTF-8", "en_US.UTF-8", "当前版本:2.9.2"},
        {"zh_CN.UTF-8", "", "当前版本为最新版本."},
    };
    // LC_ALL wins when set, so "C.UTF-8" with English LC_MESSAGES still prints the Chinese texts,
    // while an empty LC_ALL lets LC_MESSAGES choose English.
    for (const auto &t : aCases) {
        SCOPED_TRACE(std::string(t.pszLcAll) + "/" + t.pszLcMessages);
        setenv("LC_ALL", t.pszLcAll, 1);
        setenv("LC_MESSAGES", t.pszLcMessages, 1);
        CAsyncExec exec;
        ASSERT_TRUE(exec.Execute(RuntimeDir() + "/veskctl", {"update", "check", "--packages"}));
        std::string strAll;
        exec.Wait(60000, [&](const std::string &strText, int, void *) {
            strAll += strText + "\n";
            return true;
        });
        EXPECT_EQ(exec.GetExitCode(), 0) << strAll;
        EXPECT_NE(strAll.find(t.pszText), std::string::npos) << strAll;
        // The data line stays in English whatever the locale.
        EXPECT_NE(strAll.find("current unite version 2.9.2"), std::string::npos) << strAll;
    }
    setenv("LC_ALL", strOldLcAll.c_str(), 1);
    unsetenv("LC_MESSAGES");
    unsetenv("XDG_DATA_HOME");
}

} // namespace
