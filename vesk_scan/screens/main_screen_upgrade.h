// The main screen's side of the firmware upgrade: the firmware check before a
// scan with the operator's boxes, and the wait shown while the upgrade job
// runs on the screen's task queue.
#pragma once

#include "app/task_queue.h"
#include "upgrade/firmware_upgrade.h"

#include <functional>
#include <memory>

class CMainScreenUpgrade : public IFirmwareUpgradeUi
{
public:
    // pQueue: the main screen's task queue; null gives the check a queue of its own.
    explicit CMainScreenUpgrade(TaskQueue *pQueue = nullptr);

    // The check before a scan: true when the scan may start.
    bool CheckBeforeScan();

    int MessageBox(const std::string &strText, const char *pszCaption, UINT nType) override;
    void RunWait(CUpgradeWaitState &state) override;
    // Replaces the built-in wait window (the console's wait dialog, say).
    void SetWaitRunner(std::function<void(CUpgradeWaitState &)> fnRun) { m_fnWait = std::move(fnRun); }

private:
    std::unique_ptr<TaskQueue> m_pOwnQueue;
    TaskQueue *m_pQueue;
    std::function<void(CUpgradeWaitState &)> m_fnWait;
};

// The wait: the console's wait dialog with the state's text, closing itself
// when the state is done.
void RunUpgradeWaitWindow(CUpgradeWaitState &state);

// The scan session's device-check hook for the main screen.
std::function<bool()> MakeFirmwareCheckHook();
