// main() for the screen tests: an offscreen display of 1920 x 1080, the
// tablet size the console's arrangement is checked at. The texts follow the
// locale as the program's do: the test registration pins it (Chinese, or
// English for the tests registered ENGLISH).
#include "app/start_directory.h"
#include "app/ui_text.h"
#include "window/app_context.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char **argv)
{
    std::string platform = std::string("offscreen:configfile=") + VESK_SCREEN_CONFIG;
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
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
        // Tests are built into the runtime folder, beside translations/.
        nResult = LoadUiLanguage(ChooseUiLanguage(UI_LANG_AUTO), ProgramFolder()) ? RUN_ALL_TESTS() : 1;
    }
    // Plain C here: a library member that defined string code would be linked
    // in (with its main) wherever a test needs that code.
    nftw(
        szDataHome, [](const char *pszPath, const struct stat *, int, struct FTW *) { return remove(pszPath); }, 16,
        FTW_DEPTH | FTW_PHYS);
    return nResult;
}
