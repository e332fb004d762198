/*
 * Hosts the scan session's screen logic without windows. The constructor routes the host's main
 * messages into OnMainMessage, which hands them to CScanSessionScreen. It also hooks the screen's
 * callbacks and the host's box observer, so node events, box texts and the similarity result are
 * recorded under one mutex and then passed on to the public callbacks. Open gives the session a
 * project and starts its threads, and Shutdown stops them. BoxTexts and SimilarPairIndex drain the
 * queued preview jobs before reading; NodeEvents does not.
 */
#include "device/headless_scan_screen.h"

#include "device/session_messages.h"
#include "project/project.h"
#include "window/win_api.h"

CHeadlessScanScreen::CHeadlessScanScreen() : m_screen(m_host)
{
    // The second handler answers TRUE to every message it gets.
    m_host.SetHandlers([this](UINT m, WPARAM w, LPARAM l) { return OnMainMessage(m, w, l); },
                       [](UINT, WPARAM, LPARAM) -> LRESULT { return TRUE; });
    // Every box the screen shows passes here before the host's asker answers it.
    m_host.SetBoxObserver([this](const std::string &strText) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vBoxes.push_back(strText);
        }
        // The callback runs after the lock is released, so it may call BoxTexts or NodeEvents
        // without blocking on the same mutex.
        if (fnOnBox)
            fnOnBox(strText);
    });
    m_screen.fnOnNodeEvent = [this](int nEvent, int32_t nNode) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vEvents.emplace_back(nEvent, nNode);
        }
        if (fnOnNodeEvent)
            fnOnNodeEvent(nEvent, nNode);
    };
    m_screen.fnOnProgress = [this](WPARAM wParam, LPARAM lParam) {
        if (fnOnProgress)
            fnOnProgress(wParam, lParam);
    };
    m_screen.fnOnSimilarityChecked = [this](int32_t, int nPair) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nSimilarPair = nPair;
    };
}

CHeadlessScanScreen::~CHeadlessScanScreen()
{
    Shutdown();
}

void CHeadlessScanScreen::Open(std::shared_ptr<CProject> pProject)
{
    m_screen.Session().SetProject(std::move(pProject));
    m_screen.Session().StartThreads();
}

void CHeadlessScanScreen::Open(CProject *pProject)
{
    // The no-op deleter leaves ownership with the caller; Shutdown's SetProject(nullptr) then
    // drops the session's copy of the pointer.
    Open(std::shared_ptr<CProject>(pProject, [](CProject *) {}));
}

void CHeadlessScanScreen::Shutdown()
{
    // Threads may still send while they end: answer them without a pump.
    m_host.Close();
    // The project is released only after the threads have stopped and the queued preview jobs have
    // run.
    m_screen.Session().StopThreads();
    m_screen.DrainPreviewJobs();
    m_screen.Session().SetProject(nullptr);
}

std::vector<std::pair<int, int32_t>> CHeadlessScanScreen::NodeEvents() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vEvents;
}

std::vector<std::string> CHeadlessScanScreen::BoxTexts()
{
    m_screen.DrainPreviewJobs();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vBoxes;
}

int CHeadlessScanScreen::SimilarPairIndex()
{
    m_screen.DrainPreviewJobs();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nSimilarPair;
}

LRESULT CHeadlessScanScreen::OnMainMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT nResult = 0;
    // Timer messages go only to OnTimer and are answered TRUE when it reports that it handled
    // them.
    if (nMsg == WM_TIMER)
        return m_screen.OnTimer(wParam) ? TRUE : 0;
    if (m_screen.HandleMessage(nMsg, wParam, lParam, nResult))
        return nMsg == VESKMSG_PROJECT_CTRL || nMsg == VESKMSG_REFRESH_PREVIEW ? TRUE : nResult;
    return 0;
}
