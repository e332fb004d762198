// An upload without windows, for veskctl and the tests: the main screen's
// upload handling over a headless host, the scan session's worker thread for
// the packing stage and an upload thread of its own. The thread that calls
// Run plays the main screen's thread.
#pragma once

#include "device/headless_host.h"
#include "device/info_panel_text.h"
#include "device/scan_session.h"
#include "upload/upload_control.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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

    // The open project (owned by the caller).
    void Open(CProject *pProject);

    // Asks for the upload of one node (or all for -1) as the scan control
    // menu does and handles messages until it has ended; false when it did
    // not start or did not end within nTimeoutMs.
    bool Upload(int32_t nNodeId, int nTimeoutMs);
    // Handles messages until the upload has ended.
    bool WaitEnded(int nTimeoutMs);

    CHeadlessSessionHost &Host() { return m_host; }
    CInfoPanelText &Info() { return m_info; }
    CUploadControl &Control() { return m_control; }

    // Seen on the main thread before the message is handled (tests stop
    // uploads from here).
    std::function<void(UINT nMsg, WPARAM wParam, LPARAM lParam)> fnOnMessage;

    // The answer to every question box (IDOK unless set).
    void SetAnswer(int nAnswer) { m_nAnswer = nAnswer; }
    std::vector<std::string> BoxTexts() const;
    // The percent of every upload progress message, in order.
    std::vector<int> Percents() const;
    bool HasEnded() const { return m_bEnded; }

private:
    LRESULT OnMainMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);

    CHeadlessSessionHost m_host;
    CInfoPanelText m_info;
    CScanSession m_session;
    CUploadControl m_control;
    CProject *m_pProject = nullptr;
    std::atomic<bool> m_bQuit{false};
    std::atomic<bool> m_bEnded{false};
    std::atomic<int> m_nAnswer{IDOK};
    std::thread m_uploadThread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_vBoxes;
    std::vector<int> m_vPercents;
};
