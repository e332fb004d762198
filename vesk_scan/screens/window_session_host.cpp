/*
 * Implements the scan session host by forwarding calls to the main window's handle. A box asked
 * from another thread goes through SendMessage, which blocks the caller until the window's thread
 * has run ShowSessionBox and filled in the answer. Preview pictures are stored under a mutex and
 * announced with a posted message; the window's thread then collects them with TakeNodePreview.
 * After Close, boxes answer Cancel at once and pictures are dropped.
 */
#include "screens/window_session_host.h"

#include "controls/vesk_message_box.h"
#include "window/win_api.h"

CWindowSessionHost::CWindowSessionHost(HWND hMain, std::function<HWND()> fnScanMenu)
    : m_hMain(hMain), m_fnScanMenu(std::move(fnScanMenu))
{
}

LRESULT CWindowSessionHost::SendToMain(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(m_hMain, nMsg, wParam, lParam);
}

BOOL CWindowSessionHost::PostToMain(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(m_hMain, nMsg, wParam, lParam);
}

LRESULT CWindowSessionHost::SendToScanMenu(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // The scan menu window may not exist yet; then nothing is sent and 0 is returned.
    HWND hMenu = m_fnScanMenu ? m_fnScanMenu() : nullptr;
    return hMenu != nullptr ? SendMessage(hMenu, nMsg, wParam, lParam) : 0;
}

void CWindowSessionHost::SetMainTimer(UINT_PTR nId, UINT nElapseMs)
{
    SetTimer(m_hMain, nId, nElapseMs);
}

void CWindowSessionHost::KillMainTimer(UINT_PTR nId)
{
    KillTimer(m_hMain, nId);
}

int CWindowSessionHost::MessageBoxFromAnyThread(const std::string &strText, const char *pszCaption, UINT nType)
{
    if (m_bClosed)
        return IDCANCEL;
    SessionBoxRequest tRequest{strText, pszCaption, nType, IDCANCEL};
    // A window that is gone answers 0: the request keeps its Cancel.
    SendMessage(m_hMain, VESKMSG_SESSION_BOX, reinterpret_cast<WPARAM>(&tRequest), 0);
    return tRequest.nAnswer;
}

void CWindowSessionHost::ShowNodePreview(const std::vector<std::string> &vPictures)
{
    if (m_bClosed)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the latest pictures are kept: a second call before the window takes them replaces
        // the first. Its extra post then finds nothing and gets false.
        m_vPreview = vPictures;
        m_bPreviewReady = true;
    }
    PostMessage(m_hMain, VESKMSG_PREVIEW_READY, 0, 0);
}

bool CWindowSessionHost::TakeNodePreview(std::vector<std::string> &vPictures)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bPreviewReady)
        return false;
    vPictures = std::move(m_vPreview);
    // Cleared explicitly because a moved-from vector's contents are unspecified.
    m_vPreview.clear();
    m_bPreviewReady = false;
    return true;
}

LRESULT ShowSessionBox(WPARAM wParam, std::vector<HWND> *pDisabled)
{
    auto *pRequest = reinterpret_cast<SessionBoxRequest *>(wParam);
    // A null request is answered with 0 and no box.
    if (pRequest == nullptr)
        return 0;
    pRequest->nAnswer = VeskMessageBox(pRequest->strText.c_str(), pRequest->pszCaption, pRequest->nType, 0, pDisabled);
    return 1;
}
