/*
 * Checks the table of external programs: each is found by its Windows-style name and its own name,
 * and a missing one yields a message naming its Debian package or the project's build. Projection
 * tools are looked up relative to the current folder, and psftp is run under stdbuf.
 */
#include "app/async_exec.h"
#include "app/external_programs.h"
#include "temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Restores PATH at scope end to the value read at construction.
class PathGuard
{
public:
    PathGuard() : m_strOld(getenv("PATH") ? getenv("PATH") : "") {}
    ~PathGuard() { setenv("PATH", m_strOld.c_str(), 1); }

private:
    std::string m_strOld;
};

} // namespace

TEST(ExternalPrograms, DebianProgramsAreFoundOrNamedWithTheirPackage)
{
    for (const ExternalProgram &tProgram : ExternalPrograms()) {
        SCOPED_TRACE(tProgram.pszWindowsName);
        EXPECT_EQ(FindExternalProgram(tProgram.pszWindowsName), &tProgram);
        EXPECT_EQ(FindExternalProgram(tProgram.pszProgram), &tProgram);
        std::string strMessage;
        // Only programs with a Debian package are required on the test machine.
        if (tProgram.pszPackage != nullptr) {
            EXPECT_TRUE(CheckExternalProgram(tProgram.pszWindowsName, strMessage)) << strMessage;
        }
    }
    EXPECT_EQ(FindExternalProgram("taskkill"), nullptr);

    PathGuard guard;
    TempDir empty;
    // A PATH holding only an empty folder makes every program missing.
    setenv("PATH", empty.Path().c_str(), 1);
    struct Case {
        const char *pszName, *pszMessage;
    };
    const Case cases[] = {
        {"psftp.exe", "psftp is missing: install the Debian package putty-tools"},
        {"7z", "7z is missing: install the Debian package p7zip-full"},
        {"enfuse.exe", "enfuse is missing: install the Debian package enfuse"},
        {"ssh.exe", "ssh is missing: install the Debian package openssh-client"},
        {"projection\\vesk_increment.exe",
         "projection/vesk_increment is missing: it is built by this project (build the tools)"},
    };
    // Messages drop .exe and turn backslashes into slashes.
    for (const Case &c : cases) {
        std::string strMessage;
        EXPECT_FALSE(CheckExternalProgram(c.pszName, strMessage));
        EXPECT_EQ(strMessage, c.pszMessage);
    }
}

TEST(ExternalPrograms, ProjectionToolsAreFoundBelowTheStartDirectory)
{
    TempDir tmp;
    std::string strTool = tmp.Sub("projection/single_fusion");
    ASSERT_TRUE(WriteTextFile(strTool, "#!/bin/sh\necho 'RESULT(SUCCESS'\n"));
    chmod(strTool.c_str(), 0755);
    char szOld[4096];
    ASSERT_NE(getcwd(szOld, sizeof(szOld)), nullptr);
    std::string strOld = szOld;
    // The tool is looked up below the current folder, so the test moves there and returns at the
    // end.
    ASSERT_EQ(chdir(tmp.Path().c_str()), 0);
    std::string strMessage;
    EXPECT_TRUE(CheckExternalProgram("projection\\single_fusion.exe", strMessage));
    // Only the tool written here exists; vesk_increment is absent.
    EXPECT_FALSE(CheckExternalProgram("projection/vesk_increment", strMessage));

    CAsyncExec exec;
    exec.AddMatcher("RESULT(SUCCESS", EXEC_PROGRESS_MARKER);
    exec.AddMatcher("RESULT(FAILED", EXEC_PROGRESS_MARKER | 6);
    ASSERT_TRUE(exec.Execute("projection/single_fusion", {}));
    testing::internal::CaptureStderr();
    exec.Wait(3000);
    // Wait reports each matched line on standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "matched:RESULT(SUCCESS:RESULT(SUCCESS\n");
    EXPECT_EQ(exec.GetResult(), EXEC_RESULT_ENDED);
    EXPECT_EQ(chdir(strOld.c_str()), 0);
}

TEST(ExternalPrograms, PsftpRunsLineBufferedUnderStdbuf)
{
    std::string strProgram;
    std::vector<std::string> vArgv;
    // stdbuf gets -oL, then psftp, then the arguments unchanged, the one with a space kept whole.
    PsftpCommand({"-P", "22", "-b", "/tmp/batch file"}, strProgram, vArgv);
    EXPECT_EQ(strProgram, "stdbuf");
    EXPECT_EQ(vArgv, (std::vector<std::string>{"-oL", "psftp", "-P", "22", "-b", "/tmp/batch file"}));

    // The real client: its version lines come through the runner.
    PsftpCommand({"-V"}, strProgram, vArgv);
    CAsyncExec exec;
    ASSERT_TRUE(exec.Execute(strProgram, vArgv));
    std::vector<std::string> vLines;
    exec.Wait(5000, [&](const std::string &strText, int, void *) {
        vLines.push_back(strText);
        return true;
    });
    ASSERT_FALSE(vLines.empty());
    // rfind from position 0 tests that the first line starts with the release text.
    EXPECT_EQ(vLines[0].rfind("psftp: Release", 0), 0u) << vLines[0];
    EXPECT_EQ(exec.GetExitCode(), 0);
}
