/*
 * Checks how CConfig builds its settings from a start folder. config.js is read as JSON, and
 * built-in defaults stand in for anything missing, malformed or of the wrong type. A LOCAL
 * key-value file under the user data folder chooses the data folder, and a registry file or a
 * marker file switches on extended features. Folders are derived from XDG_DATA_HOME and HOME,
 * which each ConfigTest points at a fresh temporary folder in SetUp, and EnvGuard members restore
 * the outer values afterwards. The key-value store, conversion of text to UTF-8 and the
 * environment prepared for child processes are covered as well.
 */
#include "app/config.h"
#include "app/key_value_store.h"
#include "app/registry.h"
#include "app/text_encoding.h"
#include "temp_dir.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// True only when stat succeeds and reports a folder; stat follows links, so a link to a folder
// also counts.
bool IsFolder(const std::string &strPath)
{
    struct stat st {
    };
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps an environment variable as it was before the test.
class EnvGuard
{
public:
    // An unset variable leaves m_strOld empty, which the destructor tells apart from a variable
    // set to an empty string.
    explicit EnvGuard(const char *pszName) : m_strName(pszName)
    {
        if (const char *pszValue = getenv(pszName))
            m_strOld = pszValue;
    }
    // Puts back the recorded value, or removes the variable if it was unset when the guard was
    // made, so the test's setenv and unsetenv calls do not reach later tests.
    ~EnvGuard()
    {
        if (m_strOld)
            setenv(m_strName.c_str(), m_strOld->c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName;
    std::optional<std::string> m_strOld;
};

class ConfigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // CConfig derives its folders from these variables when Load runs, so they are set before
        // any test body builds a CConfig.
        setenv("XDG_DATA_HOME", m_tmp.Sub("xdg").c_str(), 1);
        setenv("VESK_REGISTRY_FILE", m_tmp.Sub("registry.conf").c_str(), 1);
        setenv("HOME", m_tmp.Sub("home").c_str(), 1);
        // config.js and the enable_extend_feature marker are looked for in this start folder; the
        // xdg and home folders are not made here.
        mkdir(m_strStart.c_str(), 0755);
    }
    void WriteConfig(const std::string &strText) { ASSERT_TRUE(WriteTextFile(m_strStart + "/config.js", strText)); }

    // Declared before m_strStart, which is built from it; members are initialised in declaration
    // order.
    TempDir m_tmp;
    std::string m_strStart = m_tmp.Sub("start");
    // The guards are built with the fixture, before SetUp runs, so they record the variables as
    // they stood outside the test.
    EnvGuard m_xdg{"XDG_DATA_HOME"}, m_reg{"VESK_REGISTRY_FILE"}, m_home{"HOME"};
};

struct Expected {
    std::string strAddr = "192.168.0.118";
    std::string strCPort = "4999";
    std::string strDPort = "22";
    std::string strUpload = "192.168.0.200";
    // With no usable policy the scan parameter is this constant; otherwise the cases expect the
    // value of the first policy kept.
    std::string strScanParam = kDefaultScanParam;
    std::vector<std::pair<std::string, std::string>> vPolicies{};
    bool bRuntimeDownload = true, bTimeoutAlarm = true, bLayoutDisp = false, bSettingEnabled = false, bOss = false;
};

struct ConfigCase {
    const char *pszName;
    std::optional<std::string> strFile; // nullopt: no config.js
    Expected tExpected;
};

std::vector<ConfigCase> ConfigCases()
{
    // Cases given {} expect every built-in value. The truncated file has a valid devaccessaddr
    // before the break yet expects the default address, so a file that fails to parse sets
    // nothing. Switches react only to the exact lower-case words, and values of the wrong JSON
    // type are ignored while string keys beside them still apply. In the bad-policy case, elements
    // without a string value are skipped, one without a name is kept with an empty name, and the
    // first kept value, -c3, becomes the scan parameter.
    return {
        {"missing", std::nullopt, {}},
        {"empty", "", {}},
        {"truncated", R"({"devaccessaddr":"10.0.0.5","uploadurl":)", {}},
        {"binary", std::string("\x7f\x45\x4c\x46\x00\x01\xff", 7), {}},
        {"array root", R"([{"devaccessaddr":"10.0.0.5"}])", {}},
        {"string root", R"("10.0.0.5")", {}},
        {"deeply nested", std::string(5000, '[') + std::string(5000, ']'), {}},
        {"all keys",
         R"({"devaccessaddr":"10.0.0.5","devcport":"5000","devdport":"2222","uploadurl":"10.0.0.9",)"
         R"("timeout_alarm":"disabled","runtime_download":"disabled","enable_layout_disp":"enabled",)"
         R"("enable_setting":"enabled","policy":[{"name":"a","value":"-c1"},{"name":"b","value":"-c2"}]})",
         {.strAddr = "10.0.0.5",
          .strCPort = "5000",
          .strDPort = "2222",
          .strUpload = "10.0.0.9",
          .strScanParam = "-c1",
          .vPolicies = {{"a", "-c1"}, {"b", "-c2"}},
          .bRuntimeDownload = false,
          .bTimeoutAlarm = false,
          .bLayoutDisp = true,
          .bSettingEnabled = true}},
        {"only the exact words switch",
         R"({"timeout_alarm":"no","runtime_download":"off","enable_setting":"yes",)"
         R"("enable_layout_disp":"Enabled"})",
         {}},
        {"numbers where strings belong",
         R"({"devaccessaddr":10,"devcport":4998,"uploadurl":true,"timeout_alarm":0,"enable_setting":1,)"
         R"("devdport":"2200"})",
         {.strDPort = "2200"}},
        {"empty and null values", R"({"devaccessaddr":"","devcport":null,"uploadurl":"","policy":null})", {}},
        {"upload to object storage in lower case", R"({"uploadurl":"oss"})", {.strUpload = "oss", .bOss = true}},
        {"policy not an array",
         R"({"policy":{"name":"a","value":"-c1"},"devaccessaddr":"10.0.0.7"})",
         {.strAddr = "10.0.0.7"}},
        {"empty policy array", R"({"policy":[]})", {}},
        {"bad policy elements are skipped",
         R"({"policy":[{"name":"no value"},5,"-c9",{"name":"n","value":7},{"value":"-c3"},{"name":"b","value":"-c4"}]})",
         {.strScanParam = "-c3", .vPolicies = {{"", "-c3"}, {"b", "-c4"}}}},
        {"GBK trail byte that is a backslash",
         "{\"devaccessaddr\":\"10.0.0.8\",\"policy\":[{\"name\":\"\x81\x5c\x5c\",\"value\":\"-c6\"}]}",
         {.strAddr = "10.0.0.8", .strScanParam = "-c6", .vPolicies = {{TextToUtf8("\x81\x5c"), "-c6"}}}},
        {"GBK policy name",
         "{\"policy\":[{\"name\":\"\xc4\xac\xc8\xcf\",\"value\":\"-c5\"}]}",
         {.strScanParam = "-c5", .vPolicies = {{"默认", "-c5"}}}},
    };
}

} // namespace

TEST_F(ConfigTest, ReadsConfigFileOrFallsBackToDefaults)
{
    for (const ConfigCase &tCase : ConfigCases()) {
        SCOPED_TRACE(tCase.pszName);
        // Removes the previous case's file, so the missing case really has no config.js.
        unlink((m_strStart + "/config.js").c_str());
        if (tCase.strFile)
            WriteConfig(*tCase.strFile);
        CConfig config;
        config.Load(m_strStart);
        const Expected &e = tCase.tExpected;
        EXPECT_EQ(config.GetDeviceAddress(), e.strAddr);
        EXPECT_EQ(config.GetDeviceControlPort(), e.strCPort);
        EXPECT_EQ(config.GetDeviceDataPort(), e.strDPort);
        EXPECT_EQ(config.GetUploadUrl(), e.strUpload);
        EXPECT_EQ(config.IsOssUpload(), e.bOss);
        EXPECT_EQ(config.GetScanParam(), e.strScanParam);
        EXPECT_EQ(config.GetPolicies(), e.vPolicies);
        EXPECT_EQ(config.GetPolicyCount(), static_cast<int>(e.vPolicies.size()));
        EXPECT_EQ(config.IsRuntimeDownload(), e.bRuntimeDownload);
        EXPECT_EQ(config.IsTimeoutAlarm(), e.bTimeoutAlarm);
        EXPECT_EQ(config.IsLayoutDisplay(), e.bLayoutDisp);
        EXPECT_EQ(config.IsSettingEnabled(), e.bSettingEnabled);
        // No case writes a registry file or the marker, so extended features stay off whatever
        // config.js holds.
        EXPECT_FALSE(config.IsExtendFeature());
    }
}

// A config.js the console cannot use is named with the reason (standard
// error and the information panel get this text); a FIFO or a link to an
// endless device is refused at once instead of hanging or filling memory.
TEST_F(ConfigTest, UnusableConfigFileIsReportedAndRefusedSafely)
{
    const std::string strConfig = m_strStart + "/config.js";
    const struct {
        const char *pszName;
        std::function<void()> fnMake;
        const char *pszProblem; // nullptr: no problem to report
    } aCases[] = {
        {"missing", [] {}, nullptr},
        {"good", [&] { WriteConfig(R"({"devcport":"5001"})"); }, nullptr},
        {"truncated", [&] { WriteConfig(R"({"devcport":)"); }, "not valid JSON"},
        {"array root", [&] { WriteConfig("[1]"); }, "not a JSON object"},
        {"fifo", [&] { ASSERT_EQ(mkfifo(strConfig.c_str(), 0644), 0); }, "not a regular file"},
        {"link to /dev/zero", [&] { ASSERT_EQ(symlink("/dev/zero", strConfig.c_str()), 0); }, "not a regular file"},
        {"folder", [&] { ASSERT_EQ(mkdir(strConfig.c_str(), 0755), 0); }, "not a regular file"},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.pszName);
        // unlink removes a file, FIFO or link but not a link's target, and rmdir removes the
        // folder left by the folder case; each fails without effect on what it does not fit.
        unlink(strConfig.c_str());
        rmdir(strConfig.c_str());
        c.fnMake();
        CConfig config;
        config.Load(m_strStart);
        const std::string strProblem = config.GetLoadProblem();
        if (c.pszProblem == nullptr) {
            EXPECT_EQ(strProblem, "");
        } else {
            // A reported problem names the full path of config.js and contains the case's reason
            // phrase.
            EXPECT_NE(strProblem.find(strConfig), std::string::npos) << strProblem;
            EXPECT_NE(strProblem.find(c.pszProblem), std::string::npos) << strProblem;
            EXPECT_EQ(config.GetDeviceControlPort(), "4999"); // the built-in settings
        }
    }
    rmdir(strConfig.c_str());
}

TEST_F(ConfigTest, LocalAndRegistryFilesThatAreNoRegularFilesAreRefused)
{
    // For each kind, both the LOCAL file and the registry file become a FIFO or a link to
    // /dev/zero, where a plain read would block or never end.
    for (const char *pszKind : {"fifo", "zero"}) {
        SCOPED_TRACE(pszKind);
        for (const std::string &strPath : {m_tmp.Sub("xdg/ns/LOCAL"), m_tmp.Sub("registry.conf")}) {
            mkdir(m_tmp.Sub("xdg").c_str(), 0755);
            mkdir(m_tmp.Sub("xdg/ns").c_str(), 0755);
            // Removes what the previous kind left here, since mkfifo and symlink fail on an
            // existing name.
            unlink(strPath.c_str());
            if (std::string(pszKind) == "fifo")
                ASSERT_EQ(mkfifo(strPath.c_str(), 0644), 0);
            else
                ASSERT_EQ(symlink("/dev/zero", strPath.c_str()), 0);
        }
        CKeyValueStore tStore;
        // A path that is no regular file makes Load fail, unlike a missing file, which loads as an
        // empty store.
        EXPECT_FALSE(tStore.Load(m_tmp.Sub("registry.conf")));
        EXPECT_EQ(ReadRegistryValue("opr_debug"), "");
        CConfig config;
        config.Load(m_strStart); // neither hangs nor reads without end
        // With LOCAL refused, no data_dir is taken and the data folder falls back to the default
        // derived from HOME.
        EXPECT_EQ(config.GetDataDir(), DefaultDataDir());
    }
}

// Indexes are zero-based: with one policy, 1 and -1 are out of range, return false and leave both
// output strings as they were.
TEST_F(ConfigTest, PolicyOutOfRangeLeavesOutputsAlone)
{
    WriteConfig(R"({"policy":[{"name":"a","value":"-c1"}]})");
    CConfig config;
    config.Load(m_strStart);
    std::string strName = "kept", strValue = "kept";
    EXPECT_FALSE(config.GetPolicy(1, strName, strValue));
    EXPECT_FALSE(config.GetPolicy(-1, strName, strValue));
    EXPECT_EQ(strName + strValue, "keptkept");
    EXPECT_TRUE(config.GetPolicy(0, strName, strValue));
    EXPECT_EQ(strName + "=" + strValue, "a=-c1");
}

// Load creates the working folder and its temp, preview and package subfolders under the data
// home's ns folder, while the data folder and project root come from HOME.
TEST_F(ConfigTest, DerivedFoldersLieUnderUserDataFolderAndAreCreated)
{
    CConfig config;
    config.Load(m_strStart);
    std::string strNs = m_tmp.Sub("xdg") + "/ns";
    EXPECT_EQ(config.GetWorkDir(), strNs);
    EXPECT_EQ(config.GetTempDir(), strNs + "/temp");
    EXPECT_EQ(config.GetPreviewDir(), strNs + "/ns_preview");
    EXPECT_EQ(config.GetPackageDir(), strNs + "/ns_pkg");
    EXPECT_EQ(config.GetLocalFilePath(), strNs + "/LOCAL");
    for (const std::string &strDir : {strNs, strNs + "/temp", strNs + "/ns_preview", strNs + "/ns_pkg"})
        EXPECT_TRUE(IsFolder(strDir)) << strDir;
    EXPECT_EQ(config.GetDataDir(), m_tmp.Sub("home") + "/skellan");
    EXPECT_EQ(config.GetProjectRoot(), m_tmp.Sub("home") + "/skellan/project");
    EXPECT_EQ(config.GetConfigPath(), m_strStart + "/config.js");
}

TEST_F(ConfigTest, UserDataFolderFallsBackToHomeThenPasswordDatabase)
{
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserDataFolder(), m_tmp.Sub("home") + "/.local/share");
    setenv("XDG_DATA_HOME", "relative/path", 1); // not absolute: ignored, as XDG says
    EXPECT_EQ(UserDataFolder(), m_tmp.Sub("home") + "/.local/share");
    // With HOME unset as well, DefaultDataDir takes the home folder from the current user's
    // password database entry.
    unsetenv("HOME");
    const passwd *pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(DefaultDataDir(), std::string(pw->pw_dir) + "/skellan");
}

TEST_F(ConfigTest, LocalFileSetsDataDirectoryFirstOccurrenceWins)
{
    // The LOCAL file allows # comments and CRLF line ends and trims spaces around key and value;
    // the first data_dir is kept, so /x is ignored.
    ASSERT_TRUE(WriteTextFile(m_tmp.Sub("xdg") + "/ns/LOCAL", "# comment\r\n data_dir = /srv/scans \r\ndata_dir=/x\n"));
    CConfig config;
    config.Load(m_strStart);
    EXPECT_EQ(config.GetDataDir(), "/srv/scans");
    EXPECT_EQ(config.GetProjectRoot(), "/srv/scans/project");
}

TEST_F(ConfigTest, ExtendedFeaturesFromRegistryOrMarkerFile)
{
    struct Case {
        const char *pszRegistry; // nullptr: no registry file
        bool bMarker;
        bool bExpected;
    };
    // opr_debug turns extended features on only with the exact word enabled; the
    // enable_extend_feature marker in the start folder turns them on by itself, with or without a
    // registry file.
    const Case cases[] = {
        {nullptr, false, false},
        {"opr_debug=enabled\n", false, true},
        {"opr_debug=Enabled\n", false, false},
        {"opr_class=a,b\n", true, true},
        {nullptr, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszRegistry ? c.pszRegistry : "no registry") + (c.bMarker ? " + marker" : ""));
        // Both switches are removed first so one case's files cannot carry into the next.
        unlink(m_tmp.Sub("registry.conf").c_str());
        unlink((m_strStart + "/enable_extend_feature").c_str());
        if (c.pszRegistry)
            WriteTextFile(m_tmp.Sub("registry.conf"), c.pszRegistry);
        if (c.bMarker)
            WriteTextFile(m_strStart + "/enable_extend_feature", "");
        CConfig config;
        config.Load(m_strStart);
        EXPECT_EQ(config.IsExtendFeature(), c.bExpected);
    }
}

TEST_F(ConfigTest, ReloadTakesNewFileValuesButKeepsDerivedFolders)
{
    WriteConfig(R"({"devaccessaddr":"10.0.0.1"})");
    CConfig config;
    config.Load(m_strStart);
    std::string strWork = config.GetWorkDir();
    ASSERT_EQ(config.GetDeviceAddress(), "10.0.0.1");

    WriteConfig(R"({"devaccessaddr":"10.0.0.2","enable_setting":"enabled"})");
    WriteTextFile(config.GetLocalFilePath(), "data_dir=/data/new\n");
    WriteTextFile(m_strStart + "/enable_extend_feature", "");
    // The data home moves, yet the test expects the work folder fixed at the first Load while
    // config.js, LOCAL and the marker are read again.
    setenv("XDG_DATA_HOME", m_tmp.Sub("other").c_str(), 1);
    config.Reload();
    EXPECT_EQ(config.GetDeviceAddress(), "10.0.0.2");
    EXPECT_TRUE(config.IsSettingEnabled());
    EXPECT_TRUE(config.IsExtendFeature());
    EXPECT_EQ(config.GetDataDir(), "/data/new");
    EXPECT_EQ(config.GetWorkDir(), strWork);
}

TEST_F(ConfigTest, ProcessSingletonCanBePointedAtAStartDirectory)
{
    // Upper-case OSS also selects object-storage upload, like the lower-case case in ConfigCases.
    WriteConfig(R"({"uploadurl":"OSS"})");
    // GetConfig returns one process-wide object, which outlives this test and is here pointed at
    // its start folder.
    GetConfig().Load(m_strStart);
    EXPECT_EQ(&GetConfig(), &GetConfig());
    EXPECT_TRUE(GetConfig().IsOssUpload());
    EXPECT_EQ(GetConfig().GetStartDir(), m_strStart);
}

TEST_F(ConfigTest, RegistryValuesAndMissingValueMessage)
{
    // The registry file allows ; comments and trims spaces around key and value.
    WriteTextFile(m_tmp.Sub("registry.conf"), "; machine settings\noss_endpoint = http://127.0.0.1:9000\n");
    EXPECT_EQ(RegistryFilePath(), m_tmp.Sub("registry.conf"));
    EXPECT_EQ(ReadRegistryValue("oss_endpoint"), "http://127.0.0.1:9000");
    // The exact text written to standard error for the absent key: the registry path and the key
    // in angle brackets, ending in a newline.
    const std::string strMissing = "Get reg key error:<" + m_tmp.Sub("registry.conf") + "> <reg_url>\n";
    // Standard output is veskctl's result; an optional value's absence is
    // news only while tracing.
    const struct {
        bool bOptional;
        const char *pszTrace;
        bool bReported;
    } cases[] = {
        {false, nullptr, true}, {false, "1", true}, {true, nullptr, false}, {true, "", false}, {true, "1", true},
    };
    // A required value's absence is reported always; an optional one's only when VESK_TRACE is set
    // and not empty.
    for (const auto &c : cases) {
        if (c.pszTrace != nullptr)
            setenv("VESK_TRACE", c.pszTrace, 1);
        else
            unsetenv("VESK_TRACE");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.bOptional ? ReadOptionalRegistryValue("reg_url") : ReadRegistryValue("reg_url"), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.bReported ? strMissing : "")
            << "optional " << c.bOptional << " trace " << (c.pszTrace ? c.pszTrace : "unset");
    }
    unsetenv("VESK_TRACE");
    unsetenv("VESK_REGISTRY_FILE");
    EXPECT_EQ(RegistryFilePath(), "/etc/veskscan/registry.conf");
}

TEST(KeyValueStore, LoadSkipsCommentsAndBadLinesSaveWritesSortedAtomically)
{
    TempDir tmp;
    std::string strFile = tmp.Sub("LOCAL");
    std::string strLong(3000, 'a');
    // The file mixes both comment styles, a line without =, a blank line, spaces around key and
    // value, an = inside a value, a duplicate key, a 3000-character value and a value that is not
    // UTF-8.
    WriteTextFile(strFile, "zeta=1\n;semi=x\n#hash=y\nno equals sign\n\n alpha = 2 = 3 \nzeta=dup\nlong=" + strLong +
                               "\ngbk=\xc4\xac\xc8\xcf\n");
    CKeyValueStore store;
    ASSERT_TRUE(store.Load(strFile));
    std::string strValue = "untouched";
    EXPECT_FALSE(store.Get("semi", strValue));
    EXPECT_FALSE(store.Get("noequalssign", strValue));
    EXPECT_EQ(strValue, "untouched");
    store.Set("beta", "/data dir");
    ASSERT_TRUE(store.Save());
    // Save writes keys sorted and without spaces, splits at the first = so alpha keeps 2=3, keeps
    // the first zeta, stores the long value whole and the non-UTF-8 value converted to UTF-8.
    EXPECT_EQ(ReadTextFile(strFile), "alpha=2=3\nbeta=/data dir\ngbk=默认\nlong=" + strLong + "\nzeta=1\n");
    EXPECT_NE(access((strFile + ".tmp").c_str(), F_OK), 0);

    CKeyValueStore missing;
    // A missing file loads as an empty store and counts as success.
    EXPECT_TRUE(missing.Load(tmp.Sub("none")));
    EXPECT_FALSE(missing.Get("alpha", strValue));
}

TEST(TextEncoding, Utf8KeptOtherTextReadAsGbk)
{
    struct Case {
        std::string strIn, strOut;
    };
    // Valid UTF-8 passes through, other text is read as GBK, and a byte neither can use becomes ?;
    // every result must be valid UTF-8.
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"已完成", "已完成"},
        {"\xd2\xd1\xcd\xea\xb3\xc9", "已完成"},       // GBK
        {"\xc0\xaf", "\xe8\x9c\xa1"},                 // an overlong '/' is no UTF-8: GBK 0xC0AF
        {"\xed\xa0\x80", "\xe9\xa0\x8e\xe2\x82\xac"}, // a UTF-16 surrogate is no UTF-8 either
        {std::string("a\xff", 2), "a?"},              // neither UTF-8 nor GBK
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strIn);
        EXPECT_EQ(TextToUtf8(c.strIn), c.strOut);
        EXPECT_TRUE(IsValidUtf8(TextToUtf8(c.strIn)));
    }
}

TEST(ChildEnvironment, AppendsStartDirectoryOnceAndKeepsLongPathWhole)
{
    // PrepareChildEnvironment changes these for the whole process, so all three are restored.
    EnvGuard path("PATH"), home("HOME"), rsync("CWRSYNCHOME");
    std::string strLong = "/usr/bin";
    // Builds a PATH of at least 5000 characters, which must come back whole.
    while (strLong.size() < 5000)
        strLong += ":/opt/some/rather/long/tool/folder";
    setenv("PATH", strLong.c_str(), 1);
    unsetenv("HOME");
    PrepareChildEnvironment("/opt/vesk");
    // The second call must not append the start folder again.
    PrepareChildEnvironment("/opt/vesk");
    EXPECT_EQ(std::string(getenv("PATH")), strLong + ":/opt/vesk");
    EXPECT_STREQ(getenv("CWRSYNCHOME"), "/opt/vesk");
    const passwd *pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    ASSERT_NE(getenv("HOME"), nullptr);
    EXPECT_STREQ(getenv("HOME"), pw->pw_dir);

    setenv("HOME", "/home/operator", 1);
    PrepareChildEnvironment("/opt/vesk/");
    EXPECT_STREQ(getenv("HOME"), "/home/operator");
}
