/*
 * Runs a modal spinner whose pie ring animates while a background job works, and closes itself
 * once the job marks it done. Other threads touch only an atomic done flag and a mutex-guarded
 * text with an atomic changed flag. The dialog's own thread reads these in Tick, which the
 * animation timer drives every kAnimatePeriodMs. DoModal disables the listed panels, centres the
 * window and runs the base modal loop, then re-enables only the panels it disabled itself.
 * OnPreInitCtrls declares the two controls, and OnPostInitCtrls sets them up and starts the
 * timers.
 */
#include "screens/wait_dialog.h"

#include "app/operator_app_panels.h"
#include "controls/vesk_pie_bar.h"
#include "controls/vesk_static.h"
#include "dialog/ui_functions.h"

namespace
{

enum { IDC_PIE = 1, IDC_TEXT = 2 };
constexpr COLORREF kBack = 0x141414;
constexpr COLORREF kPieText = 0x3C3C3C;
constexpr COLORREF kText = 0xC8C8C8;
constexpr COLORREF kColourA = 0x864300;
constexpr COLORREF kColourB = 0xFFC488;
constexpr float kRing = 90.0f;

} // namespace

CWaitDialog::CWaitDialog(CWnd *pParent) : CVeskRoundDialog(pParent)
{
    SetBackColor(kBack);
}

CWaitDialog::~CWaitDialog() = default;

void CWaitDialog::SetDisabledPanels(std::vector<int> vSlots)
{
    m_vDisabledSlots = std::move(vSlots);
}

void CWaitDialog::SetCloseAfter(UINT nMs)
{
    m_nCloseAfterMs = nMs;
}

void CWaitDialog::SetText(const std::string &text)
{
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_strText = text;
    }
    // The flag is raised only after the text is stored, so the tick that sees it always finds the
    // new text. A later flag at worst repaints the same text.
    m_bTextChanged.store(true);
}

void CWaitDialog::SetDone()
{
    m_bDone.store(true);
}

CRect CWaitDialog::InitialRect() const
{
    const int cxScreen = GetSystemMetrics(SM_CXSCREEN);
    const int cyScreen = GetSystemMetrics(SM_CYSCREEN);
    // Centres the fixed-size window on the primary screen: on 1920x1080 this gives x =
    // (1920-450)/2 = 735 and y = (1080-210)/2 = 435.
    const int x = (cxScreen - kWidth) / 2;
    const int y = (cyScreen - kHeight) / 2;
    return CRect(x, y, x + kWidth, y + kHeight);
}

INT_PTR CWaitDialog::DoModal()
{
    // Panels that were already disabled stay so afterwards.
    std::vector<HWND> vDisabled;
    for (int nSlot : m_vDisabledSlots) {
        HWND hPanel = GetPanelHwnd(nSlot);
        // EnableWindow returns zero when the window was enabled before, so only panels this call
        // actually disabled are recorded for re-enabling.
        if (hPanel != nullptr && !::EnableWindow(hPanel, FALSE))
            vDisabled.push_back(hPanel);
    }
    const CRect rc = InitialRect();
    PreSetSize(rc.left, rc.top, rc.Width(), rc.Height());
    INT_PTR nResult = CVeskRoundDialog::DoModal();
    for (HWND hPanel : vDisabled)
        if (::IsWindow(hPanel))
            ::EnableWindow(hPanel, TRUE);
    return nResult;
}

BOOL CWaitDialog::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width();
    table.push_back({.nKind = CTRLKIND_PIEBAR,
                     .nID = IDC_PIE,
                     .x = W / 2 - 40,
                     .y = 30,
                     .cx = 80,
                     .cy = 80,
                     .nFontSize = 20,
                     .crBack = kBack,
                     .crText = kPieText});
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_TEXT,
                     .x = 10,
                     .y = 130,
                     .cx = W - 20,
                     .cy = 48,
                     .nFontSize = 18,
                     .crBack = kBack,
                     .crText = kText});
    return TRUE;
}

BOOL CWaitDialog::OnPostInitCtrls()
{
    if (auto *pText = dynamic_cast<CVeskStatic *>(Ctrl(IDC_TEXT))) {
        pText->SetWindowText("");
        pText->EnableStnClick(TRUE);
    }
    if (auto *pPie = dynamic_cast<CVeskPieBar *>(Ctrl(IDC_PIE))) {
        // Starts the ring at position 0 in the first phase's colours.
        pPie->SetSelectedColor(kBack, kColourA, kColourB, 0.0f, kRing);
        pPie->EnableStnClick(TRUE);
    }
    SetTimer(TIMER_ANIMATE, kAnimatePeriodMs);
    // Zero means no close timer, so only the job's done flag or a tap ends the wait.
    if (m_nCloseAfterMs != 0)
        SetTimer(TIMER_CLOSE, m_nCloseAfterMs);
    return TRUE;
}

CWnd *CWaitDialog::Ctrl(int id) const
{
    int nIndex = CtrlId2Idx(id);
    // An unknown id gives a negative index and a null result; every caller checks for null.
    return nIndex < 0 ? nullptr : GetChild(nIndex);
}

std::string CWaitDialog::GetShownText() const
{
    CWnd *pText = Ctrl(IDC_TEXT);
    if (pText == nullptr)
        return std::string();
    std::string strText = pText->GetWindowText();
    size_t nStart = strText.find_first_not_of(' ');
    // Leading spaces are dropped, and an empty or all-space text yields an empty string.
    return nStart == std::string::npos ? std::string() : strText.substr(nStart);
}

void CWaitDialog::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_ANIMATE) {
        Tick();
        return;
    }
    if (nIDEvent == TIMER_CLOSE) {
        // Both timers die before OnCancel, so no tick runs while the dialog closes.
        KillTimer(TIMER_CLOSE);
        KillTimer(TIMER_ANIMATE);
        OnCancel();
        return;
    }
    CVeskRoundDialog::OnTimer(nIDEvent);
}

void CWaitDialog::PaintPie()
{
    auto *pPie = dynamic_cast<CVeskPieBar *>(Ctrl(IDC_PIE));
    if (pPie == nullptr)
        return;
    // The ring fills up in one colour, then in the other.
    if (m_bPhase)
        pPie->SetSelectedColor(kBack, kColourB, kColourA, static_cast<float>(m_nPos), kRing);
    else
        pPie->SetSelectedColor(kBack, kColourA, kColourB, static_cast<float>(m_nPos), kRing);
    pPie->Invalidate();
}

void CWaitDialog::Tick()
{
    // The position advances 20 per tick and wraps past 100 with a phase flip: 80 gives 100, then
    // 120 becomes 20 in the other phase.
    m_nPos += 20;
    if (m_nPos > 100) {
        m_bPhase = !m_bPhase;
        m_nPos %= 100;
    }
    PaintPie();
    // The ring is painted before the done check. A text change pending on the same tick as done is
    // not shown.
    if (m_bDone.load()) {
        KillTimer(TIMER_ANIMATE);
        KillTimer(TIMER_CLOSE);
        OnCancel();
        return;
    }
    // exchange clears the flag as it reads it, so each change is applied once, and only the latest
    // text is copied.
    if (m_bTextChanged.exchange(false)) {
        std::string strText;
        {
            std::lock_guard<std::mutex> lock(m_textLock);
            strText = m_strText;
        }
        if (CWnd *pText = Ctrl(IDC_TEXT)) {
            VeskUI_FillStringCenterAligned(pText, strText);
            pText->Invalidate();
        }
    }
}

void CWaitDialog::OnStnClicked(int id)
{
    // Closing while the job still runs would hand the screen back to the
    // operator while the job changes what it shows: only a finished job's
    // dialog closes on a tap (the next tick would close it anyway).
    if (id != IDC_TEXT || !m_bDone.load())
        return;
    // Same shutdown order as the close timer: timers first, then OnCancel.
    KillTimer(TIMER_CLOSE);
    KillTimer(TIMER_ANIMATE);
    OnCancel();
}
