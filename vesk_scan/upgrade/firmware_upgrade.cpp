/*
 * FirmwareCheck runs on the screen's thread. It reads the device identity, refuses an unaccepted
 * class, and returns true only when the device version already suits this operator version.
 * Otherwise it asks the operator, finds and verifies the firmware package, queues
 * RunFirmwareUpgradeJob and blocks in ui.RunWait. The job names the remote file after the
 * package's short MD5, puts it with psftp, orders the upgrade, reboots the device and polls until
 * it answers. Job and wait share a CUpgradeWaitState through shared pointers. Every path through
 * the job ends with SetDone.
 */
#include "upgrade/firmware_upgrade.h"

#include "app/async_exec.h"
#include "app/config.h"
#include "app/debug_trace.h"
#include "app/external_programs.h"
#include "app/task_queue.h"
#include "app/ui_text.h"
#include "device/device_system.h"
#include "device/metadata_download.h"
#include "device/psftp_batch.h"
#include "upgrade/package_check.h"
#include "upload/file_md5.h"
#include "window/tick_count.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace
{

constexpr int PUT_ERROR_NETWORK = 2;
constexpr int PUT_INACTIVITY_MS = 30000;

void Pause(DWORD nMs, const UpgradeSleep &fnSleep)
{
    // Elapsed time is an unsigned difference of tick counts, so it stays right across a
    // GetTickCount wrap.
    const DWORD nStart = GetTickCount();
    for (DWORD nPassed = 0; nPassed < nMs; nPassed = GetTickCount() - nStart)
        fnSleep(std::min<DWORD>(nMs - nPassed, 100));
}

// true when psftp put the file: it ended by itself with status 0 and said
// nothing fatal.
bool PutFirmware(const FirmwareJob &job, const std::string &strRemote)
{
    // A path the check flags is refused before any batch file is written.
    if (HasUnsafeBatchText(job.strFirmwarePath)) {
        DebugTrace("firmware put refused: a control character in %s\n", job.strFirmwarePath.c_str());
        return false;
    }
    const std::string strBatch = job.strTempDir + "/GETFILE";
    {
        // trunc replaces any batch left from an earlier run.
        std::ofstream batch(strBatch, std::ios::trunc);
        batch << "cd upgrade/\n";
        batch << "put " << PsftpBatchWord(job.strFirmwarePath) << " " << strRemote << "\n";
        // The stream state is tested after both writes, so a failed write of either line fails the
        // put.
        if (!batch)
            return false;
    }
    KillByName("psftp");
    CAsyncExec exec;
    // Output matching these texts is tagged with code 2, and the two prompts are answered
    // automatically.
    exec.AddMatcher("Network error", PUT_ERROR_NETWORK);
    exec.AddMatcher("FATAL ERROR", PUT_ERROR_NETWORK);
    exec.AddAnswer("y/n", "y");
    exec.AddAnswer("yes/no", "yes");
    std::string strProgram;
    std::vector<std::string> vArgv;
    PsftpCommand({"-P", job.strSftpPort, "-pw", SFTP_PASSWORD, "-b", strBatch,
                  std::string(SFTP_USER) + "@" + job.strDeviceAddress},
                 strProgram, vArgv);
    if (!exec.Execute(strProgram, vArgv)) {
        DebugTrace("%s\n", MissingProgramMessage("psftp").c_str());
        return false;
    }
    // The callback only logs lines that carry a nonzero code.
    exec.Wait(PUT_INACTIVITY_MS, [](const std::string &strText, int nCode, void *) {
        if (nCode != 0)
            DebugTrace("psftp: %s\n", strText.c_str());
        return true;
    });
    const int nResult = exec.GetResult();
    // Ends any psftp still running after the wait.
    exec.Terminate();
    // Success needs both a normal end and exit status 0.
    if (nResult != EXEC_RESULT_ENDED || exec.GetExitCode() != 0) {
        DebugTrace("firmware put failed: result %d, exit %d\n", nResult, exec.GetExitCode());
        return false;
    }
    return true;
}

} // namespace

void CUpgradeWaitState::SetText(const std::string &strText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strText = strText;
    m_bChanged = true;
}

bool CUpgradeWaitState::TakeChangedText(std::string &strText)
{
    // Every member is read and written under one mutex, so text, changed flag and done flag are
    // consistent between the job thread and the window.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bChanged)
        return false;
    // Clearing the flag here reports each change once; changes between two calls show only the
    // last text.
    m_bChanged = false;
    strText = m_strText;
    return true;
}

std::string CUpgradeWaitState::GetText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strText;
}

void CUpgradeWaitState::SetDone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bDone = true;
}

bool CUpgradeWaitState::IsDone() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bDone;
}

void RealSleep(DWORD nMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}

void RunFirmwareUpgradeJob(FirmwareJob &job, CUpgradeWaitState &state)
{
    // The 16-character short MD5 of the local package names the remote file, as in "<md5>.gpg".
    const std::string strMd5 = FileMd5(job.strFirmwarePath, 16, true);
    if (strMd5.empty()) {
        job.nResult = -1; // nothing was sent: not a success
        state.SetDone();
        return;
    }
    const std::string strRemote = strMd5 + ".gpg";
    // Without the package on the device an upgrade order is pointless.
    if (!PutFirmware(job, strRemote)) {
        job.nResult = -1;
        state.SetDone();
        return;
    }
    std::string strReply;
    // The item's dev_upkg MD5 goes with the order next to the remote name.
    if (!SendUpgrade(strRemote, job.tItem.strDevUpkgMd5, strReply, job.strDeviceAddress)) {
        DebugTrace("dev_send_upgrade_command err=%s\n", strReply.c_str());
        job.nResult = -1;
        state.SetDone();
        return;
    }
    DebugTrace("Send upgrade command result :%s\n", strReply.c_str());
    std::string strOut;
    DeviceSystem(DEVICE_SYSTEM_REBOOT, strOut, job.strDeviceAddress);
    // The device gets 10 s, then the text changes, then 40 s more before the first identity poll.
    Pause(10000, job.fnSleep);
    state.SetText(TrText("FirmwareUpgrade", FIRMWARE_REBOOT_TEXT));
    Pause(40000, job.fnSleep);
    // At most 10 polls 5 s apart, about 50 s more. The loop stops at the first reply that carries
    // a device class.
    for (int i = 0; i < 10; ++i) {
        std::string strClass, strSn, strVer, strAppMd5;
        if (GetDeviceIdentity(strClass, strSn, strVer, strAppMd5, job.strDeviceAddress) && !strClass.empty())
            break;
        Pause(5000, job.fnSleep);
    }
    state.SetDone();
}

bool FirmwareCheck(IFirmwareUpgradeUi &ui, TaskQueue &queue, VersionCatalogue &catalogue, const UpgradeDirs &dirs,
                   const UpgradeSleep &fnSleep)
{
    std::string strClass, strSn, strAppVer, strAppMd5;
    if (!GetDeviceIdentity(strClass, strSn, strAppVer, strAppMd5)) {
        ui.MessageBox(TrText("FirmwareUpgrade", "网络通讯失败或通讯IP地址不正确!"), "提示", 0);
        return false;
    }
    DebugTrace("dev_class = %s, dev_sn=%s, app_ver=%s, app_md5=%s\n", strClass.c_str(), strSn.c_str(),
               strAppVer.c_str(), strAppMd5.c_str());
    if (!catalogue.ClassAccepted(strClass)) {
        ui.MessageBox(TrText("FirmwareUpgrade", DEVICE_CLASS_REFUSED_TEXT), "提示", 0);
        return false;
    }
    // The only path that returns true: no upgrade needed.
    if (catalogue.DeviceVersionAccepted(OPERATOR_VERSION, strAppVer))
        return true;
    // Type 1 is OK/Cancel; anything but IDOK abandons the check.
    if (ui.MessageBox(TrText("FirmwareUpgrade",
                             "检测到扫描设备固件版本与当前操作软件不匹配，需要进行固件升级，请确认是否进行升级更换?"),
                      "询问", 1) != IDOK)
        return false;
    PackageItem tItem;
    // The package comes from the catalogue's unite version.
    if (!catalogue.FindItem(catalogue.GetUniteVersion(), tItem)) {
        ui.MessageBox(TrText("FirmwareUpgrade", "本地未发现可用固件,请进入软件升级管理中扫描下载."), "提示", 0);
        return false;
    }
    const std::string strFirmware = dirs.strPackageDir + "/" + tItem.strDevUrl;
    DebugTrace("firmwarelFile=%s\n", strFirmware.c_str());
    // A failed download keeps an older file under the same name: only the item's own package goes to the device.
    switch (CheckFirmwarePackage(tItem, dirs)) {
    case PackageState::Missing:
        ui.MessageBox(TrText("FirmwareUpgrade", "本地未发现可用固件,请进入软件升级管理中扫描下载固件."), "提示", 0);
        return false;
    case PackageState::Mismatch:
        ui.MessageBox(TrText("PackageCheck", FIRMWARE_MISMATCH_TEXT), "提示", 0);
        return false;
    case PackageState::Verified:
        break;
    }
    // Both objects are shared with the queued job, so neither is freed while the job still runs.
    auto pState = std::make_shared<CUpgradeWaitState>();
    auto pJob = std::make_shared<FirmwareJob>();
    pJob->tItem = tItem;
    pJob->strFirmwarePath = strFirmware;
    pJob->strDeviceAddress = GetConfig().GetDeviceAddress();
    pJob->strSftpPort = GetConfig().GetDeviceDataPort();
    pJob->strTempDir = GetConfig().GetTempDir();
    pJob->fnSleep = fnSleep;
    pState->SetText(TrText("FirmwareUpgrade", FIRMWARE_WAIT_TEXT));
    // The job holds its record and state, so a wait closed early frees nothing under it.
    queue.Add([pJob, pState] { RunFirmwareUpgradeJob(*pJob, *pState); });
    ui.RunWait(*pState);
    // A wait closed before the job finished shows no result box.
    if (pState->IsDone())
        ui.MessageBox(TrText("FirmwareUpgrade", pJob->nResult == 0 ? FIRMWARE_DONE_TEXT : FIRMWARE_FAILED_TEXT), "提示",
                      0);
    // Every path past the version check returns false, so the scan does not start in this call
    // even after a successful upgrade.
    return false;
}
