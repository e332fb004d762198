// CWaitDialog: the modal spinner with a one-line text shown while a
// background job runs (project deletion, firmware upgrade, packing).
//
// Use: construct, name the panels to disable, set the text, hand the dialog
// to the job, DoModal. The job may change the text and must mark the dialog
// done from its own thread; the dialog polls both on its 200 ms animation
// tick and closes itself (IDCANCEL) on the first tick that sees done. The
// job's result is not read from the dialog: the caller looks at what the job
// left behind. A tap on the text does not end the wait while the job runs,
// so DoModal never returns before the job is done (or the close timer set
// with SetCloseAfter fires).
//
//   CWaitDialog dlg;
//   dlg.SetDisabledPanels({PANEL_PROJECT_CTRL_MENU, PANEL_OPERATOR_DLG});
//   dlg.SetText("升级扫描设备固件......,请等待数分钟！");
//   queue.Post([&dlg] { ...; dlg.SetText("..."); ...; dlg.SetDone(); });
//   dlg.DoModal();
#pragma once

#include "dialog/vesk_round_dialog.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class CWaitDialog : public CVeskRoundDialog
{
public:
    enum { TIMER_CLOSE = 1, TIMER_ANIMATE = 2 };
    static constexpr UINT kAnimatePeriodMs = 200;
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 210;

    explicit CWaitDialog(CWnd *pParent = nullptr);
    ~CWaitDialog() override;

    // Slots of the panel table (app/operator_app_panels.h) disabled while the
    // dialog runs and enabled again when it closes. Call before DoModal.
    void SetDisabledPanels(std::vector<int> vSlots);
    // Closes the dialog after this many milliseconds even when the job never
    // marks it done (timer 1); 0, the default, waits for the job.
    void SetCloseAfter(UINT nMs);

    // Any thread: the text shows from the next tick on (only the last of
    // several changes between two ticks is seen).
    void SetText(const std::string &text);
    // Any thread: the job has finished; the dialog closes on the next tick.
    void SetDone();
    BOOL IsDone() const { return m_bDone.load(); }

    // Disables the panels, runs the spinner until done, enables them again.
    INT_PTR DoModal() override;

    // What the text control shows now (for tests and pictures).
    std::string GetShownText() const;
    int GetAnimationPos() const { return m_nPos; }
    BOOL GetAnimationPhase() const { return m_bPhase; }

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    CRect InitialRect() const override;

private:
    void Tick();
    void PaintPie();
    CWnd *Ctrl(int id) const;

    int m_nPos = 0;
    BOOL m_bPhase = FALSE;
    mutable std::mutex m_textLock;
    std::string m_strText;
    std::atomic<bool> m_bDone{false};
    std::atomic<bool> m_bTextChanged{false};

    std::vector<int> m_vDisabledSlots;
    UINT m_nCloseAfterMs = 0;
};
