// The scan session hosted without windows, for veskctl and the tests: the
// main screen's own handling of the session's messages (CScanSessionScreen)
// over a headless host, recording what the screen would show. Message boxes
// go to the asker of its host.
#pragma once

#include "device/headless_host.h"
#include "device/info_panel_text.h"
#include "device/scan_session.h"
#include "device/scan_session_screen.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CProject;

class CHeadlessScanScreen
{
public:
    CHeadlessScanScreen();
    // Stops the session's threads and closes the host.
    ~CHeadlessScanScreen();

    CHeadlessSessionHost &Host() { return m_host; }
    CInfoPanelText &Info() { return m_screen.InfoText(); }
    CScanSession &Session() { return m_screen.Session(); }

    // The open project, shared with the session's threads; starts them.
    void Open(std::shared_ptr<CProject> pProject);
    // The same for a project the caller keeps alive until Shutdown.
    void Open(CProject *pProject);
    // Stops the threads and forgets the project.
    void Shutdown();

    // Called on the pumping thread, as the main screen would see them.
    std::function<void(int nEvent, int32_t nNode)> fnOnNodeEvent;
    std::function<void(WPARAM wParam, LPARAM lParam)> fnOnProgress;
    std::function<void(const std::string &strBoxText)> fnOnBox;

    // What happened so far (any thread).
    std::vector<std::pair<int, int32_t>> NodeEvents() const;
    // These two first wait for the preview jobs queued so far.
    std::vector<std::string> BoxTexts();
    int SimilarPairIndex();

private:
    LRESULT OnMainMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);

    CHeadlessSessionHost m_host;
    CScanSessionScreen m_screen;
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, int32_t>> m_vEvents;
    std::vector<std::string> m_vBoxes;
    int m_nSimilarPair = -2; // -2: not run yet
};
