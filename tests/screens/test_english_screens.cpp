// The console in English (the registration runs this program in an English
// locale): the agreed words on the project manager, the main menu, the main
// screen with its scan control menu, a message box and the settings dialog,
// whose language choice is kept in config.js for the next start. With
// VESK_PICTURE_DIR set the screens are kept as "<name>_<width>x<height>.png"
// (docs/en holds them).
#include "app/config.h"
#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "device/session_messages.h"
#include "dialog/vesk_dialog.h"
#include "main_screen_fixture.h"
#include "project/json_file.h"
#include "screen_test_util.h"
#include "screens/dialog_kit.h"
#include "screens/main_menu.h"
#include "screens/project_ctrl_menu.h"
#include "screens/project_mngr.h"
#include "screens/sys_setting.h"
#include "window_test_util.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cstdlib>
#include <gtest/gtest.h>
#include <json/value.h>

namespace
{

CVeskDialog &Panel(int nSlot)
{
    return *dynamic_cast<CVeskDialog *>(GetPanel(nSlot));
}

// The windows given, back to front, at their places on the screen.
void KeepScreen(const std::vector<CWnd *> &vWindows, const char *pszName)
{
    const char *pszDir = std::getenv("VESK_PICTURE_DIR");
    if (pszDir == nullptr)
        return;
    const QRect rcScreen = QGuiApplication::primaryScreen()->geometry();
    QImage img(rcScreen.size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter painter(&img);
    for (CWnd *pWnd : vWindows) {
        CRect rc;
        pWnd->GetWindowRect(&rc);
        painter.drawImage(rc.left, rc.top, GrabWindow(*pWnd));
    }
    painter.end();
    const std::string strSize = std::to_string(img.width()) + "x" + std::to_string(img.height());
    EXPECT_TRUE(img.save(QString::fromStdString(std::string(pszDir) + "/" + pszName + "_" + strSize + ".png")));
}

struct ShownText {
    int id;
    const char *pszEnglish;
};

// A control's text without the blanks that centre it.
std::string Shown(const CVeskDialog &dlg, int id)
{
    const std::string strText = CtrlText(dlg, id);
    const size_t nFirst = strText.find_first_not_of(' ');
    return nFirst == std::string::npos ? std::string() : strText.substr(nFirst);
}

void ExpectTexts(const CVeskDialog &dlg, std::initializer_list<ShownText> texts)
{
    for (const ShownText &t : texts)
        EXPECT_EQ(CtrlText(dlg, t.id), t.pszEnglish) << "control " << t.id;
}

class EnglishScreens : public MainScreenTest
{
protected:
    EnglishScreens() : MainScreenTest(false, R"({"enable_setting":"enabled"})") {}

    void SetUp() override
    {
        MainScreenTest::SetUp();
        ASSERT_EQ(CurrentUiLanguage(), UiLanguage::English) << "the registration runs this test in English";
    }

    void OpenProject(const std::string &strGuid)
    {
        ASSERT_NE(Load(strGuid), 0);
        GetPanel(PANEL_PROJECT_MNGR)->ShowWindow(SW_HIDE);
        GetPanel(PANEL_PROJECT_CTRL_MENU)->ShowWindow(SW_SHOW);
        PumpEvents(20);
    }
};

TEST_F(EnglishScreens, ProjectManagerAndMainMenu)
{
    for (int i = 0; i < 5; ++i)
        MakeProject({"场景1"}, {}, "Riverside " + std::to_string(i + 1) + "F");
    Run([&] {
        CVeskDialog &mngr = Panel(PANEL_PROJECT_MNGR);
        PumpEvents(20);
        KeepScreen({&mngr}, "project_manager");
        CVeskDialog &menu = Panel(PANEL_MAIN_MENU);
        menu.SendMessage(VESKMSG_MENU_SLIDE);
        ASSERT_TRUE(WaitUntil([&] {
            CRect rc;
            menu.GetWindowRect(&rc);
            return rc.left == 0;
        }));
        ExpectTexts(menu, {{CMainMenu::IDC_BACK, "\n\n < Back"},
                           {CMainMenu::IDC_SETTING, " Settings\t>"},
                           {CMainMenu::IDC_REBOOT, " Restart scanner"},
                           {CMainMenu::IDC_SHUTDOWN, " Shut down scanner"},
                           {CMainMenu::IDC_ABOUT, " About"},
                           {CMainMenu::IDC_QUIT, " Quit"},
                           {CMainMenu::IDC_UPGRADE, " Software update"}});
        KeepScreen({&mngr, &menu}, "main_menu");
        menu.SendMessage(VESKMSG_MENU_SLIDE);
    });
}

TEST_F(EnglishScreens, MainScreenWithTheScanControlMenuAndAMessageBox)
{
    const std::string strGuid =
        MakeProject({"场景1"}, {{0, 300, 260}, {0, 520, 420}, {0, 720, 300, NODE_STATUS_READY}}, "Riverside 3-1201");
    Run([&] {
        OpenProject(strGuid);
        CVeskDialog &ctrl = Panel(PANEL_PROJECT_CTRL_MENU);
        ctrl.SendMessage(VESKMSG_NODE_EVENT, 8, 0);
        ctrl.SendMessage(VESKMSG_NET_STATE, 1, 0);
        PumpEvents(20);
        EXPECT_EQ(Shown(ctrl, CProjectCtrlMenu::IDC_STATUS), "Scan complete");
        ExpectTexts(ctrl, {{CProjectCtrlMenu::IDC_NEW_NODE, " New node"},
                           {CProjectCtrlMenu::IDC_SCENE, " Scenes"},
                           {CProjectCtrlMenu::IDC_UPLOAD, " Upload"},
                           {CProjectCtrlMenu::IDC_NET_STATE, " Connected"}});
        KeepScreen({&m_dlg, &ctrl}, "main_screen");

        // A new node while the current one is not scanned: the box says why.
        bool bSeen = false;
        InNextDialog([&](CDialog &dlg) {
            bSeen = true;
            auto &box = dynamic_cast<CVeskDialog &>(dlg);
            EXPECT_EQ(CtrlText(box, 1), "The current node has not been scanned yet.");
            EXPECT_EQ(Shown(box, 2), "OK");
            KeepScreen({&m_dlg, &ctrl, &box}, "message_box");
            dlg.EndDialog(IDOK);
        });
        m_dlg.SendMessage(VESKMSG_NEW_NODE);
        EXPECT_TRUE(WaitUntil([&] { return bSeen; }, 5000)) << "no message box";
        CancelPendingAnswers();
    });
}

// The language button steps through System, 中文 and English; a save keeps
// the choice in config.js ("ui_lang": "auto", "zh" or "en") and keeps every
// other key.
TEST_F(EnglishScreens, SettingsChooseTheLanguageOfTheNextStart)
{
    const struct {
        int nTaps;
        const char *pszShown, *pszKept;
    } aCases[] = {{0, "System", "auto"}, {1, "中文", "zh"}, {2, "English", "en"}, {3, "System", "auto"}};
    Run([&] {
        for (const auto &t : aCases) {
            SCOPED_TRACE(t.pszKept);
            bool bSeen = false;
            InNextDialog([&](CDialog &dlg) {
                bSeen = true;
                auto &setting = dynamic_cast<CSysSetting &>(dlg);
                EXPECT_EQ(Shown(setting, CSysSetting::IDC_TITLE), "Settings");
                EXPECT_EQ(Shown(setting, CSysSetting::IDC_SAVE), "Save");
                EXPECT_EQ(Shown(setting, CSysSetting::IDC_UI_LANG), "System");
                for (int i = 0; i < t.nTaps; ++i)
                    ::TapCtrl(setting, CSysSetting::IDC_UI_LANG);
                EXPECT_EQ(Shown(setting, CSysSetting::IDC_UI_LANG), t.pszShown);
                EXPECT_EQ(setting.GetUiLang(), t.pszKept);
                if (t.nTaps == 2)
                    KeepScreen({&m_dlg, &setting}, "settings");
                ::TapCtrl(setting, CSysSetting::IDC_SAVE);
            });
            m_dlg.SendMessage(VESKMSG_SYSTEM_SETTING);
            EXPECT_TRUE(WaitUntil([&] { return bSeen; }, 5000)) << "no settings dialog";
            CancelPendingAnswers();
            Json::Value js;
            ASSERT_TRUE(ReadJsonFile(GetConfig().GetConfigPath(), js));
            EXPECT_EQ(js["ui_lang"].asString(), t.pszKept);
            EXPECT_EQ(js["enable_setting"].asString(), "enabled");
            EXPECT_EQ(GetConfig().GetUiLang(), t.pszKept);
            // The choice counts from the next start: this run stays English.
            EXPECT_EQ(CurrentUiLanguage(), UiLanguage::English);
            // Back to no choice for the next case.
            Json::Value jsReset(Json::objectValue);
            jsReset["enable_setting"] = "enabled";
            ASSERT_TRUE(WriteJsonFile(GetConfig().GetConfigPath(), jsReset));
            GetConfig().Reload();
        }
    });
}

} // namespace
