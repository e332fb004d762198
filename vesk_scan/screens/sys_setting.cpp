/*
 * Shows and saves the device settings. OnPostInitCtrls reads config.js into m_jsConfig and fills
 * the controls through ShowConfig, or through ShowDefaults when reading fails or the file isn't a
 * JSON object. Save validates the device address, data folder and upload limit. It then builds the
 * new config from a copy of m_jsConfig, writes data_dir into the LOCAL key-value file, and writes
 * config.js last. Policy lists and the two kept flags gathered at load are carried through to
 * save. In read-only mode the editable controls and Save are disabled.
 */
#include "screens/sys_setting.h"

#include "app/config.h"
#include "app/key_value_store.h"
#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/vesk_edit.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_switch.h"
#include "dialog/ui_functions.h"
#include "project/json_file.h"
#include "screens/dialog_kit.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace
{

// Ids of the labels and the language note; the edits, switches and buttons use ids declared with
// the class.
enum {
    IDC_DEVICE_LABEL = 2,
    IDC_DATA_DIR_LABEL = 4,
    IDC_UPLOAD_LABEL = 6,
    IDC_PARAM_LABEL = 8,
    IDC_RUNTIME_DOWNLOAD_LABEL = 10,
    IDC_TIMEOUT_ALARM_LABEL = 12,
    IDC_LAYOUT_DISP_LABEL = 14,
    IDC_BWLIMIT_LABEL = 16,
    IDC_UI_LANG_LABEL = 18,
    IDC_UI_LANG_NOTE = 19,
};

// The choices of "ui_lang", in the order a tap on the button steps through.
struct UiLangChoice {
    const char *pszValue;
    const char *pszText;
};
// m_nUiLang indexes this table. QT_TRANSLATE_NOOP only marks the text for translation, and
// ShowUiLang translates it with TrText when it is displayed.
const UiLangChoice kUiLangChoices[] = {
    {UI_LANG_AUTO, QT_TRANSLATE_NOOP("CSysSetting", "跟随系统")},
    {UI_LANG_CHINESE, QT_TRANSLATE_NOOP("CSysSetting", "中文")},
    {UI_LANG_ENGLISH, QT_TRANSLATE_NOOP("CSysSetting", "English")},
};

int UiLangIndex(const std::string &strValue)
{
    for (size_t i = 0; i < std::size(kUiLangChoices); ++i)
        if (strValue == kUiLangChoices[i].pszValue)
            return static_cast<int>(i);
    // Unknown or missing values fall back to index 0, the UI_LANG_AUTO entry.
    return 0;
}

constexpr int kLabelWidth = 150;
constexpr int kRowGap = 2;

// A key counts when it is not null and not an empty array or object.
bool Present(const Json::Value &js, const char *pszKey)
{
    // Also false for a non-object js. For example, {"policy": []} counts as absent, while a value
    // of 0 or false still counts as present.
    if (!js.isObject() || !js.isMember(pszKey))
        return false;
    const Json::Value &v = js[pszKey];
    return !v.isNull() && !((v.isArray() || v.isObject()) && v.empty());
}

// The limit as config.js holds it: a number, or a text of one; 0 otherwise.
int BwLimitOf(const Json::Value &js)
{
    if (!Present(js, "upload_bwlimit"))
        return 0;
    const Json::Value &v = js["upload_bwlimit"];
    // Examples: 2048 gives 2048, "512" gives 512, "12kb" gives 12 through strtoll, and -5, 1.5,
    // "abc" or 20000000 all give 0.
    const long long n = v.isIntegral() ? v.asInt64() : v.isString() ? std::strtoll(v.asCString(), nullptr, 10) : 0;
    return n > 0 && n <= 10000000 ? static_cast<int>(n) : 0;
}

// Digits only (blanks around them allowed), 0 to 10000000; empty means 0.
bool ParseBwLimit(const std::string &strText, int &nLimit)
{
    // Only spaces are trimmed: " 256 " gives 256, while a tab, a sign or an inner blank as in "1
    // 2" is refused.
    const size_t nFirst = strText.find_first_not_of(' ');
    if (nFirst == std::string::npos) {
        nLimit = 0;
        return true;
    }
    const size_t nLast = strText.find_last_not_of(' ');
    const std::string strDigits = strText.substr(nFirst, nLast - nFirst + 1);
    // More than eight digits can't be in range, since 10000000 has eight; the length cap also
    // keeps strtol far from overflow. 99999999 passes here and is refused below.
    if (strDigits.size() > 8 || strDigits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long n = std::strtol(strDigits.c_str(), nullptr, 10);
    if (n > 10000000)
        return false;
    nLimit = static_cast<int>(n);
    return true;
}

std::string TextOr(const Json::Value &js, const char *pszKey, const std::string &strDefault)
{
    // A present but non-string value, such as a number, also yields the default.
    return Present(js, pszKey) && js[pszKey].isString() ? js[pszKey].asString() : strDefault;
}

std::string KeptFlag(const Json::Value &js, const char *pszKey)
{
    // Anything but exactly "enabled", including a missing key, comes back as "disabled" and is
    // written that way by Save.
    return TextOr(js, pszKey, "") == "enabled" ? "enabled" : "disabled";
}

// Four decimal parts of 0-255, nothing else.
bool IsIPv4Address(const std::string &strText)
{
    in_addr addr{};
    return inet_pton(AF_INET, strText.c_str(), &addr) == 1;
}

// Creates the folder when missing and proves it takes a file.
bool IsWritableFolder(const std::string &strPath)
{
    if (strPath.empty())
        return false;
    std::error_code ec;
    // Creation errors are ignored; is_directory decides.
    std::filesystem::create_directories(strPath, ec);
    if (!std::filesystem::is_directory(strPath, ec))
        return false;
    const std::string strProbe = strPath + "/.vesk-write-test";
    // Opening the probe for writing is the real test. The probe is removed whether or not the
    // write worked, and access must also grant write and search on the folder.
    bool bOk = static_cast<bool>(std::ofstream(strProbe) << "");
    std::filesystem::remove(strProbe, ec);
    return bOk && access(strPath.c_str(), W_OK | X_OK) == 0;
}

} // namespace

CSysSetting::CSysSetting(BOOL bReadOnly, CWnd *pParent) : CVeskRoundDialog(pParent), m_bReadOnly(bReadOnly)
{
    SetBackColor(DialogLook::kBack);
}

CSysSetting::~CSysSetting() = default;

BOOL CSysSetting::OnPreInitCtrls(CVeskCtrlArray &table)
{
    using namespace DialogLook;
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    const int xEdit = kLabelWidth + 16, cxEdit = W - xEdit - 12;
    const int yButtons = H - kRow - 10;
    table.push_back(Title(IDC_TITLE, W));
    int y = kRow + 4;
    // int(...) makes the pair's second type int, so the later braced pairs holding the class's ids
    // convert to it.
    for (auto [idLabel, idEdit] : {std::pair{IDC_DEVICE_LABEL, int(IDC_DEVICE)},
                                   {IDC_DATA_DIR_LABEL, IDC_DATA_DIR},
                                   {IDC_UPLOAD_LABEL, IDC_UPLOAD},
                                   {IDC_BWLIMIT_LABEL, IDC_BWLIMIT}}) {
        table.push_back(Label(idLabel, 8, y, kLabelWidth));
        table.push_back(Edit(idEdit, xEdit, y, cxEdit));
        y += kRow + kRowGap;
    }
    // The parameter field takes what the three switch rows and the language row leave.
    const int cyParam = std::max(kRow, yButtons - 8 - 4 * (kRow + kRowGap) - y - kRowGap);
    table.push_back(Label(IDC_PARAM_LABEL, 8, y, kLabelWidth));
    table.push_back(MultiEdit(IDC_PARAM, xEdit, y, cxEdit, cyParam));
    y += cyParam + kRowGap;
    for (auto [idLabel, idSwitch] : {std::pair{IDC_RUNTIME_DOWNLOAD_LABEL, int(IDC_RUNTIME_DOWNLOAD)},
                                     {IDC_TIMEOUT_ALARM_LABEL, IDC_TIMEOUT_ALARM},
                                     {IDC_LAYOUT_DISP_LABEL, IDC_LAYOUT_DISP}}) {
        table.push_back(Label(idLabel, 8, y, kLabelWidth));
        // The switch pictures are light: they sit on a dark square.
        table.push_back({.nKind = CTRLKIND_SWITCH,
                         .nID = idSwitch,
                         .x = xEdit,
                         .y = y,
                         .cx = kRow,
                         .cy = kRow,
                         .crBack = kButtonBack});
        y += kRow + kRowGap;
    }
    // The language is chosen at start: the note beside the choice says so.
    const int cxLang = std::min(cxEdit / 2, 160);
    table.push_back(Label(IDC_UI_LANG_LABEL, 8, y, kLabelWidth));
    table.push_back(Button(IDC_UI_LANG, xEdit, y, cxLang, kRow));
    table.push_back(Label(IDC_UI_LANG_NOTE, xEdit + cxLang + 8, y, cxEdit - cxLang - 8));
    table.push_back(Button(IDC_SAVE, 16, yButtons, W / 2 - 24, kRow));
    table.push_back(Button(IDC_EXIT, W / 2 + 8, yButtons, W / 2 - 24, kRow));
    return TRUE;
}

BOOL CSysSetting::OnPostInitCtrls()
{
    // The list stays out of reach while the settings are up; both ways out
    // enable it again (and so does an end from outside, by the disabler).
    m_disabledMngr.Disable(PANEL_PROJECT_MNGR);
    VeskUI_FillStringCenterAligned(CtrlById(*this, IDC_TITLE), TrText("CSysSetting", "系统设置"));
    const std::pair<int, std::string> labels[] = {
        {IDC_DEVICE_LABEL, TrText("CSysSetting", "设备地址")},
        {IDC_DATA_DIR_LABEL, TrText("CSysSetting", "本地路径")},
        {IDC_UPLOAD_LABEL, TrText("CSysSetting", "上传地址")},
        {IDC_PARAM_LABEL, TrText("CSysSetting", "设备参数")},
        {IDC_RUNTIME_DOWNLOAD_LABEL, TrText("CSysSetting", "实时下载")},
        {IDC_TIMEOUT_ALARM_LABEL, TrText("CSysSetting", "开启Timeout警告")},
        {IDC_LAYOUT_DISP_LABEL, TrText("CSysSetting", "显示平面图")},
        {IDC_BWLIMIT_LABEL, TrText("CSysSetting", "上传限速 (KB/s)")},
        {IDC_UI_LANG_LABEL, TrText("CSysSetting", "界面语言")},
        {IDC_UI_LANG_NOTE, TrText("CSysSetting", "重启后生效")},
    };
    for (const auto &[id, strText] : labels)
        SetCtrlText(*this, id, strText);
    for (int id : {IDC_RUNTIME_DOWNLOAD, IDC_TIMEOUT_ALARM, IDC_LAYOUT_DISP})
        if (auto *pSwitch = dynamic_cast<CVeskSwitch *>(CtrlById(*this, id))) {
            pSwitch->SetImage("ico/unchecked.png", "ico/checked.png");
            pSwitch->EnableStnClick(TRUE);
        }
    if (auto *pParam = dynamic_cast<CVeskEdit *>(CtrlById(*this, IDC_PARAM)))
        pParam->EnableMultilineDiplay(TRUE);
    VeskUI_FillStringCenterAligned(CtrlById(*this, IDC_SAVE), TrText("CSysSetting", "保存"));
    VeskUI_FillStringCenterAligned(CtrlById(*this, IDC_EXIT), TrText("CSysSetting", "退出"));
    EnableStnClick(*this, IDC_SAVE);
    EnableStnClick(*this, IDC_EXIT);
    EnableStnClick(*this, IDC_UI_LANG);

    if (ReadJsonFile(GetConfig().GetConfigPath(), m_jsConfig) && m_jsConfig.isObject())
        ShowConfig();
    else
        ShowDefaults();
    if (m_bReadOnly) {
        // Exit is not in this list, so a read-only dialog can still be closed.
        for (int id : {IDC_DEVICE, IDC_DATA_DIR, IDC_UPLOAD, IDC_BWLIMIT, IDC_PARAM, IDC_RUNTIME_DOWNLOAD,
                       IDC_TIMEOUT_ALARM, IDC_LAYOUT_DISP, IDC_UI_LANG, IDC_SAVE})
            if (CWnd *pCtrl = CtrlById(*this, id))
                pCtrl->EnableWindow(FALSE);
    }
    return TRUE;
}

// The data directory comes from the LOCAL file in either case: showing the
// default instead would move every project out of sight at the next save.
void CSysSetting::ShowDefaults()
{
    // With an empty object, Save writes only the keys it sets. The policy lists stay empty, so
    // Save creates one "default" policy from the parameter field.
    m_jsConfig = Json::Value(Json::objectValue);
    SetCtrlText(*this, IDC_DEVICE, kDefaultDeviceAddress);
    SetCtrlText(*this, IDC_PARAM, kDefaultScanParam);
    SetCtrlText(*this, IDC_DATA_DIR, GetConfig().GetDataDir());
    SetCtrlText(*this, IDC_UPLOAD, kDefaultUploadUrl);
    SetCtrlText(*this, IDC_BWLIMIT, "0");
    SetSwitch(IDC_RUNTIME_DOWNLOAD, TRUE);
    SetSwitch(IDC_TIMEOUT_ALARM, TRUE);
    SetSwitch(IDC_LAYOUT_DISP, FALSE);
    ShowUiLang(0);
}

void CSysSetting::ShowConfig()
{
    const Json::Value &js = m_jsConfig;
    SetCtrlText(*this, IDC_DEVICE, TextOr(js, "devaccessaddr", kDefaultDeviceAddress));
    SetCtrlText(*this, IDC_DATA_DIR, GetConfig().GetDataDir());
    SetCtrlText(*this, IDC_UPLOAD, TextOr(js, "uploadurl", kDefaultUploadUrl));
    SetCtrlText(*this, IDC_BWLIMIT, std::to_string(BwLimitOf(js)));
    // The two alarm switches are on unless the text is exactly "disabled". The layout switch is on
    // only for "enabled", so a missing key means off.
    SetSwitch(IDC_TIMEOUT_ALARM, TextOr(js, "timeout_alarm", "") != "disabled");
    SetSwitch(IDC_RUNTIME_DOWNLOAD, TextOr(js, "runtime_download", "") != "disabled");
    SetSwitch(IDC_LAYOUT_DISP, TextOr(js, "enable_layout_disp", "") == "enabled");
    // Every policy is kept; the dialog shows and edits the first one.
    if (Present(js, "policy") && js["policy"].isArray()) {
        for (const Json::Value &policy : js["policy"]) {
            // Non-object entries are skipped here, and since Save rebuilds the array from these
            // lists, they are not written back.
            if (!policy.isObject())
                continue;
            m_vPolicyNames.push_back(TextOr(policy, "name", ""));
            m_vPolicyValues.push_back(TextOr(policy, "value", ""));
        }
    }
    // The parameter field shows the first policy's value, or the default scan parameter when none
    // was read.
    SetCtrlText(*this, IDC_PARAM, m_vPolicyValues.empty() ? std::string(kDefaultScanParam) : m_vPolicyValues[0]);
    ShowUiLang(UiLangIndex(TextOr(js, "ui_lang", UI_LANG_AUTO)));
    m_strEnableSetting = KeptFlag(js, "enable_setting");
    m_strEnableLayoutDbg = KeptFlag(js, "enable_layout_dbg");
}

void CSysSetting::OnStnClicked(int id)
{
    // Save and the language button do nothing in read-only mode even if a click arrives. Each
    // language tap steps 0, 1, 2, 0 and only changes what Save will write.
    if (id == IDC_SAVE && !m_bReadOnly)
        OnOK();
    else if (id == IDC_UI_LANG && !m_bReadOnly)
        ShowUiLang((m_nUiLang + 1) % static_cast<int>(std::size(kUiLangChoices)));
    else if (id == IDC_EXIT)
        OnCancel();
}

void CSysSetting::OnOK()
{
    // A refused Save keeps the dialog open; its message box has already given the reason.
    if (!Save())
        return;
    ::EnableWindow(GetPanelHwnd(PANEL_PROJECT_MNGR), TRUE);
    EndDialog(IDOK);
}

void CSysSetting::OnCancel()
{
    ::EnableWindow(GetPanelHwnd(PANEL_PROJECT_MNGR), TRUE);
    EndDialog(IDCANCEL);
}

BOOL CSysSetting::Refuse(const std::string &strWhy)
{
    // Keeps the reason in m_strError and returns FALSE, so a check can end Save with a single
    // return.
    m_strError = strWhy;
    VeskMessageBox(strWhy.c_str(), "错误", 0, 0, nullptr);
    return FALSE;
}

// Checks everything first, then writes LOCAL and config.js (atomically);
// keys and policies the dialog does not show are written back unchanged.
BOOL CSysSetting::Save()
{
    const std::string strDevice = CtrlText(*this, IDC_DEVICE);
    const std::string strDataDir = CtrlText(*this, IDC_DATA_DIR);
    // Checks run in this order, and the first failure stops Save before any file is written,
    // though IsWritableFolder may already have created the folder.
    if (!IsIPv4Address(strDevice))
        return Refuse(TrText("CSysSetting", "设备地址必须是IPv4地址(例如 192.168.0.118): ") + strDevice);
    if (!IsWritableFolder(strDataDir))
        return Refuse(TrText("CSysSetting", "本地路径无法创建或写入: ") + strDataDir);
    const std::string strLimit = CtrlText(*this, IDC_BWLIMIT);
    int nLimit = 0;
    if (!ParseBwLimit(strLimit, nLimit))
        return Refuse(TrText("CSysSetting", "上传限速必须是 0 到 10000000 之间的整数 (KB/s, 0 = 不限): ") + strLimit);

    // Starting from the loaded JSON keeps every key the dialog doesn't touch; upload_bwlimit is
    // always written back as a number even if the file held a text.
    Json::Value js = m_jsConfig.isObject() ? m_jsConfig : Json::Value(Json::objectValue);
    js["devaccessaddr"] = strDevice;
    js["uploadurl"] = CtrlText(*this, IDC_UPLOAD);
    js["upload_bwlimit"] = nLimit;
    js["timeout_alarm"] = SwitchOn(IDC_TIMEOUT_ALARM) ? "enabled" : "disabled";
    js["runtime_download"] = SwitchOn(IDC_RUNTIME_DOWNLOAD) ? "enabled" : "disabled";
    js["enable_layout_disp"] = SwitchOn(IDC_LAYOUT_DISP) ? "enabled" : "disabled";
    js["ui_lang"] = kUiLangChoices[m_nUiLang].pszValue;
    // These are copies, so the members keep what was loaded. Only the first policy's value is
    // replaced, and with no policies one named "default" is added.
    std::vector<std::string> vNames = m_vPolicyNames, vValues = m_vPolicyValues;
    if (vValues.empty()) {
        vNames.push_back("default");
        vValues.push_back(CtrlText(*this, IDC_PARAM));
    } else {
        vValues[0] = CtrlText(*this, IDC_PARAM);
    }
    Json::Value jsPolicies(Json::arrayValue);
    for (size_t i = 0; i < vValues.size(); ++i) {
        Json::Value jsPolicy(Json::objectValue);
        jsPolicy["name"] = vNames[i];
        jsPolicy["value"] = vValues[i];
        jsPolicies.append(jsPolicy);
    }
    js["policy"] = jsPolicies;
    // The two flags go back as ShowConfig normalised them.
    js["enable_setting"] = m_strEnableSetting;
    js["enable_layout_dbg"] = m_strEnableLayoutDbg;

    CKeyValueStore tLocal;
    const std::string strLocal = GetConfig().GetLocalFilePath();
    // Loading first keeps LOCAL's other keys; only data_dir is replaced.
    tLocal.Load(strLocal);
    tLocal.Set("data_dir", strDataDir);
    // LOCAL is written before config.js, so a failed config.js write leaves the new data_dir
    // saved.
    if (!tLocal.SaveAs(strLocal))
        return Refuse(TrText("CSysSetting", "无法保存本地路径: ") + strLocal);
    if (!WriteJsonFile(GetConfig().GetConfigPath(), js))
        return Refuse(TrText("CSysSetting", "无法写入配置文件: ") + GetConfig().GetConfigPath());
    // Cleared only after both writes succeed.
    m_strError.clear();
    return TRUE;
}

void CSysSetting::ShowUiLang(int nIndex)
{
    m_nUiLang = nIndex;
    // nIndex has to be 0 to 2: callers pass UiLangIndex's result or a value taken modulo the table
    // size.
    VeskUI_FillStringCenterAligned(CtrlById(*this, IDC_UI_LANG), TrText("CSysSetting", kUiLangChoices[nIndex].pszText));
}

std::string CSysSetting::GetUiLang() const
{
    // Returns the stored config value of the choice, not its display text.
    return kUiLangChoices[m_nUiLang].pszValue;
}

BOOL CSysSetting::SwitchOn(int id) const
{
    auto *pSwitch = dynamic_cast<CVeskSwitch *>(CtrlById(*this, id));
    // FALSE when the control is missing or isn't a switch.
    return pSwitch && pSwitch->GetChecked();
}

void CSysSetting::SetSwitch(int id, BOOL bOn)
{
    if (auto *pSwitch = dynamic_cast<CVeskSwitch *>(CtrlById(*this, id)))
        pSwitch->SetCheck(bOn, TRUE);
}
