// The upgrade manager on a real window against the object storage stand-in:
// the check runs from its timer, the log fills, one button per newest item,
// "升级" for the offered one; installing an already installed package quits
// the program through the main screen; without a privilege prompt the operator
// gets the command; a package file that is not the item's is refused; "<返回"
// closes it.
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "device/session_messages.h"
#include "dialog/vesk_dialog.h"
#include "screens/main_screen_upgrade.h"
#include "screens/upgrade_mngr.h"
#include "upgrade/package_check.h"
#include "upgrade/package_install.h"
#include "upgrade_test_env.h"
#include "window_test_util.h"

#include <QElapsedTimer>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

// Stands in for the main screen: notes the quit message.
class QuitRecorder : public CVeskDialog
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == VESKMSG_QUIT)
            ++nQuits;
        return CVeskDialog::WindowProc(msg, wParam, lParam);
    }
    int nQuits = 0;
};

class UpgradeMngrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_env.Start());
        for (const char *p : {"DISPLAY", "WAYLAND_DISPLAY"})
            unsetenv(p);
        // Three items newer than 2.9.2; the newest is the dpkg version installed here.
        std::vector<PackageItem> vItems;
        const std::string strInstalled = InstalledVersion("dpkg");
        for (const char *pszUver : {"2.9.5", "2.9.4", "2.9.3"}) {
            PackageItem t = m_env.MakeItem(pszUver, std::string("1.5.") + pszUver[4], 4000, pszUver[4]);
            const std::string strDeb =
                MakeDeb(m_env.Oss().Dir().Sub("debs"), "dpkg",
                        pszUver == std::string("2.9.5") ? strInstalled : std::string("0.0.1-") + pszUver);
            ASSERT_FALSE(strDeb.empty());
            t.strUrl = std::filesystem::path(strDeb).filename();
            std::filesystem::copy_file(strDeb, m_env.Source(t.strUrl));
            t.strMd5 = FileMd5(strDeb, 16, true);
            vItems.push_back(t);
        }
        std::vector<std::string> vArgs = {"--desc", m_env.MakeDescription("20240701000000", vItems)};
        for (const PackageItem &t : vItems)
            for (const std::string &strName : {t.strUrl, t.strDevUrl})
                vArgs.insert(vArgs.end(), {"--package", t.strUver, m_env.Source(strName)});
        std::string strOut;
        ASSERT_EQ(m_env.Publish(vArgs, &strOut), 0) << strOut;
        m_catalogue.Configure("2.9.2", "opr", false);

        m_frame.CreateWnd(nullptr, CRect(0, 0, 0, 0), 0, WS_OVERLAPPEDWINDOW);
        AllocPanelTable();
        m_main.PreSetSize(384, 0, 1536, 1080);
        ASSERT_TRUE(m_main.Create(nullptr));
        SetPanel(PANEL_OPERATOR_DLG, &m_main);
        m_dlg.SetDirs(m_env.Dirs());
        m_dlg.SetCatalogue(&m_catalogue);
        m_dlg.SetLauncher([this](const std::vector<std::string> &vArgv) {
            m_vLaunched = vArgv;
            return true;
        });
        // Where the main menu opens it on a 1920 x 1080 screen.
        m_dlg.PreSetSize(1920 / 5, 80, 1920 / 5, 1080 - 80);
    }
    void TearDown() override
    {
        AllocPanelTable();
        if (!m_strPath.empty())
            setenv("PATH", m_strPath.c_str(), 1);
        unsetenv("DISPLAY");
    }
    // A desktop with pkexec (one that refuses): installs go to apt-get through it.
    void PretendPromptDesktop()
    {
        WriteTextFile(m_env.Oss().Dir().Sub("bin/pkexec"), "#!/bin/sh\nexit 1\n");
        std::filesystem::permissions(m_env.Oss().Dir().Sub("bin/pkexec"), std::filesystem::perms::owner_all);
        m_strPath = getenv("PATH");
        setenv("PATH", (m_env.Oss().Dir().Sub("bin") + ":" + m_strPath).c_str(), 1);
        setenv("DISPLAY", ":0", 1);
    }
    CWnd *Ctrl(int id) { return m_dlg.GetChild(m_dlg.CtrlId2Idx(id)); }
    bool Shown(int id) { return Ctrl(id)->IsWindowVisible(); }
    bool CheckDone()
    {
        return WaitUntil([this] { return !m_dlg.IsChecking() && Shown(CUpgradeMngr::IDC_CHECK); }, 60000);
    }

    UpgradeTestEnv m_env;
    VersionCatalogue m_catalogue;
    CWnd m_frame;
    QuitRecorder m_main;
    CUpgradeMngr m_dlg;
    std::vector<std::string> m_vLaunched;
    std::string m_strPath;
};

} // namespace

TEST_F(UpgradeMngrTest, CheckShowsTheNewestItemsAndInstallsOne)
{
    ASSERT_TRUE(m_dlg.Create(nullptr));
    EXPECT_EQ(m_dlg.GetLogText(), "连接服务器...\n");
    for (int id : {4, 5, 6, 7, 8})
        EXPECT_FALSE(Shown(id)) << id;
    ASSERT_TRUE(CheckDone()) << m_dlg.GetLogText();
    const std::string strLog = m_dlg.GetLogText();
    EXPECT_NE(strLog.find("当前版本:2.9.2\n"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("获取升级版本描述信息成功."), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("下载安装包[2.9.3]，请等待...\n下载操作软件安装包成功"), std::string::npos) << strLog;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Shown(4 + i));
        EXPECT_NE(Ctrl(4 + i)->GetWindowText().find("ver2.9." + std::to_string(5 - i)), std::string::npos)
            << Ctrl(4 + i)->GetWindowText();
    }
    EXPECT_TRUE(Shown(CUpgradeMngr::IDC_UPGRADE));
    EXPECT_EQ(m_dlg.LastCheck().nSelected, 0);
    const QImage shot = GrabWindow(m_dlg);
    EXPECT_EQ(shot.size(), QSize(384, 1000));
    EXPECT_EQ(PixelColor(shot, 2, 500), 0x0A0A0Au) << "back colour";
    shot.save(QString::fromStdString(m_env.Oss().Dir().Sub("upgrade_mngr.png")));
    if (const char *pszSave = getenv("VESK_SAVE_UPGRADE_MNGR_PNG"))
        shot.save(pszSave);

    // Not installed and no privilege prompt here: the command for the operator, no quit.
    VeskMessageBox_SetNextAnswer(IDOK);
    VeskMessageBox_SetNextAnswer(IDOK);
    VeskMessageBox_SetNextAnswer(IDOK);
    EXPECT_FALSE(m_dlg.Install(1));
    EXPECT_TRUE(m_vLaunched.empty());
    const std::string strManual = "sudo apt-get install -y " + m_env.Dirs().strPackageDir + "/dpkg-0.0.1-2.9.4.deb";
    EXPECT_NE(m_dlg.GetLogText().find(strManual), std::string::npos) << m_dlg.GetLogText();
    PumpEvents(50);
    EXPECT_EQ(m_main.nQuits, 0);

    // Declined: nothing happens.
    VeskMessageBox_SetNextAnswer(IDCANCEL);
    ClickWindow(*Ctrl(4), CPoint(20, 20));
    PumpEvents(300);
    EXPECT_EQ(m_main.nQuits, 0);
    EXPECT_TRUE(m_dlg.IsWindowVisible());

    // The newest is the installed version: confirm, "quit to finish", and the main screen quits.
    VeskMessageBox_SetNextAnswer(IDOK);
    VeskMessageBox_SetNextAnswer(IDOK);
    ClickWindow(*Ctrl(4), CPoint(20, 20));
    ASSERT_TRUE(WaitUntil([this] { return m_main.nQuits == 1; }, 5000)) << VeskMessageBox_LastText();
    EXPECT_EQ(VeskMessageBox_LastText(), "\n退出程序即可完成升级，请确认!");
    EXPECT_TRUE(m_vLaunched.empty());
    EXPECT_FALSE(m_dlg.IsWindowVisible());
}

TEST_F(UpgradeMngrTest, PromptInstallRunsTheCommandAndBackCloses)
{
    PretendPromptDesktop();
    INT_PTR nResult = -1;
    RunSoon([&] {
        ASSERT_TRUE(CheckDone());
        VeskMessageBox_SetNextAnswer(IDOK);
        VeskMessageBox_SetNextAnswer(IDOK);
        ClickWindow(*Ctrl(CUpgradeMngr::IDC_ITEM0 + 2), CPoint(20, 20));
    });
    nResult = m_dlg.DoModal();
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(m_vLaunched, (std::vector<std::string>{"pkexec", "apt-get", "install", "-y",
                                                     m_env.Dirs().strPackageDir + "/dpkg-0.0.1-2.9.3.deb"}));
    PumpEvents(50);
    EXPECT_EQ(m_main.nQuits, 1);

    // "<返回" ends a modal run without installing anything.
    CUpgradeMngr again;
    again.SetDirs(m_env.Dirs());
    again.SetCatalogue(&m_catalogue);
    again.PreSetSize(384, 80, 384, 1000);
    RunSoon([&] { ClickWindow(*again.GetChild(again.CtrlId2Idx(CUpgradeMngr::IDC_BACK)), CPoint(20, 20)); }, 100);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    PumpEvents(50);
    EXPECT_EQ(m_main.nQuits, 1);
}

// A button is shown for every item, downloaded or not, and a failed download
// keeps whatever file had the package's name: only a file with the item's
// short MD5 goes to apt-get; anything else is refused before any question.
TEST_F(UpgradeMngrTest, InstallsOnlyThePackageTheItemDescribes)
{
    PretendPromptDesktop();
    const std::string strName = "dpkg-0.0.1-2.9.4.deb"; // item 2.9.4, the second button
    const std::string strLocal = m_env.Dirs().strPackageDir + "/" + strName;
    const std::string strStored = m_env.StoredPath("ns_pkg/ver2.9.4/" + strName);
    const std::string strWhole = ReadTextFile(strStored);
    // The package of an earlier version, left under the same name.
    const std::string strOlder = ReadTextFile(MakeDeb(m_env.Oss().Dir().Sub("older"), "dpkg", "0.0.1-2.9.0"));
    ASSERT_FALSE(strOlder.empty());
    ASSERT_NE(strOlder, strWhole);
    enum Served { Whole, Damaged, Absent };
    const struct {
        const char *pszCase;
        Served eServed;
        bool bOlderBefore; // an older file under the name before the check
        bool bOlderAfter;  // the file replaced by an older one after the check
        std::string strRefusal;
    } cases[] = {
        {"download failed, nothing here", Absent, false, false, PACKAGE_MISSING_TEXT},
        {"damaged download, an older file of the same name", Damaged, true, false, PACKAGE_MISMATCH_TEXT},
        {"replaced by an older file after the check", Whole, false, true, PACKAGE_MISMATCH_TEXT},
        {"verified download", Whole, false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        if (c.eServed == Absent)
            std::filesystem::remove(strStored);
        else
            WriteTextFile(strStored, c.eServed == Whole ? strWhole : RandomBytes(strWhole.size(), 77));
        std::filesystem::remove(strLocal);
        if (c.bOlderBefore)
            WriteTextFile(strLocal, strOlder);
        m_vLaunched.clear();
        const int nQuits = m_main.nQuits;

        CUpgradeMngr dlg;
        dlg.SetDirs(m_env.Dirs());
        dlg.SetCatalogue(&m_catalogue);
        dlg.SetLauncher([this](const std::vector<std::string> &vArgv) {
            m_vLaunched = vArgv;
            return true;
        });
        dlg.PreSetSize(1920 / 5, 80, 1920 / 5, 1080 - 80);
        ASSERT_TRUE(dlg.Create(nullptr));
        CWnd *pButton = dlg.GetChild(dlg.CtrlId2Idx(CUpgradeMngr::IDC_ITEM0 + 1));
        ASSERT_TRUE(WaitUntil([&] { return !dlg.IsChecking() && pButton->IsWindowVisible(); }, 60000))
            << dlg.GetLogText();
        EXPECT_EQ(dlg.GetLogText().find("下载操作软件安装中断") != std::string::npos, c.eServed != Whole)
            << dlg.GetLogText();
        if (c.bOlderAfter)
            WriteTextFile(strLocal, strOlder);

        // Enough answers for the confirmation and the quit question.
        VeskMessageBox_SetNextAnswer(IDOK);
        VeskMessageBox_SetNextAnswer(IDOK);
        ClickWindow(*pButton, CPoint(20, 20));
        WaitUntil([&] { return m_main.nQuits > nQuits; }, c.strRefusal.empty() ? 5000 : 200);
        int nUnasked = 0;
        while (VeskMessageBox_TakeNextAnswer())
            ++nUnasked;
        if (c.strRefusal.empty()) {
            EXPECT_EQ(m_vLaunched, (std::vector<std::string>{"pkexec", "apt-get", "install", "-y", strLocal}));
            EXPECT_EQ(m_main.nQuits, nQuits + 1);
            EXPECT_FALSE(dlg.IsWindowVisible());
            EXPECT_EQ(ReadTextFile(strLocal), strWhole);
        } else {
            EXPECT_EQ(VeskMessageBox_LastText(), "\n" + c.strRefusal);
            EXPECT_EQ(nUnasked, 1) << "the refusal is the only box";
            EXPECT_NE(dlg.GetLogText().find("\nver2.9.4:" + c.strRefusal + "\n"), std::string::npos)
                << dlg.GetLogText();
            EXPECT_TRUE(m_vLaunched.empty());
            EXPECT_EQ(m_main.nQuits, nQuits);
            EXPECT_TRUE(dlg.IsWindowVisible());
        }
    }
}

// The main screen's built-in wait: modal until the job marks the state done,
// taking the job's new texts meanwhile.
TEST(UpgradeWaitWindow, StaysUntilTheJobIsDone)
{
    CUpgradeWaitState state;
    state.SetText(FIRMWARE_WAIT_TEXT);
    bool bTextTaken = false;
    RunSoon(
        [&] {
            state.SetText(FIRMWARE_REBOOT_TEXT);
            PumpEvents(450);
            std::string strText;
            bTextTaken = !state.TakeChangedText(strText);
            state.SetDone();
        },
        100);
    QElapsedTimer timer;
    timer.start();
    RunUpgradeWaitWindow(state);
    EXPECT_GE(timer.elapsed(), 500);
    EXPECT_TRUE(bTextTaken);
}
