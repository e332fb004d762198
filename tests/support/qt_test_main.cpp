// main() for tests that drive real windows: makes the application object
// (offscreen in the test environment) before any test runs.
#include "window/app_context.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs without the test environment: stay headless anyway.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CVeskAppContext app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
