#include "device/headless_scan_screen.h"

#include "app/config.h"
#include "device/session_messages.h"
#include "device/similarity_check.h"
#include "device/status_line.h"
#include "project/project.h"
#include "window/win_api.h"

CHeadlessScanScreen::CHeadlessScanScreen() : m_session(m_host, m_info)
{
    m_host.SetHandlers([this](UINT m, WPARAM w, LPARAM l) { return OnMainMessage(m, w, l); },
                       [this](UINT m, WPARAM w, LPARAM l) { return OnMenuMessage(m, w, l); });
}

CHeadlessScanScreen::~CHeadlessScanScreen()
{
    Shutdown();
}

void CHeadlessScanScreen::Open(CProject *pProject)
{
    m_session.SetProject(pProject);
    m_session.StartThreads();
}

void CHeadlessScanScreen::Shutdown()
{
    // Threads may still send while they end: answer them without a pump.
    m_host.Close();
    m_session.StopThreads();
    m_session.SetProject(nullptr);
}

std::vector<std::pair<int, int32_t>> CHeadlessScanScreen::NodeEvents() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vEvents;
}

std::vector<std::string> CHeadlessScanScreen::BoxTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vBoxes;
}

int CHeadlessScanScreen::SimilarPairIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nSimilarPair;
}

void CHeadlessScanScreen::ShowBox(const std::string &strText, const char *pszCaption)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vBoxes.push_back(strText);
    }
    if (fnOnBox)
        fnOnBox(strText);
    m_host.MessageBoxFromAnyThread(strText, pszCaption, 0);
}

void CHeadlessScanScreen::RunSimilarityCheck()
{
    CProject *pProject = m_session.GetProject();
    if (pProject == nullptr || pProject->GetCurrentNodeId() < 0)
        return;
    NodePreview tPreview = CollectNodePreview(*pProject, pProject->GetCurrentNodeId(), GetConfig().GetPreviewDir());
    int nPair = FindSimilarPair(tPreview.vCompared);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nSimilarPair = nPair;
    }
    if (nPair > 0)
        ShowBox(SIMILAR_IMAGES_WARNING, "警告");
}

LRESULT CHeadlessScanScreen::OnMainMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    switch (nMsg) {
    case VESKMSG_NODE_EVENT:
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vEvents.emplace_back(static_cast<int>(wParam), static_cast<int32_t>(lParam));
        }
        if (fnOnNodeEvent)
            fnOnNodeEvent(static_cast<int>(wParam), static_cast<int32_t>(lParam));
        return TRUE;
    case VESKMSG_PROGRESS:
        if (fnOnProgress)
            fnOnProgress(wParam, lParam);
        return TRUE;
    case VESKMSG_DEVICE_ERROR:
        if (const char *pszText = DeviceErrorBoxText(static_cast<uint32_t>(wParam)))
            ShowBox(pszText, "错误");
        return TRUE;
    case VESKMSG_REFRESH_PREVIEW:
        if (wParam != 0)
            RunSimilarityCheck();
        return TRUE;
    case VESKMSG_PROJECT_CTRL:
        m_session.OnMsgProjectCtrl();
        return TRUE;
    case WM_TIMER:
        m_session.OnTimer(wParam);
        return TRUE;
    default:
        return 0;
    }
}

LRESULT CHeadlessScanScreen::OnMenuMessage(UINT, WPARAM, LPARAM)
{
    return TRUE;
}
