// The language rule (setting, then LC_ALL, LC_MESSAGES, LANG) and the built
// English catalogue as the program loads it.
#include "app/ui_text.h"
#include "temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace
{

struct LanguageCase {
    const char *pszName;
    const char *pszSetting;
    const char *pszLcAll, *pszLcMessages, *pszLang;
    UiLanguage eExpected;
};

const UiLanguage EN = UiLanguage::English;
const UiLanguage ZH = UiLanguage::Chinese;

TEST(UiLanguage, SettingThenLcAllThenLcMessagesThenLang)
{
    const LanguageCase aCases[] = {
        {"nothing set", "auto", nullptr, nullptr, nullptr, ZH},
        {"LANG English", "auto", nullptr, nullptr, "en_US.UTF-8", EN},
        {"LANG bare en", "auto", nullptr, nullptr, "en", EN},
        {"LANG British with modifier", "auto", nullptr, nullptr, "en_GB@euro", EN},
        {"LANG Chinese", "auto", nullptr, nullptr, "zh_CN.UTF-8", ZH},
        {"LANG C", "auto", nullptr, nullptr, "C", ZH},
        {"LANG C.UTF-8", "auto", nullptr, nullptr, "C.UTF-8", ZH},
        {"LANG POSIX", "auto", nullptr, nullptr, "POSIX", ZH},
        {"no catalogue for German", "auto", nullptr, nullptr, "de_DE.UTF-8", ZH},
        {"Esperanto is not English", "auto", nullptr, nullptr, "eo", ZH},
        {"LC_MESSAGES before LANG", "auto", nullptr, "en_US.UTF-8", "zh_CN.UTF-8", EN},
        {"LC_ALL before LC_MESSAGES", "auto", "C", "en_US.UTF-8", "en_US.UTF-8", ZH},
        {"LC_ALL English wins", "auto", "en_US.UTF-8", "zh_CN.UTF-8", "C", EN},
        {"an empty LC_ALL is unset", "auto", "", nullptr, "en_US.UTF-8", EN},
        {"setting zh over an English locale", "zh", "en_US.UTF-8", nullptr, nullptr, ZH},
        {"setting en over C", "en", "C", nullptr, "C", EN},
        {"unknown setting follows the locale", "fr", nullptr, nullptr, "en_US.UTF-8", EN},
        {"empty setting follows the locale", "", nullptr, nullptr, "zh_TW.UTF-8", ZH},
    };
    for (const LanguageCase &t : aCases) {
        SCOPED_TRACE(t.pszName);
        EXPECT_EQ(ChooseUiLanguage(t.pszSetting, t.pszLcAll, t.pszLcMessages, t.pszLang), t.eExpected);
    }
}

class UiCatalogue : public ::testing::Test
{
protected:
    void TearDown() override { LoadUiLanguage(UiLanguage::Chinese, ""); }
    static std::string RuntimeDir()
    {
        const char *psz = std::getenv("VESK_RUNTIME_DIR");
        return psz != nullptr ? psz : ".";
    }
};

// The words crews and guides rely on, in the contexts the screens use.
TEST_F(UiCatalogue, EnglishCarriesTheAgreedWords)
{
    ASSERT_TRUE(LoadUiLanguage(UiLanguage::English, RuntimeDir()));
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::English);
    const struct {
        const char *pszContext, *pszSource, *pszEnglish;
    } aWords[] = {
        {"CSysSetting", "系统设置", "Settings"},
        {"CMainMenu", " 系统设置\t>", " Settings\t>"},
        {"CMainMenu", " 退\t出", " Quit"},
        {"CMainMenu", " 关\t于", " About"},
        {"CMainMenu", " 软件升级管理", " Software update"},
        {"CMainMenu", " 重启扫描设备", " Restart scanner"},
        {"CMainMenu", " 关闭扫描设备", " Shut down scanner"},
        {"CProjectMngr", "创建新模型", "New model"},
        {"CProjectCtrlMenu", " 新建采集点", " New node"},
        {"CProjectCtrlMenu", " 场景选择", " Scenes"},
        {"CProjectCtrlMenu", " 上传", " Upload"},
        {"CProjectCtrlMenu", "扫描完成", "Scan complete"},
        {"CVeskMessageBox", "确定", "OK"},
        {"CVeskMessageBox", "取消", "Cancel"},
        {"CProjectProp", "确 认", "OK"},
        {"CProjectProp", "取 消", "Cancel"},
        // Carriage returns survive the catalogue's XML.
        {"UpdateCheck", "\r\n未发现新版本\r\n", "\r\nNo new version found\r\n"},
    };
    for (const auto &t : aWords) {
        SCOPED_TRACE(t.pszSource);
        EXPECT_EQ(TrText(t.pszContext, t.pszSource), t.pszEnglish);
    }
    // Texts the catalogue does not know stay as they are.
    EXPECT_EQ(TrText("CSysSetting", "config.js"), "config.js");
}

TEST_F(UiCatalogue, ChineseAndAMissingCatalogueKeepTheSourceTexts)
{
    ASSERT_TRUE(LoadUiLanguage(UiLanguage::English, RuntimeDir()));
    ASSERT_TRUE(LoadUiLanguage(UiLanguage::Chinese, RuntimeDir()));
    EXPECT_EQ(TrText("CSysSetting", "系统设置"), "系统设置");

    TempDir empty;
    EXPECT_FALSE(LoadUiLanguage(UiLanguage::English, empty.Path()));
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::Chinese);
    EXPECT_EQ(TrText("CSysSetting", "系统设置"), "系统设置");

    // A broken file is no catalogue either.
    ASSERT_TRUE(WriteTextFile(empty.Sub("translations/vesk_en.qm"), "not a catalogue"));
    EXPECT_FALSE(LoadUiLanguage(UiLanguage::English, empty.Path()));
    EXPECT_EQ(TrText("CMainMenu", " 退\t出"), " 退\t出");
}

} // namespace
