// main() for tests that drive real windows: makes the application object
// (offscreen in the test environment) before any test runs.
#include "window/app_context.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs without the test environment: stay headless anyway.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Windows reach per-user files (the upload queue, the project summaries):
    // never the real user's, whatever a test forgets to set.
    char szDataHome[] = "/tmp/vesk-test-xdg-XXXXXX";
    if (mkdtemp(szDataHome) == nullptr)
        return 1;
    setenv("XDG_DATA_HOME", szDataHome, 1);
    int nResult = 0;
    {
        CVeskAppContext app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        nResult = RUN_ALL_TESTS();
    }
    // Plain C here: a library member that defined string code would be linked
    // in (with its main) wherever a test needs that code.
    nftw(
        szDataHome, [](const char *pszPath, const struct stat *, int, struct FTW *) { return remove(pszPath); }, 16,
        FTW_DEPTH | FTW_PHYS);
    return nResult;
}
