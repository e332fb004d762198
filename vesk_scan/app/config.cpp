/*
 * Builds a snapshot of the settings from built-in defaults, config.js in the start directory, a
 * registry value and a marker file for extended features, and the data_dir key of the LOCAL file.
 * CConfig swaps the finished snapshot in under a shared mutex; every getter takes a shared lock
 * and returns a copy, so readers see either the old set or the new one, never a mix. Load fixes
 * the start directory and the derived directories and then calls Reload, which reads the files
 * again but leaves the directories alone. GetConfig creates one instance, never destroyed, loaded
 * from the current directory.
 */
#include "app/config.h"

#include "app/env_lock.h"
#include "app/file_utils.h"
#include "app/json_text.h"
#include "app/key_value_store.h"
#include "app/registry.h"
#include "app/regular_file.h"
#include "app/text_encoding.h"

#include <cstdio>
#include <cstdlib>
#include <json/value.h>
#include <mutex>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

const char *const kDefaultScanParam =
    "-cauto -d1 -f1 -r -H10986,50,200,40000 -V40710,20,50,55000 -mv40,h0,h30x11,v-40,h0,h30x11,v-40,h0,h30x11";
const char *const kDefaultDeviceAddress = "192.168.0.118";
const char *const kDefaultUploadUrl = "192.168.0.200";

namespace
{

// A set, non-empty HOME wins; otherwise the password database is used, and the result is empty
// when neither gives a folder.
std::string HomeFolder()
{
    const char *pszHome = getenv("HOME");
    if (pszHome != nullptr && *pszHome != '\0')
        return pszHome;
    const passwd *pw = getpwuid(getuid());
    return (pw != nullptr && pw->pw_dir != nullptr) ? pw->pw_dir : "";
}

std::string CurrentFolder()
{
    char szDir[4096];
    return getcwd(szDir, sizeof(szDir)) != nullptr ? szDir : ".";
}

// The root object of config.js; null when the file is missing or unusable,
// with the reason in strProblem for anything but a missing file.
Json::Value ParseConfigFile(const std::string &strPath, std::string &strProblem)
{
    std::string strText, strWhy;
    FileReadResult eRead = ReadRegularFile(strPath, strText, &strWhy);
    // A missing file leaves strProblem untouched, so an absent config.js is not reported as a
    // problem.
    if (eRead == FileReadResult::Missing)
        return Json::Value();
    if (eRead != FileReadResult::Ok) {
        strProblem = strWhy;
        return Json::Value();
    }
    JsonParseOptions tOptions;
    tOptions.bAllowTrailing = true;
    Json::Value root;
    if (!ParseAnsiJsonText(strText, root, &strWhy, tOptions)) {
        strProblem = strPath + ": not valid JSON: " + strWhy;
        return Json::Value();
    }
    if (!root.isObject()) {
        strProblem = strPath + ": not a JSON object";
        return Json::Value();
    }
    return root;
}

// A member counts when it is a string; any other type reads as absent.
bool GetString(const Json::Value &root, const char *pszKey, std::string &strOut)
{
    // find returns null for an absent key and adds no member.
    const Json::Value *pValue = root.find(pszKey, pszKey + strlen(pszKey));
    if (pValue == nullptr || !pValue->isString())
        return false;
    strOut = pValue->asString();
    return true;
}

// Only the exact, case-sensitive text "disabled" turns the flag off; an absent or non-string
// member leaves it on. FlagIfEnabled below is the reverse: only "enabled" turns it on.
bool FlagUnlessDisabled(const Json::Value &root, const char *pszKey)
{
    std::string strValue;
    return !GetString(root, pszKey, strValue) || strValue != "disabled";
}

bool FlagIfEnabled(const Json::Value &root, const char *pszKey)
{
    std::string strValue;
    return GetString(root, pszKey, strValue) && strValue == "enabled";
}

// Elements that are not objects or have no string value are skipped.
std::vector<std::pair<std::string, std::string>> ReadPolicies(const Json::Value &root)
{
    std::vector<std::pair<std::string, std::string>> vPolicies;
    const Json::Value *pArray = root.find("policy", "policy" + strlen("policy"));
    if (pArray == nullptr || !pArray->isArray())
        return vPolicies;
    for (const Json::Value &element : *pArray) {
        std::string strName, strValue;
        if (!element.isObject() || !GetString(element, "value", strValue))
            continue;
        // A missing name is allowed: the policy is kept with an empty name.
        GetString(element, "name", strName);
        vPolicies.emplace_back(strName, strValue);
    }
    return vPolicies;
}

void CreateFolder(const std::string &strFolder)
{
    // The path passed is one level below strFolder, so strFolder is the last folder in it.
    MakeFoldersForPath(strFolder + "/dummy");
}

} // namespace

std::string DefaultDataDir()
{
    return HomeFolder() + "/skellan";
}

std::string UserDataFolder()
{
    const char *pszData = getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored. When this function returns empty, Load's derived
    // directories become "/ns", "/ns/temp" and so on.
    if (pszData != nullptr && pszData[0] == '/')
        return pszData;
    std::string strHome = HomeFolder();
    return strHome.empty() ? "" : strHome + "/.local/share";
}

CConfig::CConfig()
{
    // With an empty start directory ReadValues returns right after setting the defaults, so no
    // file is read.
    m_values = ReadValues("", "");
}

void CConfig::Load(const std::string &strStartDir)
{
    std::string strA = UserDataFolder();
    {
        std::unique_lock lock(m_mutex);
        m_strStartDir = strStartDir.empty() ? CurrentFolder() : strStartDir;
        m_strWorkDir = strA + "/ns";
        m_strTempDir = strA + "/ns/temp";
        m_strPreviewDir = strA + "/ns/ns_preview";
        m_strPackageDir = strA + "/ns/ns_pkg";
    }
    // What CreateFolder achieves is not checked here.
    for (const std::string &strDir : {m_strWorkDir, m_strTempDir, m_strPreviewDir, m_strPackageDir})
        CreateFolder(strDir);
    // Reload is called after the unique lock is released because its getters take the shared lock,
    // and std::shared_mutex cannot be locked again by the thread that holds it.
    Reload();
}

void CConfig::Reload()
{
    // The files are read without the lock, and only the swap is locked, so readers are not held up
    // while files are read.
    Values values = ReadValues(GetStartDir(), GetLocalFilePath());
    std::unique_lock lock(m_mutex);
    m_values = std::move(values);
}

CConfig::Values CConfig::ReadValues(const std::string &strStartDir, const std::string &strLocalFile)
{
    Values v;
    v.strDevAddr = kDefaultDeviceAddress;
    v.strDevCPort = "4999";
    v.strDevDPort = "22";
    v.strScanParam = kDefaultScanParam;
    v.strUploadUrl = kDefaultUploadUrl;
    v.strDataDir = DefaultDataDir();
    if (strStartDir.empty())
        return v;

    // ParseConfigFile fills strLoadProblem; when it does, root is null and every config.js key
    // keeps its default.
    Json::Value root = ParseConfigFile(strStartDir + "/config.js", v.strLoadProblem);
    if (root.isObject())
        ReadConfigKeys(root, v);
    if (!v.strLoadProblem.empty()) {
        v.strLoadProblem += "; the built-in settings are used";
        fprintf(stderr, "%s\n", v.strLoadProblem.c_str());
    }

    // Decided even when config.js is absent: the registry value "enabled" or a readable marker
    // file is enough.
    v.bExtendFeature = ReadOptionalRegistryValue("opr_debug") == "enabled" ||
                       access((strStartDir + "/enable_extend_feature").c_str(), R_OK) == 0;

    CKeyValueStore tLocal;
    std::string strDataDir;
    // A failed load, a missing key or an empty value keeps the default data directory.
    if (tLocal.Load(strLocalFile) && tLocal.Get("data_dir", strDataDir) && !strDataDir.empty())
        v.strDataDir = strDataDir;
    return v;
}

// The keys in the order the console has always read them; an empty text keeps the default.
void CConfig::ReadConfigKeys(const Json::Value &root, Values &v)
{
    std::string strText;
    if (GetString(root, "devaccessaddr", strText) && !strText.empty())
        v.strDevAddr = strText;
    if (GetString(root, "devcport", strText) && !strText.empty())
        v.strDevCPort = strText;
    if (GetString(root, "devdport", strText) && !strText.empty())
        v.strDevDPort = strText;
    v.bTimeoutAlarm = FlagUnlessDisabled(root, "timeout_alarm");
    v.bSettingEnabled = FlagIfEnabled(root, "enable_setting");
    v.bRuntimeDownload = FlagUnlessDisabled(root, "runtime_download");
    v.bLayoutDisp = FlagIfEnabled(root, "enable_layout_disp");
    v.vPolicies = ReadPolicies(root);
    if (!v.vPolicies.empty())
        v.strScanParam = v.vPolicies[0].second;
    if (GetString(root, "uploadurl", strText) && !strText.empty())
        v.strUploadUrl = strText;
    // Written as a number by the settings dialog; a text is taken as well.
    const Json::Value &jsLimit = root["upload_bwlimit"];
    // strtoll reads the leading digits: "250kb" gives 250, and text without digits gives 0.
    const long long nLimit = jsLimit.isIntegral() ? jsLimit.asInt64()
                             : jsLimit.isString() ? std::strtoll(jsLimit.asCString(), nullptr, 10)
                                                  : 0;
    // Only 1 to 10000000 is kept: "250" gives 250, while -5 or 20000000 gives 0, meaning no limit.
    v.nUploadBwLimit = nLimit > 0 && nLimit <= 10000000 ? static_cast<int>(nLimit) : 0;
    if (GetString(root, "ui_lang", strText) && !strText.empty())
        v.strUiLang = strText;
}

std::string CConfig::GetStartDir() const
{
    std::shared_lock lock(m_mutex);
    return m_strStartDir;
}

std::string CConfig::GetConfigPath() const
{
    std::shared_lock lock(m_mutex);
    // Before Load the start directory is empty, which gives "./config.js".
    return (m_strStartDir.empty() ? std::string(".") : m_strStartDir) + "/config.js";
}

// Each getter holds the shared lock only while it copies the value, so what it returns stays valid
// after the lock is released.
#define VESK_CONFIG_GETTER(type, name, expr)                                                                           \
    type CConfig::name() const                                                                                         \
    {                                                                                                                  \
        std::shared_lock lock(m_mutex);                                                                                \
        return expr;                                                                                                   \
    }

VESK_CONFIG_GETTER(std::string, GetDeviceAddress, m_values.strDevAddr)
VESK_CONFIG_GETTER(std::string, GetDeviceControlPort, m_values.strDevCPort)
VESK_CONFIG_GETTER(std::string, GetDeviceDataPort, m_values.strDevDPort)
VESK_CONFIG_GETTER(std::string, GetUploadUrl, m_values.strUploadUrl)

void CConfig::OverrideUploadUrl(const std::string &strUploadUrl)
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // The override lasts until the next Reload, which replaces m_values wholesale with what the
    // files say.
    m_values.strUploadUrl = strUploadUrl;
}
VESK_CONFIG_GETTER(int, GetUploadBwLimit, m_values.nUploadBwLimit)

void CConfig::OverrideUploadBwLimit(int nKBps)
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // Zero or a negative rate is stored as 0, meaning no limit.
    m_values.nUploadBwLimit = nKBps > 0 ? nKBps : 0;
}
VESK_CONFIG_GETTER(bool, IsOssUpload, strcasecmp(m_values.strUploadUrl.c_str(), "OSS") == 0)
VESK_CONFIG_GETTER(std::string, GetScanParam, m_values.strScanParam)
VESK_CONFIG_GETTER(std::string, GetUiLang, m_values.strUiLang)
VESK_CONFIG_GETTER(int, GetPolicyCount, static_cast<int>(m_values.vPolicies.size()))
VESK_CONFIG_GETTER(std::string, GetLoadProblem, m_values.strLoadProblem)
VESK_CONFIG_GETTER(std::string, GetDataDir, m_values.strDataDir)
VESK_CONFIG_GETTER(std::string, GetProjectRoot, m_values.strDataDir + "/project")
VESK_CONFIG_GETTER(std::string, GetWorkDir, m_strWorkDir)
VESK_CONFIG_GETTER(std::string, GetTempDir, m_strTempDir)
VESK_CONFIG_GETTER(std::string, GetPreviewDir, m_strPreviewDir)
VESK_CONFIG_GETTER(std::string, GetPackageDir, m_strPackageDir)
VESK_CONFIG_GETTER(std::string, GetLocalFilePath, m_strWorkDir.empty() ? std::string() : m_strWorkDir + "/LOCAL")
VESK_CONFIG_GETTER(bool, IsRuntimeDownload, m_values.bRuntimeDownload)
VESK_CONFIG_GETTER(bool, IsTimeoutAlarm, m_values.bTimeoutAlarm)
VESK_CONFIG_GETTER(bool, IsLayoutDisplay, m_values.bLayoutDisp)
VESK_CONFIG_GETTER(bool, IsExtendFeature, m_values.bExtendFeature)
VESK_CONFIG_GETTER(bool, IsSettingEnabled, m_values.bSettingEnabled)

bool CConfig::GetPolicy(int i, std::string &strName, std::string &strValue) const
{
    std::shared_lock lock(m_mutex);
    // The index is checked before the outputs are touched.
    if (i < 0 || i >= static_cast<int>(m_values.vPolicies.size()))
        return false;
    strName = m_values.vPolicies[i].first;
    strValue = m_values.vPolicies[i].second;
    return true;
}

std::vector<std::pair<std::string, std::string>> CConfig::GetPolicies() const
{
    std::shared_lock lock(m_mutex);
    return m_values.vPolicies;
}

CConfig &GetConfig()
{
    // Created on first use and never destroyed: threads may still read it at exit.
    static CConfig *s_pConfig = [] {
        auto *pConfig = new CConfig();
        pConfig->Load();
        return pConfig;
    }();
    return *s_pConfig;
}
