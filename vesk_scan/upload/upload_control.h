// The main screen's side of an upload, without its widgets: the request
// checks and questions, the start, the stop, the status text and the end of
// the upload. The main screen dispatches its messages 0x431, 0x435, 0x436 and
// 0x437 here; veskctl and the tests do the same over a headless host. The
// control owns the runner (packing and upload threads) and the upload in
// progress; the batch manager starts its uploads here too.
#pragma once

#include "upload/upload_runner.h"
#include "upload/upload_task.h"
#include "window/win_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CInfoPanelText;
class CProject;
class IScanSessionHost;

constexpr size_t UPLOAD_LOG_THRESHOLD = 12288;

class CUploadControl
{
public:
    // Screen parts the upload touches; any may be left empty.
    struct Hooks {
        std::function<void(bool)> fnEnableScanMenu;
        // The project list changed (the project manager's refresh mark).
        std::function<void()> fnProjectsChanged;
        // VESKMSG_UPLOAD_FINISHED with the project id, to the scan control menu.
        std::function<void(const std::string &)> fnFinishedToScanMenu;
    };

    // pHostMain: the main screen's messages and message boxes; fnProject: the open project.
    CUploadControl(std::shared_ptr<IScanSessionHost> pHostMain, CInfoPanelText &info,
                   std::function<std::shared_ptr<CProject>()> fnProject);
    // Shuts the runner down with a plain wait.
    ~CUploadControl();
    void SetHooks(Hooks tHooks) { m_tHooks = std::move(tHooks); }

    // The upload messages of the main screen; false for others.
    bool HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult);

    // VESKMSG_UPLOAD_REQUEST: wParam non-zero uploads the one node lParam.
    void OnRequest(WPARAM wParam, LPARAM lParam);
    // VESKMSG_UPLOAD_STOP: wParam non-zero skips the question.
    void OnStop(WPARAM wParam);
    void OnText(WPARAM wParam);
    // VESKMSG_UPLOAD_FINISHED: lParam is the generation of the upload that ended.
    void OnFinished(LPARAM lParam);

    // Starts an upload of the project (nNodeId -1: all nodes) to the target
    // config.js names, reporting to pWindow; it becomes the upload in
    // progress. nullptr when it cannot start (the control is shut down).
    std::shared_ptr<UploadTask> StartUpload(std::shared_ptr<CProject> pProject, int32_t nNodeId,
                                            std::shared_ptr<IScanSessionHost> pWindow);
    // The same to a given target: a resumed upload goes where it began.
    std::shared_ptr<UploadTask> StartUpload(std::shared_ptr<CProject> pProject, int32_t nNodeId,
                                            const UploadTarget &tTarget, std::shared_ptr<IScanSessionHost> pWindow);
    // Stops the upload: its flag, its transfer and its queued archives; unless
    // immediate, pauses 1000 ms before and after posting its end messages.
    void StopUpload(UploadTask &task, bool bImmediate);
    std::shared_ptr<UploadTask> Current() const { return m_pCurrent; }
    // The running upload's speed and time left; false when none runs.
    bool RateText(std::string *pText) const;

    // The end of an upload as recorded in the project: its upload status,
    // the registration once all of it is on the target, and its queue entry
    // removed when complete. The batch manager's uploads end here too.
    void RecordEnd(UploadTask &task);

    // The quit: stops the upload, ends its children and waits for the
    // runner's threads (fnWait handles what they send meanwhile). false when
    // they outlived the limit.
    bool Shutdown(const CUploadRunner::Waiter &fnWait, int nTimeoutMs);

    // Outcome of the last finished upload: every archive arrived; the
    // project was registered (only when all of it is on the server).
    bool WasComplete() const { return m_bLastComplete; }
    bool WasRegistered() const { return m_bLastRegistered; }

    // The project's upload log: <root>/<guid>/input/log/upload.log.
    static std::string UploadLogPath(const CProject &project);

private:
    bool ChosenNodesScanned(const CProject &project, int32_t nNodeId) const;
    void EnableScanMenu(bool bEnable);

    std::shared_ptr<IScanSessionHost> m_pHostMain;
    CInfoPanelText &m_info;
    std::function<std::shared_ptr<CProject>()> m_fnProject;
    Hooks m_tHooks;
    bool m_bLastComplete = false;
    bool m_bLastRegistered = false;
    std::shared_ptr<UploadTask> m_pCurrent;
    CUploadRunner m_runner; // last: its threads end before the rest goes
};
