// The project manager on a 1920 x 1080 screen with real project folders:
// page geometry and counter, order, taps in browse and select mode, the
// batch-upload limit, deletion under the wait dialog, and the summary
// cache that keeps page changes from parsing every project file again.
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "controls/vesk_image.h"
#include "device/session_messages.h"
#include "lists/list_ctrl.h"
#include "project/project.h"
#include "project/project_summary_cache.h"
#include "project/transfer_record.h"
#include "screen_test_util.h"
#include "screens/dialog_kit.h"
#include "screens/project_mngr.h"
#include "screens/wait_dialog.h"
#include "undeletable_file.h"
#include "upload/upload_queue.h"
#include "window_test_util.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The main screen's side of the project manager's messages.
class StandInMain : public CWnd
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == VESKMSG_NEW_PROJECT) {
            ++nNewAsked;
            bMngrEnabledInside = ::IsWindowEnabled(GetPanelHwnd(PANEL_PROJECT_MNGR));
            return nAnswer;
        }
        if (msg == VESKMSG_LOAD_PROJECT) {
            bMngrEnabledInside = ::IsWindowEnabled(GetPanelHwnd(PANEL_PROJECT_MNGR));
            vLoaded.emplace_back(reinterpret_cast<const char *>(wParam));
            nLoadScene = static_cast<int>(lParam);
            return nAnswer;
        }
        return CWnd::WindowProc(msg, wParam, lParam);
    }
    LRESULT nAnswer = 1;
    int nNewAsked = 0;
    BOOL bMngrEnabledInside = TRUE; // while the last create or open ran
    std::vector<std::string> vLoaded;
    int nLoadScene = -1;
};

class StandInMenu : public CWnd
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == VESKMSG_MENU_SLIDE)
            ++nSlides;
        return CWnd::WindowProc(msg, wParam, lParam);
    }
    int nSlides = 0;
};

// Records what would go to the batch upload manager.
class RecordingMngr : public CProjectMngr
{
public:
    std::vector<std::vector<std::string>> vUploads;
    BOOL bMenuEnabledDuringUpload = TRUE;

protected:
    BOOL RunBatchUpload(const std::vector<std::string> &vGuids) override
    {
        bMenuEnabledDuringUpload = ::IsWindowEnabled(GetPanelHwnd(PANEL_MAIN_MENU));
        vUploads.push_back(vGuids);
        return TRUE;
    }
};

// More project files than a page holds are read in the background.
void WaitForList(const CProjectMngr &mngr)
{
    for (int i = 0; i < 3000 && mngr.IsListLoading(); ++i)
        PumpEvents(5);
    ASSERT_FALSE(mngr.IsListLoading());
}

std::string Guid(int i)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "g%03d", i);
    return sz;
}

// Project i was created on day i of 2026 (so a higher i is newer).
std::string Ctime(int i)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "2026-%02d-%02d 10:00:00", 1 + i / 28, 1 + i % 28);
    return sz;
}

class ProjectMngrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnterRuntimeDir();
        AllocPanelTable();
        m_main.CreateWnd(nullptr, CRect(384, 0, 1920, 1080), 0, WS_POPUP);
        m_menu.CreateWnd(nullptr, CRect(-384, 0, 0, 1080), 0, WS_POPUP);
        m_ctrlMenu.CreateWnd(nullptr, CRect(0, 0, 384, 1080), 0, WS_POPUP);
        SetPanel(PANEL_OPERATOR_DLG, &m_main);
        SetPanel(PANEL_MAIN_MENU, &m_menu);
        SetPanel(PANEL_PROJECT_CTRL_MENU, &m_ctrlMenu);
        while (VeskMessageBox_TakeNextAnswer())
            ;
        VeskMessageBox_RecordText("");
    }
    void TearDown() override { AllocPanelTable(); }

    void MakeProjects(int n)
    {
        for (int i = 0; i < n; ++i)
            WriteProjectFolder(m_folder.ProjectRoot(), Guid(i), "模型" + std::to_string(i), Ctime(i));
    }
    void Open()
    {
        m_mngr.PreSetSize(0, 0, 1920, 1080);
        ASSERT_TRUE(m_mngr.Create(nullptr));
        m_mngr.ShowWindow(SW_SHOW);
        SetPanel(PANEL_PROJECT_MNGR, &m_mngr);
        PumpEvents(10);
        WaitForList(m_mngr);
    }
    CVeskListCtrl &Grid() { return *m_mngr.GetGrid(); }
    std::string CellGuid(int k) { return static_cast<const char *>(Grid().GetItemUserData(k)); }
    std::string Counter() { return CtrlText(m_mngr, CProjectMngr::IDC_COUNTER); }
    void SelectMode() { TapCtrl(m_mngr, CProjectMngr::IDC_LOCK); }

    ConsoleFolder m_folder;
    StandInMain m_main;
    StandInMenu m_menu;
    CWnd m_ctrlMenu;
    RecordingMngr m_mngr;
};

TEST_F(ProjectMngrTest, PagesHoldTwentyThreeProjectsAfterTheCreateCell)
{
    struct Case {
        int nProjects;
        std::vector<std::string> vCounters; // page by page
        std::vector<int> vCells;
    } cases[] = {
        {23, {"23 models, 1/1"}, {24}},
        {24, {"24 models, 1/2", "24 models, 2/2"}, {24, 2}},
        {47, {"47 models, 1/3", "47 models, 2/3", "47 models, 3/3"}, {24, 24, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nProjects);
        fs::remove_all(m_folder.ProjectRoot());
        MakeProjects(c.nProjects);
        RecordingMngr mngr;
        mngr.PreSetSize(0, 0, 1920, 1080);
        ASSERT_TRUE(mngr.Create(nullptr));
        WaitForList(mngr);
        CRect rcGrid;
        mngr.GetGrid()->GetClientRect(&rcGrid);
        EXPECT_EQ(rcGrid.Width(), 1920);
        EXPECT_EQ(rcGrid.Height(), 980);
        EXPECT_EQ(mngr.GetPageUnit(), 23);
        std::vector<std::string> vCounters;
        std::vector<int> vCells;
        for (size_t p = 0; p < c.vCounters.size(); ++p) {
            vCounters.push_back(CtrlText(mngr, CProjectMngr::IDC_COUNTER));
            vCells.push_back(mngr.GetGrid()->GetItemCount());
            TapCtrl(mngr, CProjectMngr::IDC_PAGE_DOWN);
        }
        EXPECT_EQ(vCounters, c.vCounters);
        EXPECT_EQ(vCells, c.vCells);
        // The next-page button on the last page does nothing; the previous one goes back.
        EXPECT_EQ(mngr.GetCurPage(), static_cast<int>(c.vCounters.size()) - 1);
        TapCtrl(mngr, CProjectMngr::IDC_PAGE_UP);
        EXPECT_EQ(mngr.GetCurPage(), std::max(0, static_cast<int>(c.vCounters.size()) - 2));
    }
}

TEST_F(ProjectMngrTest, NewestFirstEmptyCtimeLastUnreadableLeftOut)
{
    MakeProjects(3);
    WriteProjectFolder(m_folder.ProjectRoot(), "nodate", "无日期", "");
    WriteProjectFolder(m_folder.ProjectRoot(), "newest", "最新", "2027-05-01 08:00:00");
    WriteTextFile(m_folder.ProjectRoot() + "/broken/project.js", "{\"name\":");
    fs::create_directories(m_folder.ProjectRoot() + "/empty");
    Open();
    EXPECT_EQ(m_mngr.GetSortedList(), (std::vector<std::string>{"newest", "g002", "g001", "g000", "nodate"}));
    EXPECT_EQ(Counter(), "5 models, 1/1");
    ASSERT_EQ(Grid().GetItemCount(), 6);
    EXPECT_EQ(CellGuid(1), "newest");
    EXPECT_EQ(CellGuid(5), "nodate");

    // A project that turns unreadable after the list was loaded is left out
    // of its page but still counted; the cells keep their own guids.
    WriteTextFile(m_folder.ProjectRoot() + "/g002/project.js", "garbage");
    m_mngr.FillPage(0, nullptr);
    EXPECT_EQ(Counter(), "5 models, 1/1");
    ASSERT_EQ(Grid().GetItemCount(), 5);
    EXPECT_EQ(CellGuid(2), "g001");
    TapGridCell(m_mngr, CProjectMngr::IDC_GRID, 2);
    EXPECT_EQ(m_main.vLoaded, std::vector<std::string>{"g001"});
}

TEST_F(ProjectMngrTest, BrowseTapsCreateOrOpenAndSwitchToTheMainScreen)
{
    MakeProjects(2);
    Open();
    m_main.ShowWindow(SW_HIDE);
    m_main.nAnswer = 0; // a failed open keeps the list on screen
    TapGridCell(m_mngr, CProjectMngr::IDC_GRID, 1);
    EXPECT_TRUE(m_mngr.IsWindowVisible());
    m_main.nAnswer = 1;
    TapGridCell(m_mngr, CProjectMngr::IDC_GRID, 2);
    EXPECT_EQ(m_main.vLoaded, (std::vector<std::string>{"g001", "g000"}));
    EXPECT_EQ(m_main.nLoadScene, 0);
    EXPECT_FALSE(m_mngr.IsWindowVisible());
    EXPECT_FALSE(m_menu.IsWindowVisible());
    EXPECT_TRUE(m_main.IsWindowVisible());
    EXPECT_TRUE(m_ctrlMenu.IsWindowVisible());

    m_mngr.ShowWindow(SW_SHOW);
    MakeProjects(3); // the new project the main screen made
    TapGridCell(m_mngr, CProjectMngr::IDC_GRID, 0);
    EXPECT_EQ(m_main.nNewAsked, 1);
    EXPECT_FALSE(m_mngr.IsWindowVisible());
    EXPECT_EQ(Counter(), "3 models, 1/1");
    EXPECT_EQ(CellGuid(1), "g002");

    TapCtrl(m_mngr, CProjectMngr::IDC_HOME);
    EXPECT_EQ(m_menu.nSlides, 1);
}

// Whatever the project manager opens over itself (the new project's
// properties, the opening's wait dialog, its boxes), a tap on the list
// beside it reaches nothing; it is enabled again afterwards.
TEST_F(ProjectMngrTest, TheListIsOutOfReachUnderWhatItOpens)
{
    MakeProjects(12);
    Open();
    m_main.nAnswer = 0; // creation and opening cancelled: the list stays
    for (int k : {0, 1}) {
        m_main.bMngrEnabledInside = TRUE;
        TapGridCell(m_mngr, CProjectMngr::IDC_GRID, k);
        EXPECT_FALSE(m_main.bMngrEnabledInside) << "cell " << k;
        EXPECT_TRUE(m_mngr.IsWindowEnabled()) << "cell " << k;
    }
    SelectMode();
    for (int k = 1; k <= 11; ++k)
        TapGridCell(m_mngr, CProjectMngr::IDC_GRID, k);
    const struct {
        const char *name;
        int id;
    } cases[] = {{"delete question", CProjectMngr::IDC_DELETE}, {"upload limit", CProjectMngr::IDC_UPLOAD}};
    for (const auto &c : cases) {
        BOOL bEnabledUnderBox = TRUE;
        bool bBox = false;
        RunSoon([&] {
            CDialog *pBox = CDialog::GetActiveModal();
            bBox = pBox != nullptr;
            bEnabledUnderBox = m_mngr.IsWindowEnabled();
            if (pBox != nullptr)
                pBox->EndDialog(IDCANCEL);
        });
        TapCtrl(m_mngr, c.id);
        EXPECT_TRUE(bBox) << c.name;
        EXPECT_FALSE(bEnabledUnderBox) << c.name;
        EXPECT_TRUE(m_mngr.IsWindowEnabled()) << c.name;
    }
}

TEST_F(ProjectMngrTest, SelectModeChecksCellsAndIgnoresTheCreateCell)
{
    MakeProjects(3);
    Open();
    auto *pDelete = dynamic_cast<CVeskImage *>(CtrlById(m_mngr, CProjectMngr::IDC_DELETE));
    ASSERT_NE(pDelete, nullptr);
    SelectMode();
    EXPECT_FALSE(m_mngr.IsBrowseMode());
    EXPECT_FALSE(pDelete->HasImage());
    TapGridCell(m_mngr, CProjectMngr::IDC_GRID, 0);
    EXPECT_EQ(m_main.nNewAsked, 0);
    EXPECT_FALSE(Grid().IsCheckedItem(0));
    TapGridCell(m_mngr, CProjectMngr::IDC_GRID, 2);
    EXPECT_TRUE(Grid().IsCheckedItem(2));
    EXPECT_TRUE(pDelete->HasImage());
    EXPECT_TRUE(m_main.vLoaded.empty());
    // Back in browse mode the checks stay, the buttons lose their pictures
    // and delete does nothing.
    SelectMode();
    EXPECT_TRUE(Grid().IsCheckedItem(2));
    EXPECT_FALSE(pDelete->HasImage());
    VeskMessageBox_SetNextAnswer(IDOK);
    TapCtrl(m_mngr, CProjectMngr::IDC_DELETE);
    EXPECT_TRUE(VeskMessageBox_TakeNextAnswer().has_value()); // nothing asked
    EXPECT_TRUE(fs::exists(m_folder.ProjectRoot() + "/" + CellGuid(2)));
}

TEST_F(ProjectMngrTest, ElevenCheckedAreRefusedTenGoToTheUploadManager)
{
    MakeProjects(12);
    Open();
    SelectMode();
    for (int k = 1; k <= 11; ++k)
        TapGridCell(m_mngr, CProjectMngr::IDC_GRID, k);
    ASSERT_EQ(Grid().GetCheckedItemCount(), 11);
    VeskMessageBox_SetNextAnswer(IDOK);
    TapCtrl(m_mngr, CProjectMngr::IDC_UPLOAD);
    EXPECT_EQ(VeskMessageBox_LastText(), "请将批量上传项目数限制在10个以内!");
    EXPECT_TRUE(m_mngr.vUploads.empty());
    EXPECT_TRUE(m_menu.IsWindowEnabled());

    TapGridCell(m_mngr, CProjectMngr::IDC_GRID, 6);
    TapCtrl(m_mngr, CProjectMngr::IDC_UPLOAD);
    ASSERT_EQ(m_mngr.vUploads.size(), 1u);
    std::vector<std::string> vExpected;
    for (int k = 1; k <= 11; ++k)
        if (k != 6)
            vExpected.push_back(Guid(12 - k));
    EXPECT_EQ(m_mngr.vUploads[0], vExpected);
    EXPECT_FALSE(m_mngr.bMenuEnabledDuringUpload);
    EXPECT_TRUE(m_menu.IsWindowEnabled());
    EXPECT_FALSE(m_mngr.GetRefreshFlag());
}

TEST_F(ProjectMngrTest, DeleteRemovesExactlyTheCheckedFoldersUnderTheWaitDialog)
{
    MakeProjects(5);
    Open();
    SelectMode();
    for (int k : {1, 3, 4})
        TapGridCell(m_mngr, CProjectMngr::IDC_GRID, k);
    const std::vector<std::string> vChecked = {CellGuid(1), CellGuid(3), CellGuid(4)};
    // An unfinished upload of a deleted project leaves the queue; a kept one's stays.
    const UploadQueueEntry tKept{m_folder.ProjectRoot() + "/" + CellGuid(2), -1, "oss"};
    ASSERT_TRUE(AddToUploadQueue({m_folder.ProjectRoot() + "/" + vChecked[0], 1, "192.168.0.200"}));
    ASSERT_TRUE(AddToUploadQueue(tKept));
    bool bWaitShown = false;
    bool bMenuDisabledDuringWait = false;
    RunSoon(
        [&] {
            bWaitShown = dynamic_cast<CWaitDialog *>(CDialog::GetActiveModal()) != nullptr;
            bMenuDisabledDuringWait = !m_menu.IsWindowEnabled();
        },
        1);
    VeskMessageBox_SetNextAnswer(IDOK);
    TapCtrl(m_mngr, CProjectMngr::IDC_DELETE);
    EXPECT_EQ(VeskMessageBox_LastText(), "请确认是否要删除已选择的项目?");
    EXPECT_TRUE(bWaitShown);
    EXPECT_TRUE(bMenuDisabledDuringWait);
    for (int i = 0; i < 5; ++i) {
        bool bChecked = std::find(vChecked.begin(), vChecked.end(), Guid(i)) != vChecked.end();
        EXPECT_EQ(fs::exists(m_folder.ProjectRoot() + "/" + Guid(i)), !bChecked) << Guid(i);
    }
    EXPECT_EQ(Counter(), "2 models, 1/1");
    EXPECT_EQ(Grid().GetItemCount(), 3);
    EXPECT_EQ(Grid().GetCheckedItemCount(), 0);
    EXPECT_EQ(ReadUploadQueue(), std::vector<UploadQueueEntry>{tKept});
}

TEST_F(ProjectMngrTest, AProjectThatCannotBeDeletedIsReportedAndKeepsItsCell)
{
    MakeProjects(3);
    UndeletableFile locked(m_folder.ProjectRoot() + "/" + Guid(2) + "/input/color/h0_v0_color.jpg");
    if (!locked.IsLocked())
        GTEST_SKIP() << "this file system cannot lock a file against deletion";
    Open();
    SelectMode();
    // Cells 1 and 2: g002 (newest, locked) and g001.
    TapGridCell(m_mngr, CProjectMngr::IDC_GRID, 1);
    TapGridCell(m_mngr, CProjectMngr::IDC_GRID, 2);
    ASSERT_EQ(CellGuid(1), Guid(2));
    VeskMessageBox_SetNextAnswer(IDOK);
    VeskMessageBox_SetNextAnswer(IDOK);
    TapCtrl(m_mngr, CProjectMngr::IDC_DELETE);
    EXPECT_EQ(VeskMessageBox_LastText(), "部分项目文件未能删除,请检查数据目录后重试!");
    EXPECT_FALSE(fs::exists(m_folder.ProjectRoot() + "/" + Guid(1)));
    EXPECT_TRUE(fs::exists(m_folder.ProjectRoot() + "/" + Guid(2) + "/project.js"));
    EXPECT_EQ(Counter(), "2 models, 1/1");
    ASSERT_EQ(Grid().GetItemCount(), 3);
    EXPECT_EQ(CellGuid(1), Guid(2));
}

// A quit ends the wait dialog at once; the deletion goes on, and the
// project manager waits for it before it touches the list again.
TEST_F(ProjectMngrTest, AWaitDialogEndedEarlyStillWaitsForTheDeletion)
{
    MakeProjects(2);
    const std::string strBig = m_folder.ProjectRoot() + "/" + Guid(1) + "/input/color";
    fs::create_directories(strBig);
    for (int i = 0; i < 4000; ++i)
        ASSERT_TRUE(WriteTextFile(strBig + "/f" + std::to_string(i), "x"));
    Open();
    SelectMode();
    TapGridCell(m_mngr, CProjectMngr::IDC_GRID, 1);
    ASSERT_EQ(CellGuid(1), Guid(1));
    RunSoon(
        [] {
            if (CDialog *pWait = CDialog::GetActiveModal(); dynamic_cast<CWaitDialog *>(pWait) != nullptr)
                pWait->EndDialog(IDCANCEL);
        },
        1);
    VeskMessageBox_SetNextAnswer(IDOK);
    TapCtrl(m_mngr, CProjectMngr::IDC_DELETE);
    EXPECT_FALSE(fs::exists(m_folder.ProjectRoot() + "/" + Guid(1))) << "returned before the deletion ended";
    EXPECT_EQ(Counter(), "1 models, 1/1");
    EXPECT_EQ(VeskMessageBox_LastText(), "请确认是否要删除已选择的项目?");
}

TEST_F(ProjectMngrTest, PageChangesParseOnlyChangedProjectFiles)
{
    MakeProjects(30);
    Open();
    const size_t nAfterOpen = m_mngr.GetSummaryCache().GetParseCount();
    EXPECT_EQ(nAfterOpen, 30u); // the list load reads each once; the fill reads none again
    TapCtrl(m_mngr, CProjectMngr::IDC_PAGE_DOWN);
    TapCtrl(m_mngr, CProjectMngr::IDC_PAGE_UP);
    EXPECT_EQ(m_mngr.GetSummaryCache().GetParseCount(), nAfterOpen);
    // A rewritten project (renamed into place, as the console saves) is read again, once.
    WriteProjectFolder(m_folder.ProjectRoot(), Guid(29), "改名", Ctime(29));
    fs::rename(m_folder.ProjectRoot() + "/g029/project.js", m_folder.ProjectRoot() + "/g029/p.tmp");
    fs::rename(m_folder.ProjectRoot() + "/g029/p.tmp", m_folder.ProjectRoot() + "/g029/project.js");
    m_mngr.FillPage(0, nullptr);
    m_mngr.FillPage(0, nullptr);
    EXPECT_EQ(m_mngr.GetSummaryCache().GetParseCount(), nAfterOpen + 1);
    EXPECT_EQ(Grid().GetItemCount(), 24);
}

// With more project files to read than a page shows, the first start reads
// them on the task thread and the window fills its page when they are in; a
// restart finds their summaries in the store and reads none. A damaged store
// is ignored and written anew.
TEST_F(ProjectMngrTest, ColdStartReadsInTheBackgroundARestartReadsTheStore)
{
    MakeProjects(30);
    auto open = [](RecordingMngr &mngr) {
        mngr.PreSetSize(0, 0, 1920, 1080);
        EXPECT_TRUE(mngr.Create(nullptr));
    };
    {
        RecordingMngr mngr;
        open(mngr);
        EXPECT_TRUE(mngr.IsListLoading());
        EXPECT_EQ(mngr.GetGrid()->GetItemCount(), 0) << "no page before the order is known";
        WaitForList(mngr);
        EXPECT_EQ(CtrlText(mngr, CProjectMngr::IDC_COUNTER), "30 models, 1/2");
        EXPECT_EQ(mngr.GetGrid()->GetItemCount(), 24);
        EXPECT_EQ(mngr.GetSummaryCache().GetParseCount(), 30u);
    }
    const std::string strStore = GetConfig().GetWorkDir() + "/project_summaries.js";
    for (const char *pszStore : {"", "{\"ver\":1,\"projects\":[[\"x\"", "\x89PNG", "{\"ver\":2,\"projects\":[]}"}) {
        SCOPED_TRACE(pszStore);
        {
            RecordingMngr mngr;
            open(mngr);
            EXPECT_FALSE(mngr.IsListLoading());
            EXPECT_EQ(mngr.GetSummaryCache().GetParseCount(), 0u);
            EXPECT_EQ(CtrlText(mngr, CProjectMngr::IDC_COUNTER), "30 models, 1/2");
            EXPECT_EQ(static_cast<const char *>(mngr.GetGrid()->GetItemUserData(1)), Guid(29));
        }
        WriteTextFile(strStore, pszStore);
        RecordingMngr mngr;
        open(mngr);
        WaitForList(mngr);
        EXPECT_EQ(mngr.GetSummaryCache().GetParseCount(), 30u);
        EXPECT_EQ(CtrlText(mngr, CProjectMngr::IDC_COUNTER), "30 models, 1/2");
    }
}

// Cells show at once; their pictures are read off the window thread, and a
// y-flag project's preview is made there from its first colour image.
TEST_F(ProjectMngrTest, PicturesArriveAfterThePageAndPreviewsAreMadeOffTheWindowThread)
{
    WriteProjectFolder(m_folder.ProjectRoot(), "plain", "普通", "2026-03-02 10:00:00");
    WriteTextFile(m_folder.ProjectRoot() + "/ytype/project.js",
                  R"({"guid":"ytype","name":"加密","ctime":"2026-03-01 10:00:00","sweep_param":"HV6x3 -y"})");
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(qRgb(0, 200, 0));
    const std::string strColor = m_folder.ProjectRoot() + "/plain/input/color/location_01/h0_v0_color.jpg";
    fs::create_directories(fs::path(strColor).parent_path());
    ASSERT_TRUE(img.save(QString::fromStdString(strColor)));
    const std::string strYColor = m_folder.ProjectRoot() + "/ytype/input/color/location_01/h0_v0_color.jpg";
    fs::create_directories(fs::path(strYColor).parent_path());
    fs::copy_file(strColor, strYColor);
    Open();
    for (int i = 0; i < 2000 && Grid().ArePicturesPending(); ++i)
        PumpEvents(2);
    ASSERT_FALSE(Grid().ArePicturesPending());
    auto *pView = Grid().GetWidget()->findChild<QListWidget *>();
    const QImage cell = pView->item(1)->icon().pixmap(240, 180).toImage();
    EXPECT_NEAR(qGreen(cell.pixel(120, 90)), 200, 12);
    EXPECT_TRUE(fs::is_regular_file(m_folder.ProjectRoot() + "/ytype/output/preview.jpg"));
}

// A transfer record whose node 1 and base.7z were packed and checked on
// object storage, or whose node 1 has one archive not there yet.
std::string TransferRecordText(bool bAllOnServer)
{
    auto Entry = [](const std::string &strEntry, const std::vector<std::string> &vPacked, size_t nSent) {
        std::string strPacked, strSent;
        for (size_t i = 0; i < vPacked.size(); ++i) {
            const std::string strArchive = "\"" + vPacked[i] + "\":{\"state\":\"ok\"}";
            strPacked += (i > 0 ? "," : "") + strArchive;
            if (i < nSent)
                strSent += (i > 0 ? "," : "") + strArchive;
        }
        return "\"" + strEntry + "\":{\"archive\":{\"state\":\"ok\",\"archives\":{" + strPacked +
               "}},\"server\":{\"oss\":{\"state\":\"ok\",\"archives\":{" + strSent + "}}}}";
    };
    return "{" + Entry("location_01", {"color_location_01.7z", "depth_location_01.7z"}, bAllOnServer ? 2 : 1) + "," +
           Entry("base.7z", {"base.7z"}, 1) + "}";
}

TEST_F(ProjectMngrTest, UploadAndSceneBadgesFollowTheSummary)
{
    // Newest first: two with a transfer record, whose badge it decides (one
    // says uploaded but a node's archive is missing on the server, one
    // says nothing but is all there); then without a record, by their
    // status: a complete upload with two scenes, an incomplete one, a plain one.
    const std::string strRoot = m_folder.ProjectRoot();
    WriteProjectFolder(strRoot, "claimed", "状态为已上传", "2026-03-05 10:00:00", 2, 1);
    ASSERT_TRUE(WriteTextFile(TransferRecordPath(strRoot + "/claimed"), TransferRecordText(false)));
    WriteProjectFolder(strRoot, "checked", "已校验", "2026-03-04 10:00:00", 0, 1);
    ASSERT_TRUE(WriteTextFile(TransferRecordPath(strRoot + "/checked"), TransferRecordText(true)));
    WriteProjectFolder(strRoot, "done", "已上传", "2026-03-03 10:00:00", 2, 2);
    WriteProjectFolder(strRoot, "part", "上传中断", "2026-03-02 10:00:00", 1, 1);
    WriteProjectFolder(strRoot, "none", "未上传", "2026-03-01 10:00:00", 0, 1);
    Open();
    auto *pView = Grid().GetWidget()->findChild<QListWidget *>();
    ASSERT_NE(pView, nullptr);
    auto cell = [&](int k) { return pView->item(k)->icon().pixmap(240, 180).toImage(); };
    const QImage plain = cell(5);
    // Badge k is drawn 24 x 24 at (4 + 28 k, 4): upload, upload error, scenes.
    auto badge = [&](const QImage &img, int k) {
        for (int y = 4; y < 28; ++y)
            for (int x = 4 + 28 * k; x < 28 + 28 * k; ++x)
                if (img.pixel(x, y) != plain.pixel(x, y))
                    return true;
        return false;
    };
    const QImage claimed = cell(1), checked = cell(2), done = cell(3), part = cell(4);
    EXPECT_FALSE(badge(claimed, 0));
    EXPECT_TRUE(badge(claimed, 1));
    EXPECT_TRUE(badge(checked, 0));
    EXPECT_FALSE(badge(checked, 1));
    EXPECT_TRUE(badge(done, 0));
    EXPECT_FALSE(badge(done, 1));
    EXPECT_TRUE(badge(done, 2));
    EXPECT_FALSE(badge(part, 0));
    EXPECT_TRUE(badge(part, 1));
    EXPECT_FALSE(badge(part, 2));
}

TEST_F(ProjectMngrTest, TheOpenProjectsCellShowsItsLiveHeader)
{
    MakeProjects(2);
    CProject project(m_folder.ProjectRoot());
    ASSERT_TRUE(project.CreateNew("新模型", "system", "描述", "", ""));
    Open();
    const std::string strGuid = project.GetGuid();
    ASSERT_EQ(m_mngr.GetSortedList().front(), strGuid); // created now: newest
    auto *pView = Grid().GetWidget()->findChild<QListWidget *>();
    auto badged = [&] {
        const QImage img = pView->item(1)->icon().pixmap(240, 180).toImage();
        const QImage plain = pView->item(2)->icon().pixmap(240, 180).toImage();
        return img.pixel(16, 16) != plain.pixel(16, 16);
    };
    EXPECT_FALSE(badged());
    // Uploaded but not saved yet: only the open project's header knows.
    project.SetUploadStatus(2);
    m_mngr.FillPage(0, nullptr);
    EXPECT_FALSE(badged());
    m_mngr.FillPage(0, &project);
    EXPECT_TRUE(badged());
    EXPECT_EQ(CellGuid(1), strGuid);
}

TEST(ProjectCtime, ReadByPositionAsLocalTime)
{
    EXPECT_EQ(ParseProjectCtime(""), 0);
    EXPECT_EQ(ParseProjectCtime("2026-01-02 03:04:0"), 0); // 18 characters
    struct tm t = {};
    t.tm_year = 126;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    t.tm_isdst = -1;
    EXPECT_EQ(ParseProjectCtime("2026-01-02 03:04:05"), mktime(&t));
    EXPECT_EQ(ParseProjectCtime("2026/01/02T03:04:05.123"), mktime(&t));
}

} // namespace
