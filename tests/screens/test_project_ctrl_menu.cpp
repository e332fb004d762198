// The scan control menu and the pre-edit menu, driven by the messages the
// main screen sends them, with a stand-in main screen that records what the
// menus send and answers as told. The tests run in a private network
// namespace whose loopback carries the device subnet, so the real subnet
// check passes for the default device address.
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "controls/vesk_pie_bar.h"
#include "controls/vesk_progress_bar.h"
#include "device/session_messages.h"
#include "screens/main_screen_layout.h"
#include "screens/pre_edit_menu.h"
#include "screens/project_ctrl_menu.h"
#include "temp_dir.h"
#include "window_test_util.h"

#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace
{

// One recorded message. Equality compares all three fields, so the expectations pin exact wParam
// and lParam values.
struct Msg {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Msg &o) const { return msg == o.msg && wParam == o.wParam && lParam == o.lParam; }
};

// Prints all three fields in hex so failing comparisons show readable message ids, then switches
// the stream back to decimal so later output is not hex.
std::ostream &operator<<(std::ostream &os, const Msg &m)
{
    return os << std::hex << "{0x" << m.msg << ", " << m.wParam << ", " << m.lParam << "}" << std::dec;
}

// The main screen as the menus see it: a window in panel slot 2.
class StandInMain : public CWnd
{
public:
    // Every message in the 0x400 to 0x45F range that the window receives, in arrival order.
    std::vector<Msg> got;
    // Return value per message id; a message that is not in the map gets 0.
    std::map<UINT, LRESULT> answers;
    std::string strRate; // the running upload's speed line; empty: none runs

    // VESKMSG_UPLOAD_RATE is handled first, so it never lands in got. Its wParam is the caller's
    // std::string. The string is filled and 1 is returned when strRate is set; otherwise the
    // string is left untouched and 0 is returned.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == VESKMSG_UPLOAD_RATE) {
            if (strRate.empty())
                return 0;
            *reinterpret_cast<std::string *>(wParam) = strRate;
            return 1;
        }
        // Messages outside this range go to CWnd, so window-system messages such as painting and
        // WM_CLOSE behave as they normally would.
        if (msg >= 0x400 && msg < 0x460) {
            got.push_back({msg, wParam, lParam});
            auto it = answers.find(msg);
            return it != answers.end() ? it->second : 0;
        }
        return CWnd::WindowProc(msg, wParam, lParam);
    }
};

// Sets an environment variable for its own lifetime and restores the earlier value on destruction,
// or unsets the variable if it did not exist before.
class EnvSetting
{
public:
    EnvSetting(const char *pszName, const std::string &strValue) : m_strName(pszName)
    {
        if (const char *p = getenv(pszName))
            m_old = p;
        setenv(pszName, strValue.c_str(), 1);
    }
    ~EnvSetting()
    {
        if (m_old)
            setenv(m_strName.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName;
    // Empty when the variable was absent at construction.
    std::optional<std::string> m_old;
};

// Converts gigabytes (2^30 bytes) to 4096-byte blocks, truncating: 1.2 GB gives 314572 free blocks
// and 100 GB gives 26214400. It always returns a value; tests reset the fixture's optional to
// model a drive that cannot be read.
std::optional<DiskSpace> Space(double dFreeGB, double dTotalGB)
{
    DiskSpace t;
    t.nBlockSize = 4096;
    t.nFreeBlocks = static_cast<uint64_t>(dFreeGB * (1ULL << 30) / 4096);
    t.nTotalBlocks = static_cast<uint64_t>(dTotalGB * (1ULL << 30) / 4096);
    return t;
}

// A temporary start directory with its config.js, a stand-in main screen
// and panels in the panel table, and the scan control menu as the main
// screen creates it (384 x 1080, black, hidden, then shown by the project
// manager).
class CtrlMenu : public ::testing::Test
{
protected:
    // Writes config.js with the device address and, if bExtend is set, the enable_extend_feature
    // file, then loads the config from that start folder.
    void Load(const std::string &strDevice, bool bExtend)
    {
        ASSERT_TRUE(WriteTextFile(m_tmp.Sub("start/config.js"), "{\"devaccessaddr\": \"" + strDevice + "\"}"));
        if (bExtend) {
            ASSERT_TRUE(WriteTextFile(m_tmp.Sub("start/enable_extend_feature"), "1"));
        }
        GetConfig().Load(m_tmp.Sub("start"));
        // The pictures are looked up from the runtime folder, as the console does.
        if (const char *pszRuntime = getenv("VESK_RUNTIME_DIR")) {
            // An ASSERT here only returns from Load, not from the test, so Open goes on even when
            // it fails.
            ASSERT_EQ(chdir(pszRuntime), 0);
        }
    }

    // Steps in order: config, a fresh panel table, the main window and the three hidden panels
    // registered, and only then the menu, created and registered in its own slot.
    void Open(const std::string &strDevice = "192.168.0.118", bool bExtend = true)
    {
        Load(strDevice, bExtend);
        AllocPanelTable();
        // The main window takes the area right of the 384-wide menu, from 384 to 1920 across and 0
        // to 1080 down.
        main.CreateWnd(nullptr, CRect(384, 0, 1920, 1080), 0, WS_OVERLAPPEDWINDOW);
        main.ShowWindow(SW_SHOW);
        SetPanel(PANEL_OPERATOR_DLG, &main);
        for (auto *p : {&mainMenu, &manager, &preEdit}) {
            p->CreateWnd(nullptr, CRect(0, 0, 100, 100), 0, WS_OVERLAPPEDWINDOW);
            p->ShowWindow(SW_HIDE);
        }
        SetPanel(PANEL_MAIN_MENU, &mainMenu);
        SetPanel(PANEL_PROJECT_MNGR, &manager);
        SetPanel(PANEL_PRE_EDIT_MENU, &preEdit);
        menu = std::make_unique<CProjectCtrlMenu>();
        // Each disk reading records the path asked for and returns the fixture's disk. Tests
        // change disk before a message to control the next reading, and count readings through
        // diskPaths.
        menu->SetDiskSpaceSource([this](const std::string &strPath) {
            diskPaths.push_back(strPath);
            return disk;
        });
        menu->SetBackColor(0);
        menu->PreSetSize(0, 0, 384, 1080);
        ASSERT_TRUE(menu->Create(nullptr));
        SetPanel(PANEL_PROJECT_CTRL_MENU, menu.get());
        menu->ShowWindow(SW_SHOW);
        PumpEvents();
    }

    void TearDown() override
    {
        // The panel table is reset before the menu's window is destroyed. The directory is
        // restored last, because Load may have changed into the runtime folder.
        AllocPanelTable();
        if (menu)
            menu->DestroyWindow();
        EXPECT_EQ(chdir(m_oldDir.c_str()), 0);
    }

    // Clicks the middle of the control, then pumps events so the menu's handler and any message it
    // sends to main have run before the checks.
    void Click(int id)
    {
        CWnd *pCtrl = menu->GetCtrl(id);
        ASSERT_NE(pCtrl, nullptr) << id;
        CRect rc;
        pCtrl->GetClientRect(&rc);
        ClickWindow(*pCtrl, CPoint(rc.Width() / 2, rc.Height() / 2));
        PumpEvents();
    }

    // Synchronous: returns the menu's own result for the message.
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return menu->SendMessage(msg, wParam, lParam); }

    // Only valid for the progress-bar ids; any other control is cast all the same.
    int BarPos(int id) { return static_cast<CVeskProgressBar *>(menu->GetCtrl(id))->GetPos(); }

    TempDir m_tmp;
    // Members are built in declaration order. The working directory is captured here, before Load
    // changes it, and the EnvSetting members need m_tmp built first because they call m_tmp.Sub.
    // The environment is restored before the temporary folder is removed.
    std::string m_oldDir = std::filesystem::current_path().string();
    EnvSetting m_home{"HOME", m_tmp.Sub("home")};
    EnvSetting m_xdg{"XDG_DATA_HOME", m_tmp.Sub("xdg")};
    EnvSetting m_reg{"VESK_REGISTRY_FILE", m_tmp.Sub("registry")};
    StandInMain main;
    CWnd mainMenu, manager, preEdit;
    std::unique_ptr<CProjectCtrlMenu> menu;
    // Default reading: 100 GB free of 400 GB.
    std::optional<DiskSpace> disk = Space(100.0, 400.0);
    std::vector<std::string> diskPaths;
};

TEST_F(CtrlMenu, StatusLineFollowsEveryNodeEvent)
{
    Open();
    const struct {
        WPARAM nEvent;
        const char *pszLine;
    } cases[] = {
        {0, "扫描就绪"},
        {1, "连接中...,请等待"},
        {2, "停止中...,请等待"},
        {3, "连接失败,按下重扫"},
        {4, "扫描中..."},
        {5, "数据下载/校验中..."},
        {6, "下载终止或内容缺失,按下重扫"},
        {7, "扫描终止或失败,按下重扫"},
        {8, "扫描完成"},
        {9, "扫描完成"},  // unchanged
        {10, "扫描完成"}, // unchanged
        {11, "配准中..."},
        {12, "配准失败"},
        {13, ""},
        {0, "扫描就绪"},
        {0x7FFF, ""},
    };
    // Every event goes in with lParam 5. Events 9 and 10 leave the line as it was, and 13 and
    // 0x7FFF empty it.
    for (const auto &c : cases) {
        Send(VESKMSG_NODE_EVENT, c.nEvent, 5);
        EXPECT_EQ(menu->GetStatusLine(), c.pszLine) << "event " << c.nEvent;
    }
    // Centred: padded in front, no longer than the control is wide.
    Send(VESKMSG_NODE_EVENT, 8, 5);
    std::string strShown = menu->GetCtrlText(CProjectCtrlMenu::IDC_STATUS);
    // find returns a byte offset into the UTF-8 text, so the padding is counted in bytes.
    EXPECT_GT(strShown.find("扫描完成"), 10u);
}

TEST_F(CtrlMenu, ConnectingResetsTheProgressAndScanDoneRecomputesTheDisk)
{
    Open();
    Send(VESKMSG_PROGRESS, PROGRESS_DOWNLOAD, 64);
    Send(VESKMSG_PROGRESS, PROGRESS_SCAN, (30 << 16) | 12);
    // Asking for a start clears the download percent and the scan text, and the bar drops to at
    // most 1.
    Send(VESKMSG_NODE_EVENT, NODE_EVENT_START_ASKED, 1);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_DOWNLOAD_PERCENT), "");
    EXPECT_EQ(menu->GetScanText(), "");
    EXPECT_LE(BarPos(CProjectCtrlMenu::IDC_DOWNLOAD_BAR), 1);

    const size_t nBefore = diskPaths.size();
    disk = Space(1.2, 100.0);
    // Only some events read the disk: STARTED does not, LAYOUT_BUILT reads it once, at the project
    // root.
    Send(VESKMSG_NODE_EVENT, NODE_EVENT_STARTED, 1); // not a disk event
    EXPECT_EQ(diskPaths.size(), nBefore);
    Send(VESKMSG_NODE_EVENT, NODE_EVENT_LAYOUT_BUILT, 1);
    EXPECT_EQ(diskPaths.size(), nBefore + 1);
    EXPECT_EQ(diskPaths.back(), GetConfig().GetProjectRoot());
    // 1.2 GB free of 100 GB gives 98.8 / 100 = 98.80% used, and the trailing marker appears
    // because less than 1.5 GB is free.
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_DISK_USAGE), " 98.80% Used / 1.2GB Free  <!>");
}

TEST_F(CtrlMenu, ProgressOfScanDownloadLayoutAndUpload)
{
    Open();
    // Scan: percent on the pie, elapsed time on the status line while scanning.
    Send(VESKMSG_NODE_EVENT, NODE_EVENT_STARTED, 1);
    // lParam holds the percent in its high 16 bits and the elapsed seconds in its low 16 bits.
    // 3725 s is 1 h 2 min 5 s, shown as 01:02:05.
    Send(VESKMSG_PROGRESS, PROGRESS_SCAN, (42 << 16) | 3725);
    EXPECT_EQ(menu->GetScanText(), "42%");
    EXPECT_EQ(menu->GetStatusLine(), "扫描中... 01:02:05");
    Send(VESKMSG_PROGRESS, PROGRESS_SCAN, (43 << 16) | 3726);
    EXPECT_EQ(menu->GetStatusLine(), "扫描中... 01:02:06");
    Send(VESKMSG_PROGRESS, PROGRESS_SCAN, (100 << 16) | 59);
    EXPECT_EQ(menu->GetScanText(), "100%");
    EXPECT_EQ(menu->GetStatusLine(), "扫描中... 00:00:59");
    // Other lines keep their text; the pie still follows.
    Send(VESKMSG_NODE_EVENT, NODE_EVENT_FINISHED, 1);
    Send(VESKMSG_PROGRESS, PROGRESS_SCAN, (7 << 16) | 10);
    EXPECT_EQ(menu->GetStatusLine(), "数据下载/校验中...");
    EXPECT_EQ(menu->GetScanText(), "7%");

    // Download and layout build share bar 120 and its percent.
    Send(VESKMSG_PROGRESS, PROGRESS_DOWNLOAD, 57);
    EXPECT_EQ(BarPos(CProjectCtrlMenu::IDC_DOWNLOAD_BAR), 57);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_DOWNLOAD_PERCENT), "57%");
    Send(VESKMSG_PROGRESS, PROGRESS_DOWNLOAD, 100);
    EXPECT_EQ(BarPos(CProjectCtrlMenu::IDC_DOWNLOAD_BAR), 100);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_DOWNLOAD_PERCENT), "100%");

    // Upload: lParam is the percent.
    Send(VESKMSG_PROGRESS, 0, 33);
    EXPECT_EQ(BarPos(CProjectCtrlMenu::IDC_UPLOAD_BAR), 33);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_UPLOAD_PERCENT), "33%");
    Send(VESKMSG_PROGRESS, 0, 100);
    EXPECT_EQ(BarPos(CProjectCtrlMenu::IDC_UPLOAD_BAR), 100);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_UPLOAD_PERCENT), "100%");

    // Reset empties every display.
    Send(VESKMSG_PROGRESS, PROGRESS_RESET, 0);
    EXPECT_EQ(menu->GetScanText(), "");
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_DOWNLOAD_PERCENT), "");
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_UPLOAD_PERCENT), "");
    EXPECT_LE(BarPos(CProjectCtrlMenu::IDC_DOWNLOAD_BAR), 1);
    EXPECT_LE(BarPos(CProjectCtrlMenu::IDC_UPLOAD_BAR), 1);
}

TEST_F(CtrlMenu, PieDrawsThePercentAndIsEmptyForMinusHundred)
{
    Open();
    auto *pPie = static_cast<CVeskPieBar *>(menu->GetCtrl(CProjectCtrlMenu::IDC_SCAN));
    CRect rc;
    pPie->GetClientRect(&rc);
    const int cx = rc.Width() / 2, cy = rc.Height() / 2;
    // A point on the ring at 45 degrees clockwise from the x axis.
    auto RingAt45 = [&](const QImage &img) {
        int r = static_cast<int>(rc.Width() * 0.45);
        return PixelColor(img, cx + static_cast<int>(r * 0.7071), cy + static_cast<int>(r * 0.7071));
    };
    Send(VESKMSG_PROGRESS, PROGRESS_SCAN, 50 << 16);
    EXPECT_EQ(RingAt45(GrabWindow(*pPie)), 0x864300u); // filled part
    // The cast to uint32_t gives 0xFF9C0000, whose high half read as a signed 16-bit value is
    // -100.
    Send(VESKMSG_PROGRESS, PROGRESS_SCAN, static_cast<LPARAM>(static_cast<uint32_t>(-100) << 16));
    EXPECT_EQ(RingAt45(GrabWindow(*pPie)), 0x808080u); // nothing filled
    Send(VESKMSG_PROGRESS, PROGRESS_SCAN, 0);
    QImage img = GrabWindow(*pPie);
    EXPECT_EQ(RingAt45(img), 0x808080u);
    // The centre is sampled a tenth of the height above the middle.
    EXPECT_EQ(PixelColor(img, cx, cy - rc.Height() / 10), 0xFFC488u); // the centre
    EXPECT_EQ(menu->GetScanText(), "0%");
}

TEST_F(CtrlMenu, ScanButtonSendsOneRequestUntilTimerTenReleasesIt)
{
    Open();
    CWnd *pScan = menu->GetCtrl(CProjectCtrlMenu::IDC_SCAN);
    // The first click sends exactly one request with zero parameters and disables the button.
    Click(CProjectCtrlMenu::IDC_SCAN);
    ASSERT_EQ(main.got.size(), 1u);
    EXPECT_EQ(main.got[0], (Msg{VESKMSG_PROJECT_CTRL, 0, 0}));
    EXPECT_FALSE(pScan->IsWindowEnabled());
    Click(CProjectCtrlMenu::IDC_SCAN); // within the 5 s
    EXPECT_EQ(main.got.size(), 1u);
    // Timer 10 runs (5000 ms); its tick, driven here, gives the button back.
    EXPECT_TRUE(menu->KillTimer(CProjectCtrlMenu::TIMER_SCAN_LOCK));
    Send(WM_TIMER, CProjectCtrlMenu::TIMER_SCAN_LOCK);
    EXPECT_TRUE(pScan->IsWindowEnabled());
    // An unrelated timer id leaves the button as it is, and the next click sends a second request.
    Send(WM_TIMER, 77); // another timer changes nothing
    Click(CProjectCtrlMenu::IDC_SCAN);
    EXPECT_EQ(main.got.size(), 2u);
}

TEST_F(CtrlMenu, ScanOffTheDeviceSubnetIsRefusedWithAWarning)
{
    Open("10.254.3.9");
    // The preset answer closes the warning box, so the click does not block.
    VeskMessageBox_SetNextAnswer(IDOK);
    Click(CProjectCtrlMenu::IDC_SCAN);
    EXPECT_EQ(VeskMessageBox_LastText(), "网络未连接或已断开或连接至错误的AP，请重连!");
    EXPECT_TRUE(main.got.empty());
    EXPECT_TRUE(menu->GetCtrl(CProjectCtrlMenu::IDC_SCAN)->IsWindowEnabled());
    // A refused scan sets no lock timer, so KillTimer finds nothing to kill.
    EXPECT_FALSE(menu->KillTimer(CProjectCtrlMenu::TIMER_SCAN_LOCK));
}

TEST_F(CtrlMenu, DiskLineWarnsBelowOneAndAHalfGigabytes)
{
    disk = Space(1.2, 32.0);
    Open();
    // (32 − 1.2) / 32 = 96.25% used, with the warning marker.
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_DISK_USAGE), " 96.25% Used / 1.2GB Free  <!>");
    // Recomputed on 0x42B; 1.5 GB free is no longer a warning.
    disk = Space(1.5, 32.0);
    Send(VESKMSG_DISK_USAGE);
    // (32 − 1.5) / 32 = 95.3125, shown as 95.31. Exactly 1.5 GB free drops the marker, so the
    // warning applies only strictly below 1.5 GB.
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_DISK_USAGE), " 95.31% Used / 1.5GB Free ");
    // A drive that cannot be read leaves the line as it was.
    disk.reset();
    Send(VESKMSG_DISK_USAGE);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_DISK_USAGE), " 95.31% Used / 1.5GB Free ");
    // The real source reads the file system of the data folder.
    menu->SetDiskSpaceSource(nullptr);
    std::filesystem::create_directories(GetConfig().GetProjectRoot());
    Send(VESKMSG_DISK_USAGE);
    std::string strReal = menu->GetCtrlText(CProjectCtrlMenu::IDC_DISK_USAGE);
    EXPECT_NE(strReal, " 95.31% Used / 1.5GB Free ");
    EXPECT_NE(strReal.find("% Used / "), std::string::npos);
}

TEST(DiskUsage, TextAndStatvfs)
{
    DiskSpace t{.nBlockSize = 1024, .nFreeBlocks = 0, .nTotalBlocks = 1000};
    // Zero free blocks of 1000 gives 100.00% used and 0.0 GB free, with the warning.
    EXPECT_EQ(FormatDiskUsage(t), " 100.00% Used / 0.0GB Free  <!>");
    // 1 MiB blocks: 2048 free is 2 GB, and 8192 total gives (8192 − 2048) / 8192 = 75% used with
    // no warning.
    t = {.nBlockSize = 1 << 20, .nFreeBlocks = 2048, .nTotalBlocks = 8192};
    EXPECT_EQ(FormatDiskUsage(t), " 75.00% Used / 2.0GB Free ");
    t.nTotalBlocks = 0; // no blocks: nothing to show rather than a division by zero
    EXPECT_EQ(FormatDiskUsage(t), "");

    TempDir dir;
    std::optional<DiskSpace> real = StatvfsDiskSpace(dir.Path());
    ASSERT_TRUE(real.has_value());
    EXPECT_GT(real->nTotalBlocks, 0u);
    EXPECT_LE(real->nFreeBlocks, real->nTotalBlocks);
    // A path that does not exist and an empty path both give no reading.
    EXPECT_FALSE(StatvfsDiskSpace(dir.Sub("missing")).has_value());
    EXPECT_FALSE(StatvfsDiskSpace("").has_value());
}

TEST_F(CtrlMenu, BackGoesToTheProjectManagerOnlyWhenTheMainScreenClosedTheProject)
{
    Open();
    // With answer 0 only the close request is sent and every panel keeps its visibility.
    main.answers[VESKMSG_CLOSE_PROJECT] = 0; // e.g. the operator kept the scan running
    Click(CProjectCtrlMenu::IDC_BACK);
    ASSERT_EQ(main.got.size(), 1u);
    EXPECT_EQ(main.got[0].msg, VESKMSG_CLOSE_PROJECT);
    EXPECT_TRUE(menu->IsWindowVisible());
    EXPECT_TRUE(main.IsWindowVisible());
    EXPECT_FALSE(manager.IsWindowVisible());
    EXPECT_FALSE(mainMenu.IsWindowVisible());

    // With answer 1 the menu and main window hide and the project manager and main menu panels
    // show.
    main.answers[VESKMSG_CLOSE_PROJECT] = 1;
    Click(CProjectCtrlMenu::IDC_BACK);
    EXPECT_EQ(main.got.size(), 2u);
    EXPECT_FALSE(menu->IsWindowVisible());
    EXPECT_FALSE(main.IsWindowVisible());
    EXPECT_TRUE(manager.IsWindowVisible());
    EXPECT_TRUE(mainMenu.IsWindowVisible());
}

TEST_F(CtrlMenu, CommandsAreMessagesToTheMainScreen)
{
    Open();
    const struct {
        int id;
        Msg expected;
    } cases[] = {
        {CProjectCtrlMenu::IDC_PROJECT_NAME, {VESKMSG_PROJECT_PROP, 0, 0}},
        {CProjectCtrlMenu::IDC_NEW_NODE, {VESKMSG_NEW_NODE, 0, 0}},
        {CProjectCtrlMenu::IDC_NEW_NODE_IMAGE, {VESKMSG_NEW_NODE, 0, 0}},
        {CProjectCtrlMenu::IDC_SCENE, {VESKMSG_SCENE_MENU, 0, 0}},
        {CProjectCtrlMenu::IDC_UPLOAD, {VESKMSG_UPLOAD_REQUEST, 0, 0}},
    };
    // Each click sends exactly one message with zero parameters; the text and image buttons for a
    // new node send the same message.
    for (const auto &c : cases) {
        main.got.clear();
        Click(c.id);
        ASSERT_EQ(main.got.size(), 1u) << c.id;
        EXPECT_EQ(main.got[0], c.expected) << c.id;
    }
}

TEST_F(CtrlMenu, StopButtonShowsWhileAnAcceptedUploadRuns)
{
    Open();
    CWnd *pStop = menu->GetCtrl(CProjectCtrlMenu::IDC_UPLOAD_STOP);
    EXPECT_FALSE(pStop->IsWindowVisible());
    // Refused (no project, a node not scanned, the operator said no).
    Click(CProjectCtrlMenu::IDC_UPLOAD);
    EXPECT_FALSE(pStop->IsWindowVisible());
    // The layout's node menu posts a one-node request; it goes on unchanged.
    main.answers[VESKMSG_UPLOAD_REQUEST] = 1;
    main.got.clear();
    ::PostMessage(menu->GetSafeHwnd(), VESKMSG_UPLOAD_REQUEST, 1, 7);
    EXPECT_TRUE(WaitUntil([&] { return !main.got.empty(); }));
    EXPECT_EQ(main.got[0], (Msg{VESKMSG_UPLOAD_REQUEST, 1, 7}));
    EXPECT_TRUE(pStop->IsWindowVisible());
    main.got.clear();
    Click(CProjectCtrlMenu::IDC_UPLOAD_STOP);
    ASSERT_EQ(main.got.size(), 1u);
    EXPECT_EQ(main.got[0], (Msg{VESKMSG_UPLOAD_STOP, 0, 0}));
    // The finish message hides the stop button again.
    Send(VESKMSG_UPLOAD_FINISHED);
    EXPECT_FALSE(pStop->IsWindowVisible());
}

TEST_F(CtrlMenu, MarksOpenThePreEditMenuWhenTheMainScreenShowsThem)
{
    Open();
    ASSERT_TRUE(menu->GetCtrl(CProjectCtrlMenu::IDC_MARK)->IsWindowVisible());
    // The click asks main to show the marks, with wParam 1; the answer 0 keeps the scan control
    // menu in front.
    Click(CProjectCtrlMenu::IDC_MARK); // no project: the marks are not shown
    ASSERT_EQ(main.got.size(), 1u);
    EXPECT_EQ(main.got[0], (Msg{VESKMSG_SHOW_PROJECT_MARK, 1, 0}));
    EXPECT_TRUE(menu->IsWindowVisible());
    EXPECT_FALSE(preEdit.IsWindowVisible());
    main.answers[VESKMSG_SHOW_PROJECT_MARK] = 1;
    // With answer 1 the menu hides and whatever window sits in the pre-edit slot is shown.
    Click(CProjectCtrlMenu::IDC_MARK);
    EXPECT_FALSE(menu->IsWindowVisible());
    EXPECT_TRUE(preEdit.IsWindowVisible());
}

TEST_F(CtrlMenu, MarkButtonOnlyWithExtendedFeatures)
{
    // Without enable_extend_feature the mark controls still exist but stay hidden, while the other
    // buttons stay visible.
    Open("192.168.0.118", false);
    ASSERT_NE(menu->GetCtrl(CProjectCtrlMenu::IDC_MARK), nullptr);
    EXPECT_FALSE(menu->GetCtrl(CProjectCtrlMenu::IDC_MARK)->IsWindowVisible());
    EXPECT_FALSE(menu->GetCtrl(CProjectCtrlMenu::IDC_MARK_IMAGE)->IsWindowVisible());
    EXPECT_TRUE(menu->GetCtrl(CProjectCtrlMenu::IDC_NEW_NODE)->IsWindowVisible());
}

TEST_F(CtrlMenu, NetworkStateProjectNameAndTheWindowSystemsClose)
{
    Open();
    Send(VESKMSG_NET_STATE, 1);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_NET_STATE), " 已连接");
    Send(VESKMSG_NET_STATE, 0);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_NET_STATE), " 未连接\t\t<!>");

    // STOPPED sets the status line back to the ready text that is checked below.
    Send(VESKMSG_NODE_EVENT, NODE_EVENT_STOPPED, 1);
    std::string strName = "厂房二层";
    // The name's pointer only has to stay valid for the synchronous send.
    Send(VESKMSG_PROJECT_NAME, 0, reinterpret_cast<LPARAM>(strName.c_str()));
    std::string strShown = menu->GetCtrlText(CProjectCtrlMenu::IDC_PROJECT_NAME);
    EXPECT_GT(strShown.size(), strName.size());
    EXPECT_EQ(strShown.substr(strShown.size() - strName.size()), strName);
    // The name is right-aligned: every byte before it is a space.
    EXPECT_EQ(strShown.find_first_not_of(' '), strShown.size() - strName.size());
    EXPECT_EQ(menu->GetStatusLine(), "扫描就绪");

    // WM_CLOSE from the window system neither hides nor destroys the menu.
    Send(WM_CLOSE);
    PumpEvents();
    EXPECT_TRUE(menu->IsWindowVisible());
    EXPECT_TRUE(::IsWindow(menu->GetSafeHwnd()));
}

// The line under the upload bar asks the main screen every second while an
// upload runs and empties when it ends.
TEST_F(CtrlMenu, UploadSpeedLineFollowsTheRunningUpload)
{
    Open();
    const std::string strFirst = "2.4 MB/s, 剩余 00:03:12", strLater = "812 KB/s, 剩余 00:01:05";
    main.strRate = strFirst;
    // Upload progress starts the rate line and reads it at once.
    Send(VESKMSG_PROGRESS, 0, 1);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_UPLOAD_RATE), strFirst);
    main.strRate = strLater;
    // 1300 ms covers one tick of the once-a-second query.
    PumpEvents(1300);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_UPLOAD_RATE), strLater);
    // The upload ended without the menu being told: the next second finds none.
    main.strRate.clear();
    PumpEvents(1300);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_UPLOAD_RATE), "");
    // A new upload, ended by its message.
    main.strRate = strFirst;
    Send(VESKMSG_PROGRESS, 0, 1);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_UPLOAD_RATE), strFirst);
    // The finish message empties the line without waiting for a tick.
    Send(VESKMSG_UPLOAD_FINISHED, 0, 0);
    EXPECT_EQ(menu->GetCtrlText(CProjectCtrlMenu::IDC_UPLOAD_RATE), "");
}

// On the 1920 x 1080 test screen and on a 1280 x 800 tablet (a 256 x 800
// panel): touch-sized buttons, all inside the panel, none covering another.
TEST_F(CtrlMenu, ControlsAreTouchSizedInsideThePanelAndApart)
{
    Open();
    CProjectCtrlMenu small;
    small.SetDiskSpaceSource([this](const std::string &) { return disk; });
    // The second menu uses the 256 x 800 panel size and reads the same fixture disk.
    small.PreSetSize(0, 0, 256, 800);
    ASSERT_TRUE(small.Create(nullptr));
    for (CProjectCtrlMenu *pMenu : {menu.get(), &small}) {
        CRect rcPanel;
        pMenu->GetClientRect(&rcPanel);
        SCOPED_TRACE(rcPanel.Width());
        for (int id : {CProjectCtrlMenu::IDC_BACK, CProjectCtrlMenu::IDC_PROJECT_NAME, CProjectCtrlMenu::IDC_SCAN,
                       CProjectCtrlMenu::IDC_MARK, CProjectCtrlMenu::IDC_NEW_NODE, CProjectCtrlMenu::IDC_SCENE,
                       CProjectCtrlMenu::IDC_UPLOAD, CProjectCtrlMenu::IDC_UPLOAD_STOP}) {
            CRect rc;
            pMenu->GetCtrl(id)->GetClientRect(&rc);
            // Each listed button must be at least 48 pixels in both directions.
            EXPECT_GE(rc.Height(), 48) << id;
            EXPECT_GE(rc.Width(), 48) << id;
        }
        for (int id : {CProjectCtrlMenu::IDC_BACK, CProjectCtrlMenu::IDC_NEW_NODE, CProjectCtrlMenu::IDC_UPLOAD_STOP})
            EXPECT_EQ(static_cast<CVeskStnCtrl *>(pMenu->GetCtrl(id))->GetTextColor(), 0x1E1E1Eu) << id;
        std::vector<const _VeskCtrl *> placed;
        for (const _VeskCtrl &c : pMenu->GetCtrlTable()) {
            // Entries with zero width are left out of the bounds and overlap checks.
            if (c.cx == 0)
                continue; // the hidden mark pair without extended features
            // The left edge, right edge and bottom are checked against the panel; the top edge is
            // not.
            EXPECT_GE(c.x, 0) << c.nID;
            EXPECT_LE(c.x + c.cx, rcPanel.Width()) << c.nID;
            EXPECT_LE(c.y + c.cy, rcPanel.Height()) << c.nID;
            placed.push_back(&c);
        }
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const _VeskCtrl &a = *placed[i], &b = *placed[j];
                // Two rectangles are apart when one lies wholly to the left, right, above or below
                // the other. Shared edges count as apart because the test uses <=. Every pair is
                // compared once.
                bool bApart = a.x + a.cx <= b.x || b.x + b.cx <= a.x || a.y + a.cy <= b.y || b.y + b.cy <= a.y;
                EXPECT_TRUE(bApart) << a.nID << " and " << b.nID;
            }
    }
    // The picture is written only when VESK_PICTURE_DIR is set.
    if (const char *pszDocs = getenv("VESK_PICTURE_DIR")) {
        EXPECT_TRUE(
            GrabWindow(small).save(QString::fromStdString(std::string(pszDocs) + "/scan_control_menu_small.png")));
    }
    small.DestroyWindow();
}

// The scan control menu during a running scan, for the documentation.
TEST_F(CtrlMenu, PictureDuringARunningScan)
{
    // The state is built message by message: name, network, started scan, scan and download
    // progress, an accepted upload, and its rate.
    disk = Space(182.4, 476.9);
    Open();
    std::string strName = "厂房二层";
    Send(VESKMSG_PROJECT_NAME, 0, reinterpret_cast<LPARAM>(strName.c_str()));
    Send(VESKMSG_NET_STATE, 1);
    Send(VESKMSG_NODE_EVENT, NODE_EVENT_STARTED, 3);
    Send(VESKMSG_PROGRESS, PROGRESS_SCAN, (42 << 16) | 3725);
    Send(VESKMSG_PROGRESS, PROGRESS_DOWNLOAD, 64);
    main.answers[VESKMSG_UPLOAD_REQUEST] = 1;
    Send(VESKMSG_UPLOAD_REQUEST, 0, 0);
    main.strRate = "2.4 MB/s, 剩余 00:03:12";
    Send(VESKMSG_PROGRESS, 0, 35);
    PumpEvents(50);
    QImage img = GrabWindow(*menu);
    ASSERT_EQ(img.size(), QSize(384, 1080));
    if (const char *pszDocs = getenv("VESK_PICTURE_DIR")) {
        EXPECT_TRUE(img.save(QString::fromStdString(std::string(pszDocs) + "/scan_control_menu.png")));
    }
    // The pie's percent is drawn in the middle of the light centre.
    CWnd *pPie = menu->GetCtrl(CProjectCtrlMenu::IDC_SCAN);
    QImage pie = GrabWindow(*pPie);
    bool bDarkText = false;
    // Searches a 60 x 20 box around the pie's middle for a pixel in the exact text colour.
    for (int x = pie.width() / 2 - 30; x < pie.width() / 2 + 30; ++x)
        for (int y = pie.height() / 2 - 10; y < pie.height() / 2 + 10; ++y)
            bDarkText = bDarkText || PixelColor(pie, x, y) == 0x500000u;
    EXPECT_TRUE(bDarkText);
}

// The pre-edit menu as the main screen creates it.
class PreEdit : public CtrlMenu
{
protected:
    // Hides the scan control menu, then creates the pre-edit menu at the same size and puts it in
    // the pre-edit slot in place of the plain window that Open registered there.
    void OpenPreEdit()
    {
        Open();
        menu->ShowWindow(SW_HIDE);
        pre = std::make_unique<CPreEditMenu>();
        pre->SetBackColor(0);
        pre->PreSetSize(0, 0, 384, 1080);
        ASSERT_TRUE(pre->Create(nullptr));
        SetPanel(PANEL_PRE_EDIT_MENU, pre.get());
        pre->ShowWindow(SW_SHOW);
        PumpEvents();
    }
    void TearDown() override
    {
        // The pre-edit window is destroyed before the base TearDown resets the panel table and
        // destroys the scan control menu.
        if (pre)
            pre->DestroyWindow();
        CtrlMenu::TearDown();
    }
    void ClickPre(int id)
    {
        CWnd *pCtrl = pre->GetCtrl(id);
        ASSERT_NE(pCtrl, nullptr) << id;
        CRect rc;
        pCtrl->GetClientRect(&rc);
        ClickWindow(*pCtrl, CPoint(rc.Width() / 2, rc.Height() / 2));
        PumpEvents();
    }
    std::unique_ptr<CPreEditMenu> pre;
};

TEST_F(PreEdit, DoorWindowAndMirrorAddMarksOfTheirType)
{
    OpenPreEdit();
    if (const char *pszDocs = getenv("VESK_PICTURE_DIR")) {
        EXPECT_TRUE(GrabWindow(*pre).save(QString::fromStdString(std::string(pszDocs) + "/pre_edit_menu.png")));
    }
    const struct {
        int id;
        WPARAM nType;
    } cases[] = {
        {CPreEditMenu::IDC_DOOR_IMAGE, 1}, {CPreEditMenu::IDC_DOOR, 1},         {CPreEditMenu::IDC_WINDOW_IMAGE, 2},
        {CPreEditMenu::IDC_WINDOW, 2},     {CPreEditMenu::IDC_MIRROR_IMAGE, 3}, {CPreEditMenu::IDC_MIRROR, 3},
    };
    // Door buttons send type 1, window buttons 2 and mirror buttons 3; the image and text button
    // of each pair send the same type.
    for (const auto &c : cases) {
        main.got.clear();
        ClickPre(c.id);
        ASSERT_EQ(main.got.size(), 1u) << c.id;
        EXPECT_EQ(main.got[0], (Msg{VESKMSG_PROJECT_ADD_MARK, c.nType, 0})) << c.id;
    }
    EXPECT_TRUE(pre->IsWindowVisible());
    // Places and texts as the panel's table gives them.
    EXPECT_EQ(pre->GetCtrl(CPreEditMenu::IDC_BACK)->GetWindowText(), "\n\n < 返回");
    EXPECT_EQ(pre->GetCtrl(CPreEditMenu::IDC_WINDOW)->GetWindowText(), "窗");
    // The mirror image's place and size are checked in the widget's own geometry.
    EXPECT_EQ(pre->GetCtrl(CPreEditMenu::IDC_MIRROR_IMAGE)->GetWidget()->geometry(), QRect(60, 424, 84, 84));
}

TEST_F(PreEdit, BackReturnsToTheScanControlMenuAndTakesTheMarksBack)
{
    OpenPreEdit();
    // Back asks main to hide the marks, with wParam 0, and swaps the two panels back.
    ClickPre(CPreEditMenu::IDC_BACK);
    ASSERT_EQ(main.got.size(), 1u);
    EXPECT_EQ(main.got[0], (Msg{VESKMSG_SHOW_PROJECT_MARK, 0, 0}));
    EXPECT_FALSE(pre->IsWindowVisible());
    EXPECT_TRUE(menu->IsWindowVisible());
}

} // namespace
