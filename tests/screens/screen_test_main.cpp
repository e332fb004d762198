// main() for the screen tests: an offscreen display of 1920 x 1080, the
// tablet size the console's arrangement is checked at. The texts follow the
// locale as the program's do: the test registration pins it (Chinese, or
// English for the tests registered ENGLISH).
#include "app/start_directory.h"
#include "app/ui_text.h"
#include "window/app_context.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char **argv)
{
    std::string platform = std::string("offscreen:configfile=") + VESK_SCREEN_CONFIG;
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    CVeskAppContext app(argc, argv);
    // Tests are built into the runtime folder, beside translations/.
    if (!LoadUiLanguage(ChooseUiLanguage(UI_LANG_AUTO), ProgramFolder()))
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
