// How an operator package is installed here, with real Debian packages: the
// installed version of the same package means "quit to finish"; otherwise
// apt-get through pkexec when a desktop session has it, else the command for
// the operator.
#include "app/external_programs.h"
#include "upgrade/package_install.h"
#include "upgrade_test_env.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace
{

class PackageInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP inside SetUp ends the test before its body, so every test here runs only
        // where both dpkg tools are found on PATH.
        if (LocateProgram("dpkg-deb").empty() || LocateProgram("dpkg-query").empty())
            GTEST_SKIP() << "needs dpkg";
        // Packages are made in the same temporary directory, so a plan's package path is this
        // directory joined with the item's file name, which is what the cases compare against.
        m_dirs.strPackageDir = m_tmp.Path();
        // An unset PATH is kept as an empty string; TearDown writes it back with setenv either
        // way, and ProvidePkexec and each loop pass build on this saved value.
        m_strPath = getenv("PATH") ? getenv("PATH") : "";
        // The host's session variables are saved and cleared so the real desktop cannot decide the
        // install way; each case sets only the one it needs.
        for (const char *p : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char *v = getenv(p);
            m_vSaved.emplace_back(p, v ? v : "");
            unsetenv(p);
        }
    }
    void TearDown() override
    {
        setenv("PATH", m_strPath.c_str(), 1);
        // Only non-empty saved values are put back, so a variable that was unset or empty at start
        // stays unset after the test.
        for (const auto &[strName, strValue] : m_vSaved)
            if (!strValue.empty())
                setenv(strName.c_str(), strValue.c_str(), 1);
    }
    // Only the URL's last path component is kept, which is the form a description item carries;
    // the planner has to find the file under the package directory.
    PackageItem Item(const std::string &strDeb)
    {
        PackageItem t;
        t.strUrl = std::filesystem::path(strDeb).filename();
        return t;
    }
    // A pkexec of our own first in PATH: only its presence is looked at.
    void ProvidePkexec()
    {
        WriteTextFile(m_tmp.Sub("bin/pkexec"), "#!/bin/sh\nexit 1\n");
        // owner_all includes the execute bit, without which a lookup on PATH would pass over the
        // script.
        std::filesystem::permissions(m_tmp.Sub("bin/pkexec"), std::filesystem::perms::owner_all);
        // Prepended so this script is found before any system pkexec.
        setenv("PATH", (m_tmp.Sub("bin") + ":" + m_strPath).c_str(), 1);
    }

    TempDir m_tmp;
    UpgradeDirs m_dirs;
    std::string m_strPath;
    std::vector<std::pair<std::string, std::string>> m_vSaved;
};

TEST_F(PackageInstall, ReadsTheVersionsDpkgKnows)
{
    const std::string strDpkg = InstalledVersion("dpkg");
    ASSERT_FALSE(strDpkg.empty());
    // An unknown package reads as an empty version rather than an error.
    EXPECT_EQ(InstalledVersion("vesk-no-such-package"), "");
    const std::string strDeb = MakeDeb(m_tmp.Path(), "vesk-upgrade-test", "2.9.5-1");
    ASSERT_FALSE(strDeb.empty());
    EXPECT_EQ(DebField(strDeb, "Version"), "2.9.5-1");
    EXPECT_EQ(DebField(strDeb, "Package"), "vesk-upgrade-test");
    WriteTextFile(m_tmp.Sub("broken.deb"), "not an archive");
    // A file that is not an archive yields an empty field, the same as a missing one.
    EXPECT_EQ(DebField(m_tmp.Sub("broken.deb"), "Version"), "");
}

TEST_F(PackageInstall, ChoosesTheWayByInstalledVersionAndDesktop)
{
    const std::string strInstalled = InstalledVersion("dpkg");
    // Same package name and the exact installed version give the "already installed" case;
    // strOther keeps the name but changes the version.
    const std::string strSame = MakeDeb(m_tmp.Path(), "dpkg", strInstalled);
    const std::string strOther = MakeDeb(m_tmp.Path(), "dpkg", "0.0.1-test");
    const std::string strNew = MakeDeb(m_tmp.Path(), "vesk-upgrade-test", "2.9.5-1");
    WriteTextFile(m_tmp.Sub("broken.deb"), "not an archive");
    // The "already installed" case depends on the package built from the installed version, so the
    // test stops if it could not be made.
    ASSERT_FALSE(strSame.empty());
    // A file that is not a package has no readable version, so it can never match the installed
    // one and falls to the session rules like any other: Prompt with a desktop and pkexec.
    const struct {
        const char *pszCase;
        std::string strDeb;
        bool bPkexec;
        const char *pszDisplay;
        InstallWay eWay;
    } cases[] = {
        {"installed version", strSame, true, "DISPLAY", InstallWay::AlreadyInstalled},
        {"other version, desktop", strOther, true, "DISPLAY", InstallWay::Prompt},
        {"not installed, wayland", strNew, true, "WAYLAND_DISPLAY", InstallWay::Prompt},
        {"no session", strNew, true, nullptr, InstallWay::Manual},
        {"no pkexec", strOther, false, "DISPLAY", InstallWay::Manual},
        {"not a package", m_tmp.Sub("broken.deb"), true, "DISPLAY", InstallWay::Prompt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        // Resetting PATH each pass drops the pkexec directory a previous case added.
        setenv("PATH", m_strPath.c_str(), 1);
        if (c.bPkexec)
            ProvidePkexec();
        else if (!LocateProgram("pkexec").empty())
            continue; // the machine has its own pkexec
        // Both variables are cleared each pass so a DISPLAY from an earlier case cannot leak into
        // the Wayland or no-session cases.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (c.pszDisplay)
            setenv(c.pszDisplay, ":0", 1);
        InstallPlan plan = PlanInstall(Item(c.strDeb), m_dirs);
        EXPECT_EQ(plan.eWay, c.eWay);
        EXPECT_EQ(plan.strPackagePath, c.strDeb);
        // An already installed package gets no command, so only the way and path are checked.
        if (c.eWay == InstallWay::AlreadyInstalled)
            continue;
        // One argument per word: a path is never split or read by a shell.
        const char *pszFirst = c.eWay == InstallWay::Prompt ? "pkexec" : "sudo";
        EXPECT_EQ(plan.vArgv, (std::vector<std::string>{pszFirst, "apt-get", "install", "-y", c.strDeb}));
        // The printed command is the same words joined by single spaces, prefixed by pkexec for
        // Prompt and sudo for Manual.
        EXPECT_EQ(plan.strCommand, std::string(pszFirst) + " apt-get install -y " + c.strDeb);
    }
}

TEST_F(PackageInstall, LaunchStartsTheProgramWithoutAShell)
{
    // The name holds a semicolon and spaces; if a shell read it, it would split into two commands,
    // while touch given it as one argument makes a single file of exactly this name.
    const std::string strMark = m_tmp.Sub("it ran; rm -rf x");
    ASSERT_TRUE(LaunchDetached({"touch", strMark}));
    // A program that cannot be found makes the launch report failure instead of succeeding in the
    // background.
    EXPECT_FALSE(LaunchDetached({"/no/such/program"}));
    // The child runs detached, so the test polls for up to 100 times 20 ms, two seconds, before
    // deciding the file never appeared.
    for (int i = 0; i < 100 && !std::filesystem::exists(strMark); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(strMark));
}

} // namespace
