// The per-user start directory of an install whose program folder is read-only.
#include "app/start_directory.h"
#include "temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

class UserStartDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *pszFile : {"ico/res_128.png", "projection/vesk_increment", "device/camera_model.txt"})
            ASSERT_TRUE(WriteTextFile(m_program.Sub(pszFile), "x"));
        ASSERT_TRUE(WriteTextFile(m_program.Sub("config.js"), "{\"uploadurl\":\"installed\"}"));
    }
    std::string Prepare()
    {
        std::string strError;
        std::string strFolder = PrepareUserStartDirectory(m_program.Path(), m_user.Sub("veskoperator"), strError);
        EXPECT_EQ(strError, "");
        return strFolder;
    }
    TempDir m_program;
    TempDir m_user;
};

TEST_F(UserStartDirectory, LinksTheRuntimeFoldersAndCopiesTheConfiguration)
{
    const std::string strFolder = Prepare();
    ASSERT_EQ(strFolder, m_user.Sub("veskoperator"));
    for (const char *pszName : {"ico", "projection", "device"}) {
        EXPECT_TRUE(fs::is_symlink(strFolder + "/" + pszName)) << pszName;
        EXPECT_EQ(fs::read_symlink(strFolder + "/" + pszName), fs::path(m_program.Sub(pszName)));
    }
    EXPECT_FALSE(fs::is_symlink(strFolder + "/config.js"));
    EXPECT_EQ(ReadTextFile(strFolder + "/config.js"), "{\"uploadurl\":\"installed\"}");
    // nothing the install lacks is made up
    EXPECT_FALSE(fs::exists(strFolder + "/VersionDesp.js"));
}

TEST_F(UserStartDirectory, KeepsTheOperatorsSettingsAndRepairsStaleLinks)
{
    const std::string strFolder = Prepare();
    ASSERT_TRUE(WriteTextFile(strFolder + "/config.js", "{\"uploadurl\":\"mine\"}"));
    fs::remove(strFolder + "/ico");
    fs::create_directory_symlink("/nonexistent/ico", strFolder + "/ico");
    fs::remove(strFolder + "/device");
    ASSERT_TRUE(WriteTextFile(strFolder + "/device/camera_model.txt", "own calibration"));

    EXPECT_EQ(Prepare(), strFolder);
    EXPECT_EQ(ReadTextFile(strFolder + "/config.js"), "{\"uploadurl\":\"mine\"}");
    EXPECT_EQ(fs::read_symlink(strFolder + "/ico"), fs::path(m_program.Sub("ico")));
    EXPECT_EQ(ReadTextFile(strFolder + "/device/camera_model.txt"), "own calibration");
}

TEST_F(UserStartDirectory, ReportsAFolderThatCannotBeMade)
{
    ASSERT_TRUE(WriteTextFile(m_user.Sub("file"), "x"));
    std::string strError;
    EXPECT_EQ(PrepareUserStartDirectory(m_program.Path(), m_user.Sub("file/veskoperator"), strError), "");
    EXPECT_NE(strError.find("cannot create"), std::string::npos) << strError;
}
