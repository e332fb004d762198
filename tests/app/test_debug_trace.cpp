/*
 * Checks that DebugTrace writes each printf-style message to standard error as one line cut at
 * 4095 characters, and that DebugTraceFn writes the function name, ()-> and its text.
 */
#include "app/debug_trace.h"

#include <gtest/gtest.h>
#include <string>

TEST(DebugTrace, FormatsOneLineAndCutsAt4095Characters)
{
    testing::internal::CaptureStderr();
    DebugTrace("node %d of %s", 3, "scene");
    DebugTraceFn("StartProject", " into");
    std::string strLong(5000, 'x');
    DebugTrace("%s", strLong.c_str());
    std::string strOut = testing::internal::GetCapturedStderr();

    std::string strExpected = "node 3 of scene\nStartProject()-> into\n" + std::string(4095, 'x') + "\n";
    EXPECT_EQ(strOut, strExpected);

    // A two-byte character across the limit is left out whole, not cut in half.
    testing::internal::CaptureStderr();
    // 4094 characters plus the first two-byte é would make 4096.
    DebugTrace("%s%s", std::string(4094, 'y').c_str(), "éé");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(4094, 'y') + "\n");
}
