// The small packing helpers: /cygdrive paths and unpacking of the device's
// ".vesk" archives with the real 7z.
#include "processing/cygwin_path.h"
#include "processing/pack_7z_files.h"
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Each case is traced by the expected output: a drive letter becomes /cygdrive/ followed by the
// letter in its own case, backslashes become slashes, relative and already POSIX paths only have
// their slashes touched, and an empty path stays empty.
TEST(ToCygwinPath, Examples)
{
    const std::pair<const char *, const char *> vCases[] = {
        {"C:\\op\\sshkey", "/cygdrive/C/op/sshkey"},
        {"D:\\a\\D:b", "/cygdrive/D/a//cygdrive/Db"},
        {"d:\\x", "/cygdrive/d/x"},
        {"rel\\path\\file.7z", "rel/path/file.7z"},
        {"/home/op/skellan/project/x.7z", "/home/op/skellan/project/x.7z"},
        {"", ""},
    };
    for (const auto &[pszIn, pszOut] : vCases)
        EXPECT_EQ(ToCygwinPath(pszIn), pszOut) << pszIn;
}

// Only files ending in lower-case .vesk directly in the folder are unpacked: upper.VESK and
// sub/deep.vesk leave no h60_v0_frames in the folder. The return value counts archives that
// failed, here the broken one; a missing folder gives 0. An archive unpacks under its stored
// folder name, h0_v0_frames.
TEST(UnpackDeviceArchives, ExtractsOnlyVeskFilesOfTheFolder)
{
    TempDir dir;
    const std::string strFolder = dir.Sub("depth2/location_01");
    ASSERT_TRUE(WriteTextFile(dir.Sub("src/h0_v0_frames/frame_000.png"), "frame"));
    ASSERT_TRUE(WriteTextFile(dir.Sub("src/h60_v0_frames/frame_000.png"), "other"));
    fs::create_directories(strFolder + "/sub");
    std::string strError;
    ASSERT_TRUE(Run7zAdd(strFolder + "/h0_v0_depth.png.vesk", {dir.Sub("src/h0_v0_frames")}, {}, strError));
    ASSERT_TRUE(Run7zAdd(strFolder + "/upper.VESK", {dir.Sub("src/h60_v0_frames")}, {}, strError));
    ASSERT_TRUE(Run7zAdd(strFolder + "/sub/deep.vesk", {dir.Sub("src/h60_v0_frames")}, {}, strError));
    WriteTextFile(strFolder + "/broken.vesk", "not an archive");

    EXPECT_EQ(UnpackDeviceArchives(strFolder), 1); // the broken one
    EXPECT_EQ(ReadTextFile(strFolder + "/h0_v0_frames/frame_000.png"), "frame");
    EXPECT_FALSE(fs::exists(strFolder + "/h60_v0_frames"));
    // Unpacking again overwrites without asking.
    EXPECT_EQ(UnpackDeviceArchives(strFolder), 1);
    EXPECT_EQ(UnpackDeviceArchives(dir.Sub("missing")), 0);
}

// A failed add returns false, leaves no archive file behind and puts the 7z exit code into
// strError.
TEST(Run7zAdd, MissingInputLeavesNoArchive)
{
    TempDir dir;
    std::string strError;
    EXPECT_FALSE(Run7zAdd(dir.Sub("a.7z"), {dir.Sub("nothing_here")}, {}, strError));
    EXPECT_FALSE(fs::exists(dir.Sub("a.7z")));
    EXPECT_NE(strError.find("exit code"), std::string::npos);
}
