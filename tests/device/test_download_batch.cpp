// The batch lines of a download pass, the local name psftp prints after "=>",
// and the downloaded-file set.
#include "app/file_utils.h"
#include "device/metadata_download.h"
#include "device/psftp_batch.h"
#include "device_test_config.h"
#include "project/project.h"
#include "project/project_paths.h"

#include <gtest/gtest.h>
#include <sstream>

namespace
{

// Each test gets a project with fixed scan parameters and one node; Batch captures the psftp batch
// for one position of that node as a string.
class DownloadBatch : public ::testing::Test
{
protected:
    // m_config is declared before m_project, so it is built first and ProjectRoot is ready for the
    // project's constructor.
    DownloadBatch() : m_project(m_config.ProjectRoot())
    {
        m_project.CreateNew("batch", "tester", "", "-Cxtion3:$2,$0,$1 -mhc0,hc90x3", "");
        NodeInfo tNode;
        m_nNode = m_project.AddNode(tNode, 400, 300);
    }
    std::string Batch(uint32_t nMask, int16_t h, int16_t v)
    {
        std::ostringstream out;
        CreateDownloadUrl(m_project, {DOWNLOAD_KIND_POSITION, m_nNode, nMask, h, v}, out);
        return out.str();
    }
    std::string Local(const char *pszKind) const
    {
        return NodeDataFolder(m_config.ProjectRoot(), m_project.GetGuid(), pszKind, m_nNode);
    }
    // The remote folder the batch changes to: the project's guid, then input/location_01, then the
    // kind's folder.
    std::string Remote(const char *pszFolder) const
    {
        return "/project/" + m_project.GetGuid() + "/input/location_01/" + pszFolder;
    }

    DeviceTestConfig m_config;
    CProject m_project;
    int32_t m_nNode = 0;
};

} // namespace

TEST_F(DownloadBatch, WritesEveryKindBitInTableOrder)
{
    // Mask 0xDB has bits 0, 1, 3, 4, 6 and 7 set, and the lines come out as color, color_2,
    // color_3, depth_0, depth and align, in table order rather than bit order; each file gets its
    // own lcd, cd and mget even when the folder repeats, and depth2 is fetched from the remote zip
    // folder.
    const std::string strExpected = "lcd " + Local("color") + "\ncd " + Remote("color") + "\nmget h90_v0_color.jpg*\n" +
                                    "lcd " + Local("color") + "\ncd " + Remote("color") +
                                    "\nmget h90_v0_color_2.jpg*\n" + "lcd " + Local("color") + "\ncd " +
                                    Remote("color") + "\nmget h90_v0_color_3.jpg*\n" + "lcd " + Local("depth") +
                                    "\ncd " + Remote("depth") + "\nmget h90_v0_depth_0.png*\n" + "lcd " +
                                    Local("depth2") + "\ncd " + Remote("zip") + "\nmget h90_v0_depth.png*\n" + "lcd " +
                                    Local("align") + "\ncd " + Remote("align") + "\nmget h90_v0_align.jpg*\n";
    // h 90 and v 0 become the h90_v0 prefix of every name.
    EXPECT_EQ(Batch(0xDB, 90, 0), strExpected);
}

TEST_F(DownloadBatch, SkipsKnownNamesAndResumesFilesOnDisk)
{
    m_project.AddDownloadedFile("h0_v0_color.jpg");
    ASSERT_TRUE(WriteTextFile(Local("color") + "/h0_v0_color_2.jpg", "partial"));
    // Mask 0xC1 asks for color, color_2 and color_3: the name in the downloaded set is left out,
    // the partial file on disk is resumed by exact name with reget, and the one in neither gets an
    // mget with a wildcard.
    const std::string strBatch = Batch(0xC1, 0, 0);
    EXPECT_EQ(strBatch.find("h0_v0_color.jpg"), std::string::npos);
    EXPECT_NE(strBatch.find("reget h0_v0_color_2.jpg\n"), std::string::npos);
    EXPECT_NE(strBatch.find("mget h0_v0_color_3.jpg*\n"), std::string::npos);
    // A name that leaves the set (asked for again) is written again.
    m_project.RemoveDownloadedFile("h0_v0_color.jpg");
    EXPECT_NE(Batch(0x1, 0, 0).find("mget h0_v0_color.jpg*\n"), std::string::npos);
}

TEST_F(DownloadBatch, MakesTheColor3FolderThatNothingElseMakes)
{
    // Bit 0x20 alone fetches the png color picture into the color3 folder, and writing the batch
    // creates that folder on disk.
    const std::string strBatch = Batch(0x20, 180, 0);
    EXPECT_NE(strBatch.find("lcd " + Local("color3") + "\n"), std::string::npos);
    EXPECT_NE(strBatch.find("mget h180_v0_color.png*"), std::string::npos);
    EXPECT_TRUE(ListFolder(Local("color3"), 1) != nullptr);
}

TEST_F(DownloadBatch, CheckDownloadedFilesAddsImagesOnDiskOnly)
{
    ASSERT_TRUE(WriteTextFile(Local("color") + "/h0_v0_color.JPG", "x"));
    ASSERT_TRUE(WriteTextFile(Local("depth") + "/h0_v0_depth_0.png", "x"));
    ASSERT_TRUE(WriteTextFile(Local("depth") + "/notes.txt", "x"));
    ASSERT_TRUE(WriteTextFile(Local("align") + "/h0_v0_align.jpg", "x")); // align is not looked at
    // Only image files in the color and depth folders join the set: an upper-case .JPG counts, a
    // .txt does not, and the align folder is not read.
    CheckDownloadedFiles(m_project, m_config.ProjectRoot(), NodeFolderName(m_nNode));
    EXPECT_TRUE(m_project.IsFileDownloaded("h0_v0_color.JPG"));
    EXPECT_TRUE(m_project.IsFileDownloaded("h0_v0_depth_0.png"));
    EXPECT_FALSE(m_project.IsFileDownloaded("notes.txt"));
    EXPECT_FALSE(m_project.IsFileDownloaded("h0_v0_align.jpg"));
}

// After a failed pass a file on disk counts as downloaded only when psftp
// finished it or the summary gives its size: one cut short is asked for again.
TEST_F(DownloadBatch, AfterAFailedPassOnlyWholeFilesCount)
{
    ASSERT_TRUE(WriteTextFile(Local("color") + "/h0_v0_color.jpg", "0123456789")); // whole, by the summary
    ASSERT_TRUE(WriteTextFile(Local("color") + "/h0_v0_color_2.jpg", "01234"));    // cut short
    ASSERT_TRUE(WriteTextFile(Local("depth") + "/h0_v0_depth_0.png", "x"));        // finished by psftp
    ASSERT_TRUE(WriteTextFile(Local("depth") + "/h90_v0_depth_0.png", "partial")); // in no summary
    // Summary lines give kind, name and size: both color files are listed at 10 bytes, so the
    // 10-byte file is whole and the 5-byte one is cut short.
    ASSERT_TRUE(WriteTextFile(NodeSummaryFile(m_config.ProjectRoot(), m_project.GetGuid(), m_nNode),
                              "color,h0_v0_color.jpg,10\r\ncolor,h0_v0_color_2.jpg,10\r\n"));
    // The last argument lists the files psftp finished, which count without a summary entry.
    CheckDownloadedFilesAfterFailure(m_project, m_nNode, {"h0_v0_depth_0.png"});
    EXPECT_TRUE(m_project.IsFileDownloaded("h0_v0_color.jpg"));
    EXPECT_FALSE(m_project.IsFileDownloaded("h0_v0_color_2.jpg"));
    EXPECT_TRUE(m_project.IsFileDownloaded("h0_v0_depth_0.png"));
    EXPECT_FALSE(m_project.IsFileDownloaded("h90_v0_depth_0.png"));
    // The next pass resumes the short file.
    EXPECT_NE(Batch(0x40, 0, 0).find("reget h0_v0_color_2.jpg\n"), std::string::npos);
}

// Paths reach psftp's batch syntax quoted as it reads them; a control
// character (a line end would start a new command, "!" a local one) is refused.
TEST(PsftpBatch, PathsAreQuotedAndControlCharactersRefused)
{
    DeviceTestConfig config;
    // The data root holds a double quote and a space, both of which force quoting in the batch.
    const std::string strRoot = config.Root() + "/da\"ta x/project";
    CProject project(strRoot);
    ASSERT_TRUE(project.CreateNew("quoted", "tester", "", "-mhc0", ""));
    NodeInfo tNode;
    int32_t nNode = project.AddNode(tNode, 400, 300);
    std::ostringstream out;
    CreateDownloadUrl(project, {DOWNLOAD_KIND_POSITION, nNode, 0x1, 0, 0}, out);
    std::string strQuoted = NodeDataFolder(strRoot, project.GetGuid(), "color", nNode);
    // Expected form: the quote doubled and the whole path wrapped in quotes, so da"ta x appears as
    // da""ta x inside the quoted path.
    strQuoted.replace(strQuoted.find('"'), 1, "\"\"");
    // Only the first line, the lcd to the color folder, is compared.
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "lcd \"" + strQuoted + "\"");

    // The firmware upload writes its "put" line with the same words.
    const std::pair<const char *, const char *> aWords[] = {
        {"plain/path.gpg", "plain/path.gpg"},
        {"/start dir/fw.gpg", "\"/start dir/fw.gpg\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"", "\"\""},
    };
    // A word without spaces or quotes passes as is; otherwise it is wrapped in quotes with each
    // inner quote doubled, and an empty word becomes a pair of quotes.
    for (const auto &[pszWord, pszBatch] : aWords)
        EXPECT_EQ(PsftpBatchWord(pszWord), pszBatch) << pszWord;

    // Line feed, carriage return, tab and DEL are each refused.
    for (const char *psz : {"x\n!echo INJECTED", "x\r!id", "tab\there", "del\x7f"})
        EXPECT_TRUE(HasUnsafeBatchText(psz)) << psz;
    // Spaces and non-ASCII UTF-8 letters pass.
    EXPECT_FALSE(HasUnsafeBatchText("/home/op/数据 1/project/240101-1200-001"));
    // Such a folder name is no project folder at all.
    CProject other(config.ProjectRoot());
    EXPECT_FALSE(other.Open("x\n!echo INJECTED"));
}

TEST(PsftpOutput, LocalNameAfterArrowKeepsEveryCharacter)
{
    struct Case {
        const char *pszLine;
        ArrowName eKind;
        const char *pszName;
    } cases[] = {
        {"remote:/project/g/input/location_01/color/h0_v0_color.jpg => local:h0_v0_color.jpg", ArrowName::Name,
         "h0_v0_color.jpg"},
        {"remote:/p/location_01.js => local:location_01.js", ArrowName::Name, "location_01.js"},
        {"remote:/p/a => local:ab", ArrowName::Name, "ab"},
        {"remote:/p/a => local:a", ArrowName::TooShort, ""},
        {"remote:/p/a =>", ArrowName::TooShort, ""},
        {"Using username \"vesk\".", ArrowName::None, ""},
    };
    // In these cases a one-letter local name counts as too short while two letters pass, and a
    // line with no arrow gives None.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszLine);
        std::string strName;
        EXPECT_EQ(LocalNameAfterArrow(c.pszLine, strName), c.eKind);
        // strName is checked only when a name was found.
        if (c.eKind == ArrowName::Name) {
            EXPECT_EQ(strName, c.pszName);
        }
    }
}
