// The device firmware check before a scan and the upgrade job it may start:
// put the firmware package into the device's "upgrade/" folder with psftp,
// order the upgrade, reboot the device and wait for it to answer again.
#pragma once

#include "app/ui_text.h"
#include "upgrade/package_download.h"
#include "window/win_types.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TaskQueue;

// What the job and the waiting window share: a text and a done flag.
class CUpgradeWaitState
{
public:
    void SetText(const std::string &strText);
    // The text when it changed since the last call.
    bool TakeChangedText(std::string &strText);
    std::string GetText() const;
    void SetDone();
    bool IsDone() const;

private:
    mutable std::mutex m_mutex;
    std::string m_strText;
    bool m_bChanged = false;
    bool m_bDone = false;
};

// The screen side of the check: the operator's boxes and the wait.
class IFirmwareUpgradeUi
{
public:
    virtual ~IFirmwareUpgradeUi() = default;
    // type 0 OK, 1 OK/Cancel; IDOK or IDCANCEL.
    virtual int MessageBox(const std::string &strText, const char *pszCaption, UINT nType) = 0;
    // Shows the state's text, following its changes, until the state is done
    // (or the operator closes the wait).
    virtual void RunWait(CUpgradeWaitState &state) = 0;
};

// The job's pauses follow GetTickCount (which tests can drive); fnSleep is
// what a pause does between looks at the clock (a real sleep of that long).
using UpgradeSleep = std::function<void(DWORD nMs)>;
void RealSleep(DWORD nMs);

struct FirmwareJob {
    PackageItem tItem;
    std::string strFirmwarePath;
    std::string strDeviceAddress;
    std::string strSftpPort;
    std::string strTempDir; // holds the psftp batch file
    UpgradeSleep fnSleep = RealSleep;
    int nResult = 0; // -1 once the transfer or the upgrade order failed
};

// The job (task queue thread); marks the state done at its end.
void RunFirmwareUpgradeJob(FirmwareJob &job, CUpgradeWaitState &state);

constexpr const char *FIRMWARE_WAIT_TEXT =
    QT_TRANSLATE_NOOP("FirmwareUpgrade", "升级扫描设备固件......,请等待数分钟！");
constexpr const char *FIRMWARE_REBOOT_TEXT =
    QT_TRANSLATE_NOOP("FirmwareUpgrade", "准备重启扫描设备......,请继续等待数分钟！");
constexpr const char *FIRMWARE_DONE_TEXT = QT_TRANSLATE_NOOP("FirmwareUpgrade", "升级操作完成");
constexpr const char *FIRMWARE_FAILED_TEXT =
    QT_TRANSLATE_NOOP("FirmwareUpgrade", "升级失败:升级固件校验失败或网络通讯故障导致升级不完整!");
constexpr const char *DEVICE_CLASS_REFUSED_TEXT =
    QT_TRANSLATE_NOOP("FirmwareUpgrade", "检测到扫描设备类型与当前操作软件不兼容，请联系供应商更换");

// true when the scan may start. Runs on the screen's thread; the job goes to
// the queue while the wait is shown.
bool FirmwareCheck(IFirmwareUpgradeUi &ui, TaskQueue &queue, VersionCatalogue &catalogue, const UpgradeDirs &dirs,
                   const UpgradeSleep &fnSleep = RealSleep);
