// The open project's life across threads: another project is opened while a
// download and a layout build of the first still run on the worker thread.
// The first project must stay whole until its last job ends (run this under
// AddressSanitizer to see a use after free), and its jobs must not touch the
// plan of the project now shown.
#include "device/info_panel_text.h"
#include "device/scan_session.h"
#include "device/session_messages.h"
#include "layout/layout.h"
#include "main_screen_fixture.h"
#include "project/project.h"
#include "screens/main_screen_scan.h"
#include "window_test_util.h"

#include <filesystem>
#include <memory>

namespace
{

namespace fs = std::filesystem;

// The projection tool of the start folder: notes that it ran on which
// project folder, takes a second, writes nothing.
constexpr const char *kSlowTool = "#!/bin/sh\n"
                                  "echo \"$2\" > \"$(dirname \"$0\")/started\"\n"
                                  "sleep 1\n";

class ProjectLifetime : public MainScreenTest
{
protected:
    void SetUp() override
    {
        ASSERT_GT(m_sftp.Port(), 0);
        m_strConfigJs = "{\"enable_layout_disp\":\"enabled\",\"devaccessaddr\":\"127.0.0.1\",\"devdport\":\"" +
                        std::to_string(m_sftp.Port()) + "\"}";
        MainScreenTest::SetUp();
        const std::string strTool = StartDir() + "/projection/vesk_increment";
        ASSERT_TRUE(WriteTextFile(strTool, kSlowTool));
        fs::permissions(strTool, fs::perms::owner_all);
    }

    SilentServer m_sftp; // the device's SFTP port, silent
};

TEST_F(ProjectLifetime, OpeningAnotherProjectWhileItsDownloadAndLayoutBuildRunKeepsTheFirstAliveUntilTheyEnd)
{
    const std::string strFirst = MakeProject({"场景1"}, {{0, 200, 150, NODE_STATUS_DONE}}, "first");
    const std::string strSecond = MakeProject({"场景1"}, {{0, 300, 200, NODE_STATUS_READY}}, "second");
    bool bClient = false, bAliveDuringJobs = false, bBuildRan = false, bFreed = false;
    std::string strBuiltFolder;
    Run([&] {
        ASSERT_EQ(Load(strFirst, 0), TRUE);
        std::weak_ptr<CProject> pFirst = m_dlg.GetSharedProject();
        const std::string strFirstFolder = Project().GetProjectFolder();
        // A position of node 1 to fetch, then its layout build, as after a scan.
        Project().GetDownloadQueue().Append({DOWNLOAD_KIND_POSITION, 1, 0x1, 0, 0});
        m_dlg.WorkerQueue().PostThreadMessage(VESKMSG_DOWNLOAD_METADATA);
        m_dlg.WorkerQueue().PostThreadMessage(MSG_BUILD_LAYOUT_FILE, LAYOUT_BUILD_OF_NODE, 1);
        // psftp is connecting: the download runs.
        bClient = WaitUntil([&] { return m_sftp.WaitForClient(0); }, 10000);

        ASSERT_EQ(Load(strSecond, 0), TRUE);
        EXPECT_EQ(Project().GetGuid(), strSecond);
        bAliveDuringJobs = !pFirst.expired();

        m_sftp.Close(); // the download fails, the layout build follows
        bBuildRan = WaitUntil([&] { return fs::exists(StartDir() + "/projection/started"); }, 30000);
        bFreed = WaitUntil([&] { return pFirst.expired(); }, 30000);
        strBuiltFolder = ReadTextFile(StartDir() + "/projection/started");
        PumpEvents(50);
        // The first project's event 8 never reached the second one's plan.
        ASSERT_EQ(Plan().GetItemCount(), 1);
        EXPECT_EQ(Plan().GetItemMask(0) & LAYOUT_MASK_ALERT, 0u);
        _VeskLayoutItem item;
        Plan().GetItemInfo(0, item);
        EXPECT_EQ(item.crColor, NODE_COLOR_READY);
        EXPECT_EQ(Project().GetNodeStatus(1), NODE_STATUS_READY);
        EXPECT_EQ(strBuiltFolder, strFirstFolder + "\n");
    });
    EXPECT_TRUE(bClient);
    EXPECT_TRUE(bAliveDuringJobs);
    EXPECT_TRUE(bBuildRan);
    EXPECT_TRUE(bFreed);
    EXPECT_NE(m_dlg.GetScan()->InfoText().GetText().find("Make thumb"), std::string::npos);
}

} // namespace
