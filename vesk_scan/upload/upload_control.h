// The main screen's side of an upload, without its widgets: the request
// checks and questions, the start, the stop, the status text and the end of
// the upload. The main screen dispatches its messages 0x430, 0x431, 0x435,
// 0x436 and 0x437 here; veskctl and the tests do the same over a headless host.
#pragma once

#include "window/win_types.h"

#include <cstdint>
#include <functional>
#include <string>

class CInfoPanelText;
class CProject;
class CThreadQueue;
class IScanSessionHost;
class UploadTask;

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

    // hostMain: the main screen's messages and message boxes.
    CUploadControl(IScanSessionHost &hostMain, CInfoPanelText &info, CThreadQueue &workerQueue,
                   std::function<CProject *()> fnProject, void *pOwner);
    void SetHooks(Hooks tHooks) { m_tHooks = std::move(tHooks); }

    // The upload messages of the main screen; false for others.
    bool HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT &nResult);

    // VESKMSG_UPLOAD_REQUEST: wParam non-zero uploads the one node lParam.
    void OnRequest(WPARAM wParam, LPARAM lParam);
    // VESKMSG_UPLOAD_STOP: wParam non-zero skips the question.
    void OnStop(WPARAM wParam);
    void OnStartPacking(LPARAM lParam);
    void OnText(WPARAM wParam);
    void OnFinished();

    // Outcome of the last finished upload.
    bool WasComplete() const { return m_bLastComplete; }
    bool WasRegistered() const { return m_bLastRegistered; }

    // The project's upload log: <root>/<guid>/input/log/upload.log.
    static std::string UploadLogPath(const CProject &project);

private:
    bool ChosenNodesScanned(const CProject &project, int32_t nNodeId) const;
    void EnableScanMenu(bool bEnable);

    IScanSessionHost &m_hostMain;
    CInfoPanelText &m_info;
    CThreadQueue &m_workerQueue;
    std::function<CProject *()> m_fnProject;
    void *m_pOwner;
    Hooks m_tHooks;
    bool m_bLastComplete = false;
    bool m_bLastRegistered = false;
};
