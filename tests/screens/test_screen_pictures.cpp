// Pictures of the operator screens on a 1920 x 1080 screen: the project
// manager with a page of projects whose pictures the simulator's camera
// made (two scanned with "-y", shown through restored previews), the main
// menu half slid in, a property dialog and the settings dialog. The checks
// look at the pixels the Parts fix; with VESK_PICTURE_DIR set the pictures
// are also saved there (docs/ keeps them).
#include "app/operator_app_panels.h"
#include "camera_model.h"
#include "head_permutation.h"
#include "lists/list_ctrl.h"
#include "project/project_paths.h"
#include "scene_renderer.h"
#include "screen_test_util.h"
#include "screens/dialog_kit.h"
#include "screens/main_menu.h"
#include "screens/project_mngr.h"
#include "screens/project_prop.h"
#include "screens/sys_setting.h"
#include "sim_scene.h"
#include "virtual_scene.h"
#include "window_test_util.h"

#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace fs = std::filesystem;

namespace
{

void Keep(const QImage &img, const char *pszName)
{
    if (const char *pszDir = std::getenv("VESK_PICTURE_DIR")) {
        EXPECT_TRUE(img.save(QString::fromStdString(std::string(pszDir) + "/" + pszName)));
    }
}

// The colour image of a node at pose, 480 x 360, as the device stores it.
std::string RenderColourJpeg(const NodePose &tPose, double dYaw)
{
    static const CVirtualScene s_scene;
    cv::Mat tRadiance;
    RenderView(s_scene, tPose, dYaw, 0.0, IntrinsicsFor(480, 360, 70.0), &tRadiance, nullptr);
    std::vector<uchar> vBytes;
    cv::imencode(".jpg", ExposeColor(tRadiance, 1.0), vBytes);
    return std::string(vBytes.begin(), vBytes.end());
}

struct SampleProject {
    const char *guid, *name, *ctime;
    int nUpload, nScenes;
    bool bYFlag;
};

const SampleProject kProjects[] = {
    {"p01", "滨江花园 3-1201", "2026-12-12 09:12:40", 2, 3, false},
    {"p02", "滨江花园 3-1202", "2026-12-11 16:05:10", 0, 1, true},
    {"p03", "东湖办公楼 5F", "2026-12-10 10:30:00", 1, 2, false},
    {"p04", "西山别墅 A 栋", "2026-12-09 14:20:00", 2, 1, false},
    {"p05", "图书馆一层", "2026-12-08 11:00:00", 0, 1, false},
    {"p06", "仓库 B 区", "2026-12-07 08:45:00", 0, 2, true},
    {"p07", "样板间 02", "2026-12-06 17:30:00", 2, 1, false},
    {"p08", "会议中心", "2026-12-05 13:10:00", 0, 1, false},
    {"p09", "幼儿园教室", "2026-12-04 09:00:00", 0, 1, false},
    {"p10", "老城区 12 号", "2026-12-03 15:40:00", 1, 1, false},
    {"p11", "酒店大堂", "2026-12-02 10:15:00", 0, 1, false},
};

class ScreenPictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnterRuntimeDir();
        AllocPanelTable();
        const std::vector<NodePose> vWalk = SimWalk20();
        for (size_t i = 0; i < std::size(kProjects); ++i) {
            const SampleProject &p = kProjects[i];
            WriteProjectFolder(m_folder.ProjectRoot(), p.guid, p.name, p.ctime, p.nUpload, p.nScenes);
            if (p.bYFlag) // the header says "-y": the image head is stored permuted
                WriteTextFile(m_folder.ProjectRoot() + "/" + p.guid + "/project.js",
                              ReadTextFile(m_folder.ProjectRoot() + "/" + p.guid + "/project.js")
                                  .replace(1, 0, "\"sweep_param\":\"-M1 -y -mh0\","));
            std::string strJpeg = RenderColourJpeg(vWalk[(i * 3) % vWalk.size()], 45.0 * static_cast<double>(i));
            m_vOriginals.push_back(strJpeg);
            if (p.bYFlag)
                PermuteImageHead(strJpeg);
            WriteTextFile(NodeDataFolder(m_folder.ProjectRoot(), p.guid, "color", 1) + "/h0_v0_color.jpg", strJpeg);
        }
    }
    void TearDown() override { AllocPanelTable(); }

    void OpenManager()
    {
        m_mngr.SetBackColor(0); // as the start-up gives every panel
        m_mngr.PreSetSize(0, 0, 1920, 1080);
        ASSERT_TRUE(m_mngr.Create(nullptr));
        m_mngr.ShowWindow(SW_SHOW);
        SetPanel(PANEL_PROJECT_MNGR, &m_mngr);
        PumpEvents(20);
        // The cells' pictures are read in the background.
        for (int i = 0; i < 3000 && m_mngr.GetGrid()->ArePicturesPending(); ++i)
            PumpEvents(5);
    }

    ConsoleFolder m_folder;
    std::vector<std::string> m_vOriginals;
    CProjectMngr m_mngr;
};

TEST_F(ScreenPictures, ProjectManagerWithAPageOfProjects)
{
    OpenManager();
    EXPECT_EQ(CtrlText(m_mngr, CProjectMngr::IDC_COUNTER), "11 models, 1/1");
    ASSERT_EQ(m_mngr.GetGrid()->GetItemCount(), 12);
    // Previews of the "-y" projects are the restored images, byte for byte.
    for (size_t i = 0; i < std::size(kProjects); ++i) {
        if (kProjects[i].bYFlag) {
            EXPECT_EQ(ReadTextFile(PreviewPath(m_folder.ProjectRoot(), kProjects[i].guid)), m_vOriginals[i]);
        }
    }
    const QImage img = GrabWindow(m_mngr);
    EXPECT_EQ(PixelColor(img, 960, 90), 0x500000u); // the dark bar
    EXPECT_EQ(PixelColor(img, 5, 5), 0u);
    Keep(img, "project_manager.png");
}

TEST_F(ScreenPictures, MainMenuHalfSlidIn)
{
    CMainMenu menu;
    menu.PreSetSize(-384, 0, 384, 1080);
    ASSERT_TRUE(menu.Create(nullptr));
    menu.ShowWindow(SW_SHOW);
    SetPanel(PANEL_MAIN_MENU, &menu);
    OpenManager();
    menu.SendMessage(VESKMSG_MENU_SLIDE);
    menu.SendMessage(WM_TIMER, CMainMenu::TIMER_SLIDE);
    menu.KillTimer(CMainMenu::TIMER_SLIDE);
    PumpEvents(20);
    // The screen as the operator sees it: both windows at their places.
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    for (CWnd *pWnd : {static_cast<CWnd *>(&m_mngr), static_cast<CWnd *>(&menu)}) {
        CRect rc;
        pWnd->GetWindowRect(&rc);
        painter.drawImage(rc.left, rc.top, GrabWindow(*pWnd));
    }
    painter.end();
    EXPECT_EQ(PixelColor(screen, 100, 30), 0x3C0000u); // the back button, half in
    EXPECT_EQ(PixelColor(screen, 200, 90), 0x500000u); // the project manager's bar, pushed right
    Keep(screen, "main_menu_half_slid.png");
    for (int i = 0; i < 9; ++i)
        menu.SendMessage(WM_TIMER, CMainMenu::TIMER_SLIDE);
    PumpEvents(20);
    const QImage open = GrabWindow(menu);
    EXPECT_EQ(PixelColor(open, 5, 150), 0x1E1E1Eu);
    Keep(open, "main_menu_open.png");
}

TEST_F(ScreenPictures, PropertyDialogAndSettings)
{
    CProjectProp dlg(CProjectProp::MODE_CREATE);
    QImage prop;
    RunModal(dlg, 320, 135, 480, 420, [&] {
        TypeByInputMethod(dlg, 7, "滨江花园 3-1203");
        TypeByInputMethod(dlg, 3, "三室两厅,南北通透");
        PumpEvents(20);
        prop = GrabWindow(dlg);
        TapCtrl(dlg, 106);
    });
    EXPECT_EQ(PixelColor(prop, 5, 200), 0xFFFFFFu);
    Keep(prop, "project_properties.png");

    CSysSetting setting(FALSE);
    QImage shot;
    RunModal(setting, 320, 135, 480, 590, [&] {
        PumpEvents(20);
        shot = GrabWindow(setting);
        TapCtrl(setting, CSysSetting::IDC_EXIT);
    });
    EXPECT_EQ(PixelColor(shot, 5, 200), 0xFFFFFFu);
    Keep(shot, "settings.png");
}

} // namespace
