// The environment the test registration hands to every test ctest runs. The
// helpers fall back to paths of their own when a variable is missing, so a
// registration that loses them goes unnoticed anywhere else.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{

struct ExpectedVariable {
    const char *pszName;
    const char *pszValue;
};

TEST(HarnessEnvironment, EveryVariableArrivesWholeAndSeparately)
{
    const ExpectedVariable aExpected[] = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"VESK_RUNTIME_DIR", VESK_RUNTIME_DIR_BUILT},
        {"VESK_SOURCE_DIR", VESK_SOURCE_DIR_BUILT},
    };
    for (const ExpectedVariable &t : aExpected) {
        SCOPED_TRACE(t.pszName);
        const char *pszGot = std::getenv(t.pszName);
        ASSERT_NE(pszGot, nullptr) << "not set: run through ctest, which sets it";
        EXPECT_STREQ(pszGot, t.pszValue);
    }
}

TEST(HarnessEnvironment, FoldersAreTheOnesTheHelpersNeed)
{
    const char *pszRuntime = std::getenv("VESK_RUNTIME_DIR");
    const char *pszSource = std::getenv("VESK_SOURCE_DIR");
    ASSERT_NE(pszRuntime, nullptr);
    ASSERT_NE(pszSource, nullptr);
    // Tests are built into the runtime folder beside the stand-ins.
    std::error_code ec;
    EXPECT_TRUE(
        std::filesystem::equivalent(std::filesystem::read_symlink("/proc/self/exe", ec).parent_path(), pszRuntime, ec));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(pszSource) + "/scripts/netns-run"));
}

} // namespace
