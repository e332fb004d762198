// The scan session hosted without windows: what the main screen does with the
// session's messages (node events, progress, device error box, preview
// refresh with the similarity check, scan button, timers), for veskctl and the
// tests. Message boxes go to the asker of its host.
#pragma once

#include "device/headless_host.h"
#include "device/info_panel_text.h"
#include "device/scan_session.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CProject;

class CHeadlessScanScreen {
public:
    CHeadlessScanScreen();
    // Stops the session's threads and closes the host.
    ~CHeadlessScanScreen();

    CHeadlessSessionHost &Host() { return m_host; }
    CInfoPanelText &Info() { return m_info; }
    CScanSession &Session() { return m_session; }

    // The open project (owned by the caller); starts the session's threads.
    void Open(CProject *pProject);
    // Stops the threads and forgets the project.
    void Shutdown();

    // Called on the pumping thread, as the main screen would see them.
    std::function<void(int nEvent, int32_t nNode)> fnOnNodeEvent;
    std::function<void(WPARAM wParam, LPARAM lParam)> fnOnProgress;
    std::function<void(const std::string &strBoxText)> fnOnBox;

    // What happened so far (any thread).
    std::vector<std::pair<int, int32_t>> NodeEvents() const;
    std::vector<std::string> BoxTexts() const;
    int SimilarPairIndex() const;

private:
    LRESULT OnMainMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMenuMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    void ShowBox(const std::string &strText, const char *pszCaption);
    void RunSimilarityCheck();

    CHeadlessSessionHost m_host;
    CInfoPanelText m_info;
    CScanSession m_session;
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, int32_t>> m_vEvents;
    std::vector<std::string> m_vBoxes;
    int m_nSimilarPair = -2; // -2: not run yet
};
