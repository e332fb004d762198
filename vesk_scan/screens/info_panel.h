// CInfoPanel: the information panel, a rounded child window of the main
// screen with a title bar, the scrolling log and an exit bar. It shows the
// text of a CInfoPanelText; background threads append there, and the panel
// follows through a window message, so no other thread touches its controls.
#pragma once

#include "dialog/vesk_round_dialog.h"

#include <atomic>
#include <memory>
#include <string>

class CInfoPanelText;

// Private message of the panel: the text it shows has grown.
constexpr UINT VESKMSG_INFO_PANEL_CHANGED = 0x47B;

class CInfoPanel : public CVeskRoundDialog
{
public:
    explicit CInfoPanel(CWnd *pParent = nullptr);
    ~CInfoPanel() override;

    // The text to show (nullptr: none). The panel listens to it until
    // attached elsewhere; the text must outlive the attachment.
    void Attach(CInfoPanelText *pText);
    // What the log control shows now.
    std::string GetLogText() const;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;

private:
    void ShowText();
    CWnd *Ctrl(int id) const;

    CInfoPanelText *m_pText = nullptr;
    // Set while a change message is on its way, so a burst posts one.
    std::shared_ptr<std::atomic<bool>> m_pPending = std::make_shared<std::atomic<bool>>(false);
    std::string m_strShown;
};
