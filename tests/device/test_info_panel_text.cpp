// The information panel's upload log: the text goes to the file when it
// reaches the threshold and at the end of an upload, always appended.
#include "device/info_panel_text.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace
{

TEST(InfoPanelLog, TextReachingTheThresholdMovesToTheFileAndThePanelStartsEmpty)
{
    TempDir tDir;
    const std::string strLog = tDir.Sub("upload.log");
    CInfoPanelText info;
    info.SetLogFile(strLog, 10);
    info.Append("12345");
    EXPECT_EQ(ReadTextFile(strLog), "");
    EXPECT_EQ(info.GetText(), "12345");
    info.Append("6789", true); // ten characters with the line end
    EXPECT_EQ(ReadTextFile(strLog), "123456789\n\n");
    EXPECT_EQ(info.GetText(), "");
    info.Append("abc");
    EXPECT_EQ(info.GetText(), "abc");
}

TEST(InfoPanelLog, ASecondUploadAppendsToTheLogOfTheFirst)
{
    TempDir tDir;
    const std::string strLog = tDir.Sub("upload.log");
    CInfoPanelText info;
    for (const char *pszRun : {"first upload", "second upload"}) {
        info.Clear();
        info.SetLogFile(strLog, 12288);
        info.Append(pszRun);
        info.SaveToLog(); // the end of the upload
        info.SetLogFile("", 0);
        EXPECT_EQ(info.GetText(), "");
    }
    EXPECT_EQ(ReadTextFile(strLog), "first upload\nsecond upload\n");
}

TEST(InfoPanelLog, WithoutALogFileNothingIsWrittenAndTheTextStays)
{
    TempDir tDir;
    CInfoPanelText info;
    info.SetLogFile(tDir.Sub("upload.log"), 4);
    info.SetLogFile("", 0);
    info.Append("longer than four");
    info.SaveToLog();
    EXPECT_EQ(info.GetText(), "longer than four");
    EXPECT_EQ(ReadTextFile(tDir.Sub("upload.log")), "");
}

} // namespace
