// The settings dialog: what it shows of config.js and the LOCAL file, the
// read-only mode, and a save that writes what it showed, keeps what it did
// not show, and refuses bad values before writing anything.
#include "app/config.h"
#include "app/key_value_store.h"
#include "app/operator_app_panels.h"
#include "controls/message_box_answer.h"
#include "controls/vesk_switch.h"
#include "project/json_file.h"
#include "screen_test_util.h"
#include "screens/dialog_kit.h"
#include "screens/sys_setting.h"
#include "window_test_util.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

namespace
{

// Each key holds a value that is not the dialog's default, so a shown value can be told apart from
// a fallback. The ports, "site" and the second and third policies are keys the dialog never shows,
// and the save must keep them. "timeout_alarm" is neither "enabled" nor "disabled", which checks
// how an odd switch value is read.
constexpr const char *kFullConfig =
    "{\"devaccessaddr\":\"192.168.0.120\",\"devcport\":\"5000\",\"devdport\":\"2222\",\"uploadurl\":\"OSS\","
    "\"timeout_alarm\":\"sometimes\",\"runtime_download\":\"disabled\",\"enable_layout_disp\":\"enabled\","
    "\"enable_setting\":\"enabled\",\"site\":{\"floor\":3},"
    "\"policy\":[{\"name\":\"default\",\"value\":\"-M1 -mh0\"},{\"name\":\"fast\",\"value\":\"-M1 -mh0,h180\"},"
    "{\"name\":\"slow\",\"value\":\"-M2\"}]}";

class SysSettingTest : public ::testing::Test
{
protected:
    // Each test gets a fresh panel table with a bare full-screen window as the project manager, so
    // the dialog has a parent panel.
    void SetUp() override
    {
        EnterRuntimeDir();
        AllocPanelTable();
        m_mngr.CreateWnd(nullptr, CRect(0, 0, 1920, 1080), 0, WS_POPUP);
        SetPanel(PANEL_PROJECT_MNGR, &m_mngr);
        // Drains any answers left queued by an earlier test, so they cannot answer a message box
        // in this one.
        while (VeskMessageBox_TakeNextAnswer())
            ;
        // Clears the recorded text, so the message checks see only boxes raised in this test.
        VeskMessageBox_RecordText("");
    }
    // Empties the panel table again, so no entry still points at m_mngr once it is destroyed.
    void TearDown() override { AllocPanelTable(); }

    // The switches start FALSE, so a switch that is never read counts as off.
    struct Shown {
        std::string strDevice, strDataDir, strUpload, strParam;
        BOOL bRuntime = FALSE, bTimeout = FALSE, bLayout = FALSE;
    };
    // Opens the dialog as the main screen does, notes what it shows, runs
    // act inside (which must close it), and returns the result.
    INT_PTR Run(CSysSetting &dlg, Shown &shown, const std::function<void()> &act)
    {
        // The lambda runs while the dialog is modal, and the fields are read before act types
        // anything. The result is what the dialog loaded, not what the test entered.
        return RunModal(dlg, 320, 135, 480, 480, [&] {
            shown.strDevice = CtrlText(dlg, CSysSetting::IDC_DEVICE);
            shown.strDataDir = CtrlText(dlg, CSysSetting::IDC_DATA_DIR);
            shown.strUpload = CtrlText(dlg, CSysSetting::IDC_UPLOAD);
            shown.strParam = CtrlText(dlg, CSysSetting::IDC_PARAM);
            // This assumes each of the three ids is a CVeskSwitch; for any other control the cast
            // gives null.
            auto on = [&](int id) { return dynamic_cast<CVeskSwitch *>(CtrlById(dlg, id))->GetChecked(); };
            shown.bRuntime = on(CSysSetting::IDC_RUNTIME_DOWNLOAD);
            shown.bTimeout = on(CSysSetting::IDC_TIMEOUT_ALARM);
            shown.bLayout = on(CSysSetting::IDC_LAYOUT_DISP);
            act();
        });
    }
    // A failed read only marks the test failed and returns an empty value, so the later checks
    // report the missing keys one by one.
    Json::Value SavedConfig()
    {
        Json::Value js;
        EXPECT_TRUE(ReadJsonFile(m_folder->StartDir() + "/config.js", js));
        return js;
    }
    // data_dir is kept in the LOCAL key-value file, not in config.js. The result is whatever Get
    // leaves in strDir, which starts empty.
    std::string SavedDataDir()
    {
        CKeyValueStore tLocal;
        std::string strDir;
        tLocal.Load(GetConfig().GetLocalFilePath());
        tLocal.Get("data_dir", strDir);
        return strDir;
    }
    // make_unique builds the new folder before the assignment destroys the old one, and the old
    // folder's files go with it.
    void UseConfig(const std::string &strConfig) { m_folder = std::make_unique<ConsoleFolder>(strConfig); }

    // Every test starts from kFullConfig unless it calls UseConfig first.
    std::unique_ptr<ConsoleFolder> m_folder = std::make_unique<ConsoleFolder>(kFullConfig);
    CWnd m_mngr;
};

TEST_F(SysSettingTest, ShowsTheFileAndKeepsWhatItDoesNotShowOnSave)
{
    CSysSetting dlg(FALSE);
    Shown shown;
    // The manager is disabled first, so the check after the dialog closes shows that closing
    // enables it again.
    m_mngr.EnableWindow(FALSE);
    INT_PTR nResult = Run(dlg, shown, [&] {
        TypeByInputMethod(dlg, CSysSetting::IDC_UPLOAD, "192.168.0.200");
        TapCtrl(dlg, CSysSetting::IDC_SAVE);
    });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(shown.strDevice, "192.168.0.120");
    EXPECT_EQ(shown.strDataDir, m_folder->DataDir());
    EXPECT_EQ(shown.strUpload, "OSS");
    EXPECT_EQ(shown.strParam, "-M1 -mh0");
    EXPECT_FALSE(shown.bRuntime);
    // A switch value read as on is saved back as "enabled", so "sometimes" becomes "enabled" in
    // the file.
    EXPECT_TRUE(shown.bTimeout); // neither "enabled" nor "disabled": on
    EXPECT_TRUE(shown.bLayout);
    EXPECT_TRUE(m_mngr.IsWindowEnabled());

    Json::Value js = SavedConfig();
    EXPECT_EQ(js["uploadurl"].asString(), "192.168.0.200");
    EXPECT_EQ(js["devaccessaddr"].asString(), "192.168.0.120");
    EXPECT_EQ(js["timeout_alarm"].asString(), "enabled");
    EXPECT_EQ(js["runtime_download"].asString(), "disabled");
    EXPECT_EQ(js["enable_layout_disp"].asString(), "enabled");
    EXPECT_EQ(js["enable_setting"].asString(), "enabled");
    // This key is missing from kFullConfig, yet the save writes it as "disabled".
    EXPECT_EQ(js["enable_layout_dbg"].asString(), "disabled");
    // Kept although the dialog does not show them.
    EXPECT_EQ(js["devcport"].asString(), "5000");
    EXPECT_EQ(js["devdport"].asString(), "2222");
    EXPECT_EQ(js["site"]["floor"].asInt(), 3);
    ASSERT_EQ(js["policy"].size(), 3u);
    EXPECT_EQ(js["policy"][1]["name"].asString(), "fast");
    EXPECT_EQ(js["policy"][2]["value"].asString(), "-M2");
    EXPECT_EQ(SavedDataDir(), m_folder->DataDir());

    // The reload the main screen does after OK sees all of it.
    GetConfig().Reload();
    // The port comes from a key the dialog never showed, so after the reload it proves that the
    // kept keys are readable.
    EXPECT_EQ(GetConfig().GetDeviceControlPort(), "5000");
    EXPECT_EQ(GetConfig().GetUploadUrl(), "192.168.0.200");
    EXPECT_EQ(GetConfig().GetPolicyCount(), 3);
}

TEST_F(SysSettingTest, EditsAndSwitchesAreWrittenBack)
{
    CSysSetting dlg(FALSE);
    Shown shown;
    const std::string strNewDir = m_folder->Dir().Sub("elsewhere/skellan");
    Run(dlg, shown, [&] {
        TypeByInputMethod(dlg, CSysSetting::IDC_DEVICE, "10.1.2.3");
        TypeByInputMethod(dlg, CSysSetting::IDC_DATA_DIR, strNewDir);
        // The param field edits only the first policy's value; its name stays "default".
        TypeByInputMethod(dlg, CSysSetting::IDC_PARAM, "-M1 -mh90");
        TypeByInputMethod(dlg, CSysSetting::IDC_BWLIMIT, "500");
        // Each tap flips a switch, so runtime download goes from off to on and layout display from
        // on to off.
        TapCtrl(dlg, CSysSetting::IDC_RUNTIME_DOWNLOAD);
        TapCtrl(dlg, CSysSetting::IDC_LAYOUT_DISP);
        TapCtrl(dlg, CSysSetting::IDC_SAVE);
    });
    Json::Value js = SavedConfig();
    EXPECT_EQ(js["devaccessaddr"].asString(), "10.1.2.3");
    EXPECT_EQ(js["runtime_download"].asString(), "enabled");
    EXPECT_EQ(js["enable_layout_disp"].asString(), "disabled");
    EXPECT_EQ(js["policy"][0]["value"].asString(), "-M1 -mh90");
    EXPECT_EQ(js["policy"][0]["name"].asString(), "default");
    // Typed as text, the limit is stored as a JSON integer, not as a string.
    EXPECT_EQ(js["upload_bwlimit"], Json::Value(500));
    GetConfig().Reload();
    EXPECT_EQ(GetConfig().GetUploadBwLimit(), 500);
    EXPECT_EQ(SavedDataDir(), strNewDir);
    // The save creates the new data directory on disk.
    EXPECT_TRUE(std::filesystem::is_directory(strNewDir));
}

TEST_F(SysSettingTest, UnreadableConfigShowsDefaultsAndSavesOnePolicy)
{
    // Truncated JSON that cannot be parsed, so every value falls back to its default.
    UseConfig("{\"devaccessaddr\":");
    CSysSetting dlg(FALSE);
    Shown shown;
    Run(dlg, shown, [&] { TapCtrl(dlg, CSysSetting::IDC_SAVE); });
    EXPECT_EQ(shown.strDevice, "192.168.0.118");
    EXPECT_EQ(shown.strUpload, "192.168.0.200");
    EXPECT_EQ(shown.strParam, kDefaultScanParam);
    // Only config.js is broken; the LOCAL file still gives the data directory.
    EXPECT_EQ(shown.strDataDir, m_folder->DataDir()); // the LOCAL file's, not a default
    EXPECT_TRUE(shown.bRuntime && shown.bTimeout);
    EXPECT_FALSE(shown.bLayout);
    Json::Value js = SavedConfig();
    // With nothing read, the save writes a single "default" policy holding the default scan
    // parameter.
    ASSERT_EQ(js["policy"].size(), 1u);
    EXPECT_EQ(js["policy"][0]["name"].asString(), "default");
    EXPECT_EQ(js["policy"][0]["value"].asString(), kDefaultScanParam);
    EXPECT_EQ(js["enable_setting"].asString(), "disabled");
}

TEST_F(SysSettingTest, ReadOnlyWithoutTheSettingsFlag)
{
    // The file has no "enable_setting", so settings count as disabled and the dialog opens
    // read-only.
    UseConfig("{\"devaccessaddr\":\"192.168.0.118\"}");
    GetConfig().Reload();
    ASSERT_FALSE(GetConfig().IsSettingEnabled());
    const std::string strBefore = ReadTextFile(m_folder->StartDir() + "/config.js");
    CSysSetting dlg(GetConfig().IsSettingEnabled() ? FALSE : TRUE);
    Shown shown;
    std::vector<BOOL> vEnabled;
    INT_PTR nResult = Run(dlg, shown, [&] {
        for (int id : {CSysSetting::IDC_DEVICE, CSysSetting::IDC_DATA_DIR, CSysSetting::IDC_UPLOAD,
                       CSysSetting::IDC_PARAM, CSysSetting::IDC_RUNTIME_DOWNLOAD, CSysSetting::IDC_TIMEOUT_ALARM,
                       CSysSetting::IDC_LAYOUT_DISP, CSysSetting::IDC_SAVE, CSysSetting::IDC_EXIT})
            vEnabled.push_back(CtrlById(dlg, id)->IsWindowEnabled());
        // The disabled save button does nothing; only exit closes the dialog, and it returns
        // IDCANCEL.
        TapCtrl(dlg, CSysSetting::IDC_SAVE);
        TapCtrl(dlg, CSysSetting::IDC_EXIT);
    });
    EXPECT_EQ(vEnabled, (std::vector<BOOL>{FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE}));
    EXPECT_EQ(nResult, IDCANCEL);
    // The file must match byte for byte, so not even a rewrite with the same values is allowed.
    EXPECT_EQ(ReadTextFile(m_folder->StartDir() + "/config.js"), strBefore);
}

TEST_F(SysSettingTest, BadValuesAreRefusedBeforeAnythingIsWritten)
{
    // "plainfile" is a regular file, so a directory below it cannot be created.
    WriteTextFile(m_folder->Dir().Sub("plainfile"), "x");
    const std::string strGoodDir = m_folder->Dir().Sub("good");
    struct Case {
        const char *device;
        std::string dataDir;
        const char *limit;
        const char *message;
    } cases[] = {
        {"192.168.0", "", "0", "设备地址必须是IPv4地址"},
        {"scanner.local", "", "0", "设备地址必须是IPv4地址"},
        {"", "", "0", "设备地址必须是IPv4地址"},
        {"192.168.0.256", "", "0", "设备地址必须是IPv4地址"},
        {"192.168.0.118", m_folder->Dir().Sub("plainfile/skellan"), "0", "本地路径无法创建或写入"},
        {"192.168.0.118", "", "0", "本地路径无法创建或写入"},
        {"192.168.0.118", strGoodDir, "-5", "上传限速必须是"},
        {"192.168.0.118", strGoodDir, "5 KB", "上传限速必须是"},
        {"192.168.0.118", strGoodDir, "10000001", "上传限速必须是"},
    };
    // Both files are captured once, and every case must leave them exactly like this.
    const std::string strConfig = ReadTextFile(m_folder->StartDir() + "/config.js");
    const std::string strLocal = ReadTextFile(GetConfig().GetLocalFilePath());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.dataDir + " " + c.limit);
        VeskMessageBox_RecordText("");
        CSysSetting dlg(FALSE);
        Shown shown;
        INT_PTR nResult = Run(dlg, shown, [&] {
            TypeByInputMethod(dlg, CSysSetting::IDC_DEVICE, c.device);
            TypeByInputMethod(dlg, CSysSetting::IDC_DATA_DIR, c.dataDir);
            TypeByInputMethod(dlg, CSysSetting::IDC_BWLIMIT, c.limit);
            // Answers the refusal box, so the dialog stays open for the exit tap.
            VeskMessageBox_SetNextAnswer(IDOK);
            TapCtrl(dlg, CSysSetting::IDC_SAVE);
            TapCtrl(dlg, CSysSetting::IDC_EXIT);
        });
        EXPECT_EQ(nResult, IDCANCEL); // stayed open until the exit button
        // Only the start of the message is compared, since the box text may go on with more
        // detail.
        EXPECT_EQ(VeskMessageBox_LastText().find(c.message), 0u) << VeskMessageBox_LastText();
        EXPECT_EQ(ReadTextFile(m_folder->StartDir() + "/config.js"), strConfig);
        EXPECT_EQ(ReadTextFile(GetConfig().GetLocalFilePath()), strLocal);
    }
}

} // namespace
