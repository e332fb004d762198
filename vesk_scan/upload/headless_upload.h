// An upload without windows, for veskctl and the tests: the main screen's
// upload handling over a headless host, with the control's own packing and
// upload threads. The thread that calls Upload plays the main screen's thread.
#pragma once

#include "device/headless_host.h"
#include "device/info_panel_text.h"
#include "upload/upload_control.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CProject;

class CHeadlessUpload
{
public:
    CHeadlessUpload();
    // Stops a running upload and ends the threads.
    ~CHeadlessUpload();
    CHeadlessUpload(const CHeadlessUpload &) = delete;
    CHeadlessUpload &operator=(const CHeadlessUpload &) = delete;

    // The open project (owned by the caller, who keeps it past this object).
    void Open(CProject *pProject);
    void Open(std::shared_ptr<CProject> pProject) { m_pProject = std::move(pProject); }

    // Asks for the upload of one node (or all for -1) as the scan control
    // menu does and handles messages until it has ended; false when it did
    // not start or did not end within nTimeoutMs.
    bool Upload(int32_t nNodeId, int nTimeoutMs);
    // Handles messages until the upload has ended.
    bool WaitEnded(int nTimeoutMs);

    CHeadlessSessionHost &Host() { return *m_pHost; }
    CInfoPanelText &Info() { return m_info; }
    CUploadControl &Control() { return *m_pControl; }
    // The last upload started here.
    std::shared_ptr<UploadTask> Task() const { return m_pControl->Current(); }

    // Seen on the main thread before the message is handled (tests stop
    // uploads from here).
    std::function<void(UINT nMsg, WPARAM wParam, LPARAM lParam)> fnOnMessage;
    // Called on the main thread about once a second while an upload is awaited.
    std::function<void()> fnOnTick;

    // The answer to every question box (IDOK unless set).
    void SetAnswer(int nAnswer) { m_nAnswer = nAnswer; }
    std::vector<std::string> BoxTexts() const;
    // The percent of every upload progress message, in order.
    std::vector<int> Percents() const;
    bool HasEnded() const { return m_bEnded; }

private:
    LRESULT OnMainMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);

    std::shared_ptr<CHeadlessSessionHost> m_pHost;
    CInfoPanelText m_info;
    std::shared_ptr<CProject> m_pProject;
    std::atomic<bool> m_bEnded{false};
    std::atomic<int> m_nAnswer{IDOK};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_vBoxes;
    std::vector<int> m_vPercents;
    std::unique_ptr<CUploadControl> m_pControl; // last: its threads end first
};
