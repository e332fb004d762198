// The process-wide configuration: "./config.js" in the start directory, the
// LOCAL key=value file in the per-user work directory, the registry file and
// the "enable_extend_feature" marker file.
#pragma once

#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace Json
{
class Value;
}

// Built-in scan parameter string, used when config.js names no policy.
extern const char *const kDefaultScanParam;
extern const char *const kDefaultDeviceAddress; // "192.168.0.118"
extern const char *const kDefaultUploadUrl;     // "192.168.0.200"

// $HOME/skellan (HOME from the password database when the variable is unset).
std::string DefaultDataDir();

// The per-user local application-data folder: $XDG_DATA_HOME, else
// $HOME/.local/share; empty when neither can be found.
std::string UserDataFolder();

class CConfig
{
public:
    CConfig(); // defaults only; nothing is read
    CConfig(const CConfig &) = delete;
    CConfig &operator=(const CConfig &) = delete;

    // The whole load: defaults, derived directories (created), then Reload().
    // An empty start directory means the current directory.
    void Load(const std::string &strStartDir = "");
    // Reads config.js, the extended-features sources and the LOCAL file again
    // (after the settings dialog); the derived directories stay as they are.
    void Reload();

    std::string GetStartDir() const;
    std::string GetConfigPath() const; // start directory + "/config.js"
    std::string GetDeviceAddress() const;
    std::string GetDeviceControlPort() const; // decimal text
    std::string GetDeviceDataPort() const;    // decimal text
    std::string GetUploadUrl() const;
    bool IsOssUpload() const; // upload URL is "OSS" in any letter case
    // veskctl upload --to: this run's upload target instead of config.js's.
    void OverrideUploadUrl(const std::string &strUploadUrl);
    // The upload's bandwidth limit in KB/s, config.js "upload_bwlimit"; 0: none.
    int GetUploadBwLimit() const;
    void OverrideUploadBwLimit(int nKBps);
    std::string GetScanParam() const;
    // config.js "ui_lang": "auto" (also when absent), "zh" or "en"; read at start.
    std::string GetUiLang() const;
    int GetPolicyCount() const;
    // false when i is out of range (the outputs are then untouched).
    bool GetPolicy(int i, std::string &strName, std::string &strValue) const;
    std::vector<std::pair<std::string, std::string>> GetPolicies() const;

    // Why config.js could not be used (refused, not JSON, not an object), for
    // the information panel; empty when it was read or is absent.
    std::string GetLoadProblem() const;
    std::string GetDataDir() const;
    std::string GetProjectRoot() const;   // data directory + "/project"
    std::string GetWorkDir() const;       // A + "/ns"
    std::string GetTempDir() const;       // A + "/ns/temp"
    std::string GetPreviewDir() const;    // A + "/ns/ns_preview"
    std::string GetPackageDir() const;    // A + "/ns/ns_pkg"
    std::string GetLocalFilePath() const; // work directory + "/LOCAL"

    bool IsRuntimeDownload() const;
    bool IsTimeoutAlarm() const;
    bool IsLayoutDisplay() const;
    bool IsExtendFeature() const;
    bool IsSettingEnabled() const;

private:
    struct Values {
        std::vector<std::pair<std::string, std::string>> vPolicies;
        std::string strLoadProblem; // why config.js was not used; empty when it was or is absent
        std::string strDevAddr, strDevCPort, strDevDPort, strScanParam, strUploadUrl, strDataDir;
        std::string strUiLang = "auto";
        int nUploadBwLimit = 0;
        bool bRuntimeDownload = true, bTimeoutAlarm = true, bLayoutDisp = false, bExtendFeature = false,
             bSettingEnabled = false;
    };
    static Values ReadValues(const std::string &strStartDir, const std::string &strLocalFile);
    static void ReadConfigKeys(const Json::Value &root, Values &v);

    // Reload runs on the user-interface thread while other threads read.
    mutable std::shared_mutex m_mutex;
    std::string m_strStartDir;
    std::string m_strWorkDir, m_strTempDir, m_strPreviewDir, m_strPackageDir;
    Values m_values;
};

// The process-wide object, loaded from the current directory on first use.
CConfig &GetConfig();

// Environment for child processes: PATH gets ":" and the start directory,
// CWRSYNCHOME the start directory, HOME from the password database when unset.
// An empty start directory means the current one. setenv races with a getenv
// of any other thread (libraries' too): the thread starters call it before
// they start threads; a later call for the same folder changes nothing.
void PrepareChildEnvironment(const std::string &strStartDir = "");
