/*
 * Runs up to ten uploads one after another, one row each with a name, bar, percent, status and
 * stop button. OnStart checks for OSS credentials when any row goes to OSS. StartFrom then opens
 * each row's project in turn and asks CUploadControl to start it, reporting through a session host
 * built from this window's handle. Progress messages move the current row's bar. A finished
 * message records the end and starts the next row unless the sequence was stopped, and after the
 * last row EndSequence shows a summary. m_nCurrent holds the running row's index, or -1 between
 * sequences, and a timer refreshes the speed line.
 */
#include "screens/upload_mngr.h"

#include "app/config.h"
#include "app/debug_trace.h"
#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_progress_bar.h"
#include "controls/vesk_static.h"
#include "device/session_messages.h"
#include "dialog/ui_functions.h"
#include "project/project.h"
#include "project/project_file.h"
#include "project/project_paths.h"
#include "screens/dialog_kit.h"
#include "screens/window_session_host.h"
#include "upload/oss_credentials.h"
#include "upload/upload_control.h"
#include "upload/upload_task.h"

#include <algorithm>
#include <filesystem>

namespace
{

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kButtonBack = 0x505050;
constexpr COLORREF kBarBack = 0x303030;
constexpr COLORREF kBarFill = 0x3CB371; // medium sea green, 0x00BBGGRR
// Geometry of the rows and buttons (fonts as em sizes in pixels).
constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kTitleTop = 8;
constexpr int kTitleHeight = 44;
constexpr int kTitleFont = -24;
constexpr int kRowFont = -16;
constexpr int kTextHeight = 28;
constexpr int kBarHeight = 14;
constexpr int kPercentWidth = 48;
constexpr int kStatusWidth = 96;
constexpr int kStopWidth = 64;
constexpr int kTouchHeight = 48;
constexpr int kButtonHeight = 56;
constexpr int kButtonFont = -22;
constexpr int kSpeedMs = 500; // the speed line changes at least once a second

// These are only marked for translation here; each use passes them through TrText in the same
// "CUploadMngr" context.
const char *const kRunning = QT_TRANSLATE_NOOP("CUploadMngr", "进行中");
const char *const kDone = QT_TRANSLATE_NOOP("CUploadMngr", "已完成");
const char *const kFailed = QT_TRANSLATE_NOOP("CUploadMngr", "错误或终止");
const char *const kStopped = QT_TRANSLATE_NOOP("CUploadMngr", "已终止");

} // namespace

CUploadMngr::CUploadMngr(CWnd *pParent, std::string strProjectRoot, ProjectOpener fnOpen, CUploadControl *pControl)
    : CVeskDialog(pParent), m_strProjectRoot(std::move(strProjectRoot)), m_fnOpen(std::move(fnOpen)),
      m_pControl(pControl)
{
    SetBackColor(RGB(32, 32, 32));
}

CUploadMngr::~CUploadMngr()
{
    // An upload still running reports to nobody once this window is gone.
    if (m_pTask)
        m_pTask->DetachWindow();
    // The host is created at the first start and closed only here, so several sequences share it.
    if (m_pHost)
        m_pHost->Close();
}

// Each id becomes a whole-project row: node -1 and no target of its own, so the configured target
// is used. With 12 ids, only the first 10 are kept.
void CUploadMngr::SetIds(const std::vector<std::string> &vIds)
{
    m_vRows.clear();
    for (size_t i = 0; i < vIds.size() && i < UPLOAD_MNGR_MAX_PROJECTS; ++i)
        m_vRows.push_back({vIds[i], -1, std::nullopt});
}

void CUploadMngr::SetResumeEntries(const std::vector<UploadQueueEntry> &vEntries)
{
    m_vRows.clear();
    for (size_t i = 0; i < vEntries.size() && i < UPLOAD_MNGR_MAX_PROJECTS; ++i)
        m_vRows.push_back({std::filesystem::path(vEntries[i].strFolder).filename().string(), vEntries[i].nNodeId,
                           UploadTarget::FromName(vEntries[i].strTarget)});
    m_bAutoStart = !m_vRows.empty();
}

// Title at the top, the start and exit buttons at the bottom, and the ten
// rows share what lies between: on a 1280 x 800 screen (a 426 x 400 dialog)
// a row is 25 pixels high. Only the running row shows its stop button, so
// that button keeps a full touch height across its neighbours' stop column.
// Percent, status and stop take the width their texts need; name and bar
// share the rest. The speed line shares the title's row, right of it, so
// that the rows keep their height.
BOOL CUploadMngr::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    const int yButtons = H - kMargin - kButtonHeight;
    const int nRowsTop = kTitleTop + kTitleHeight + kMargin;
    // On the 426 x 400 example, the buttons start at y 332 and the rows at 64, so a row is (332 -
    // 12 - 64) / 10 = 25 pixels. max(1) keeps a positive height on very small dialogs.
    const int nRow = std::max(1, (yButtons - kMargin - nRowsTop) / UPLOAD_MNGR_MAX_PROJECTS);
    const int nText = std::min(nRow, kTextHeight);
    const int xStop = W - kMargin - kStopWidth;
    const int xStatus = xStop - kGap - kStatusWidth;
    const int xPercent = xStatus - kGap - kPercentWidth;
    // With W = 426: stop sits at x 350, status at 246 and percent at 190, leaving 162 pixels to
    // share. The name gets 97 of them, and the bar runs from x 117 with a width of 65.
    const int nShared = std::max(0, xPercent - kGap - kMargin - kGap);
    const int cxName = nShared * 6 / 10;
    const int xBar = kMargin + cxName + kGap;
    auto Text = [&](int id, int x, int y, int cx, int cy, int nFont, COLORREF crBack, COLORREF crText) {
        table.push_back({.nKind = CTRLKIND_STATIC,
                         .nID = id,
                         .x = x,
                         .y = y,
                         .cx = cx,
                         .cy = cy,
                         .nFontSize = nFont,
                         .crBack = crBack,
                         .crText = crText});
    };
    // The title takes 45% of the width, and the speed line takes the rest up to the right margin.
    const int cxTitle = W * 9 / 20;
    Text(IDC_TITLE, 0, kTitleTop, cxTitle, kTitleHeight, kTitleFont, VESK_TRANSPARENT, kWhite);
    Text(IDC_SPEED, cxTitle, kTitleTop, W - kMargin - cxTitle, kTitleHeight, kRowFont, VESK_TRANSPARENT, kWhite);
    for (int i = 0; i < UPLOAD_MNGR_MAX_PROJECTS; ++i) {
        const int y = nRowsTop + i * nRow;
        const int yText = y + (nRow - nText) / 2;
        Text(RowName(i), kMargin, yText, cxName, nText, kRowFont, VESK_TRANSPARENT, kWhite);
        table.push_back({.nKind = CTRLKIND_PROGRESS,
                         .nID = RowProgress(i),
                         .x = xBar,
                         .y = y + (nRow - kBarHeight) / 2,
                         .cx = xPercent - kGap - xBar,
                         .cy = kBarHeight,
                         .crBack = kBarBack,
                         .crText = kBarFill});
        Text(RowPercent(i), xPercent, yText, kPercentWidth, nText, kRowFont, VESK_TRANSPARENT, kWhite);
        Text(RowStatus(i), xStatus, yText, kStatusWidth, nText, kRowFont, VESK_TRANSPARENT, kWhite);
        Text(RowStop(i), xStop, y + (nRow - kTouchHeight) / 2, kStopWidth, kTouchHeight, kRowFont, kButtonBack, kWhite);
    }
    // The two buttons sit either side of the centre with kMargin between them. With W = 426 each
    // is 195 wide: start at x 12 and exit at x 219.
    const int cxButton = std::min(200, (W - 3 * kMargin) / 2);
    Text(IDC_START, W / 2 - kMargin / 2 - cxButton, yButtons, cxButton, kButtonHeight, kButtonFont, kButtonBack,
         kWhite);
    Text(IDC_EXIT, W / 2 + kMargin / 2, yButtons, cxButton, kButtonHeight, kButtonFont, kButtonBack, kWhite);
    return TRUE;
}

void CUploadMngr::SetText(int nId, const std::string &strText)
{
    if (CWnd *pCtrl = GetChild(CtrlId2Idx(nId)))
        VeskUI_FillStringCenterAligned(pCtrl, strText);
}

void CUploadMngr::ShowRowStop(int nRow, bool bShow)
{
    if (CWnd *pCtrl = GetChild(CtrlId2Idx(RowStop(nRow)))) {
        // The stop text is set only when the button is shown; hiding leaves it as it was.
        if (bShow)
            SetText(RowStop(nRow), TrText("CUploadMngr", "停止"));
        pCtrl->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    }
}

BOOL CUploadMngr::OnPostInitCtrls()
{
    SetText(IDC_TITLE, TrText("CUploadMngr", "批量项目上传"));
    SetText(IDC_START, TrText("CUploadMngr", "启 动"));
    SetText(IDC_EXIT, TrText("CUploadMngr", "退 出"));
    for (int id : {IDC_START, IDC_EXIT})
        if (auto *pButton = dynamic_cast<CVeskStatic *>(GetChild(CtrlId2Idx(id))))
            pButton->m_bEnableStnClick = TRUE;
    if (HWND hMenu = GetPanelHwnd(PANEL_MAIN_MENU))
        ::EnableWindow(hMenu, FALSE);
    for (size_t i = 0; i < m_vRows.size(); ++i) {
        ProjectInfo tInfo;
        // A project whose summary cannot be read leaves its row's name empty.
        if (!ReadProjectSummary(ProjectFilePath(m_strProjectRoot, m_vRows[i].strGuid), tInfo))
            continue;
        // A node's upload names its node: the number comes first, so that cutting keeps it.
        const std::string strName =
            m_vRows[i].nNodeId >= 0 ? "#" + std::to_string(m_vRows[i].nNodeId) + " " + tInfo.name : tInfo.name;
        SetText(RowName(static_cast<int>(i)),
                TextFittingCtrl(GetChild(CtrlId2Idx(RowName(static_cast<int>(i)))), strName));
        if (auto *pBar = dynamic_cast<CVeskProgressBar *>(GetChild(CtrlId2Idx(RowProgress(static_cast<int>(i)))))) {
            // The range is 1 to 100, matching the percent that OnProgress receives in lParam.
            pBar->SetRange32(1, 100);
            pBar->SetPos(0);
        }
    }
    // Rows without a project stay empty.
    for (int i = static_cast<int>(m_vRows.size()); i < UPLOAD_MNGR_MAX_PROJECTS; ++i)
        if (CWnd *pBar = GetChild(CtrlId2Idx(RowProgress(i))))
            pBar->ShowWindow(SW_HIDE);
    for (int i = 0; i < UPLOAD_MNGR_MAX_PROJECTS; ++i) {
        if (auto *pStop = dynamic_cast<CVeskStatic *>(GetChild(CtrlId2Idx(RowStop(i)))))
            pStop->m_bEnableStnClick = TRUE;
        ShowRowStop(i, false);
    }
    SetTimer(TIMER_SPEED, kSpeedMs);
    // The resumed uploads start from a posted message, after initialisation has finished;
    // WindowProc starts them only if nothing runs yet.
    if (m_bAutoStart)
        PostMessage(MSG_AUTO_START);
    return TRUE;
}

std::string CUploadMngr::GetSpeedText() const
{
    CWnd *pCtrl = GetChild(CtrlId2Idx(IDC_SPEED));
    std::string strText = pCtrl != nullptr ? pCtrl->GetWindowText() : std::string();
    // Leading blanks are removed because centred text is padded with them; an all-blank text gives
    // an empty string.
    const size_t nFirst = strText.find_first_not_of(' ');
    return nFirst == std::string::npos ? std::string() : strText.substr(nFirst);
}

// From the bytes the running upload really sent; empty between uploads.
void CUploadMngr::ShowSpeed()
{
    // The speed shows only while the current row's task is neither ended nor stopped. The control
    // is rewritten only when its text changes, which the twice-a-second timer would otherwise do
    // every tick.
    const bool bRunning = m_nCurrent >= 0 && m_pTask && !m_pTask->IsEnded() && !m_pTask->IsStopped();
    const std::string strText = bRunning ? m_pTask->Rate().Text() : std::string();
    if (strText != GetSpeedText())
        SetText(IDC_SPEED, strText);
}

void CUploadMngr::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_SPEED) {
        ShowSpeed();
        return;
    }
    CVeskDialog::OnTimer(nIDEvent);
}

std::string CUploadMngr::GetRowStatus(int nRow) const
{
    CWnd *pCtrl = GetChild(CtrlId2Idx(RowStatus(nRow)));
    std::string strText = pCtrl != nullptr ? pCtrl->GetWindowText() : std::string();
    // Centred texts are padded with blanks in front.
    strText.erase(0, strText.find_first_not_of(' ') == std::string::npos ? strText.size()
                                                                         : strText.find_first_not_of(' '));
    return strText;
}

bool CUploadMngr::StartRow(int nRow)
{
    const Row &tRow = m_vRows[static_cast<size_t>(nRow)];
    std::shared_ptr<CProject> pProject = m_fnOpen ? m_fnOpen(tRow.strGuid) : nullptr;
    // The task is cleared first, so a failed open or start leaves m_pTask null and the row reports
    // failure. A row with its own target uses that target; otherwise the control's configured one
    // is used.
    m_pTask = nullptr;
    if (pProject && m_pControl != nullptr)
        m_pTask = tRow.tTarget ? m_pControl->StartUpload(pProject, tRow.nNodeId, *tRow.tTarget, m_pHost)
                               : m_pControl->StartUpload(pProject, tRow.nNodeId, m_pHost);
    if (!m_pTask)
        return false;
    ShowRowStop(nRow, true);
    SetText(RowStatus(nRow), TrText("CUploadMngr", kRunning));
    return true;
}

void CUploadMngr::OnStart()
{
    // The host is made on the first start, even when there are no rows, and then kept for later
    // sequences.
    if (!m_pHost)
        m_pHost = std::make_shared<CWindowSessionHost>(GetSafeHwnd(), [] { return HWND(nullptr); });
    if (m_vRows.empty())
        return;
    // A row goes to OSS through its own target if it has one, otherwise through the configuration.
    // A single such row is enough to require credentials before anything starts.
    const bool bOss = std::any_of(m_vRows.begin(), m_vRows.end(),
                                  [](const Row &t) { return t.tTarget ? t.tTarget->bOss : GetConfig().IsOssUpload(); });
    if (bOss && !ReadOssCredentials().IsSet()) {
        std::vector<HWND> windows{GetSafeHwnd()};
        VeskMessageBox(TrText("OssCredentials", OSS_NO_CREDENTIALS_TEXT).c_str(), "错误", 0, 0, &windows);
        return;
    }
    m_bRunning = true;
    m_bStopped = false;
    // StartFrom fails only when no row could be started; the summary then follows at once and
    // m_nCurrent returns to -1.
    if (!StartFrom(0)) {
        EndSequence();
        return;
    }
    SetText(IDC_START, TrText("CUploadMngr", "停 止"));
}

// A row whose project cannot be opened (deleted meanwhile, say) says so and
// the next one starts.
bool CUploadMngr::StartFrom(int nRow)
{
    for (; nRow < static_cast<int>(m_vRows.size()); ++nRow) {
        // m_nCurrent is set before each try, so a failure marks the right row. After the last row
        // fails, it is left on that row until EndSequence resets it.
        m_nCurrent = nRow;
        if (StartRow(nRow))
            return true;
        SetText(RowStatus(nRow), TrText("CUploadMngr", kFailed));
    }
    return false;
}

void CUploadMngr::EndSequence()
{
    DebugTrace("OnMsgReceiveUploadStop finish\n");
    std::vector<HWND> windows{GetSafeHwnd()};
    VeskMessageBox(TrText("CUploadMngr", " 全部处理完毕，请检查状态是否正常，如存错误请重新上传！").c_str(), "", 0, 0,
                   &windows);
    SetText(IDC_START, TrText("CUploadMngr", "启 动"));
    // With m_nCurrent at -1, the start button starts a new sequence instead of stopping.
    m_nCurrent = -1;
}

void CUploadMngr::Stop()
{
    if (m_nCurrent >= 0) {
        ShowRowStop(m_nCurrent, false);
        SetText(RowStatus(m_nCurrent), TrText("CUploadMngr", kStopped));
    }
    // m_bStopped keeps OnUploadFinished from starting the next row when the stopped upload reports
    // its end. m_nCurrent stays set until then.
    m_bStopped = true;
    if (m_pTask && m_pControl != nullptr)
        m_pControl->StopUpload(*m_pTask, false);
    SetText(IDC_START, TrText("CUploadMngr", "启 动"));
}

void CUploadMngr::OnRowStop()
{
    // This stops only the current row's upload. m_bStopped stays false, so when its end arrives
    // the sequence goes on with the next row, unlike Stop.
    if (m_pTask && m_pControl != nullptr)
        m_pControl->StopUpload(*m_pTask, false);
    DebugTrace("OnStnClicked STOP\n");
}

void CUploadMngr::OnExit()
{
    // The operator is asked only while a row is current; cancel keeps the dialog open, and OK
    // stops the upload and then closes.
    if (m_nCurrent >= 0) {
        std::vector<HWND> windows{GetSafeHwnd()};
        if (VeskMessageBox(TrText("CUploadMngr", "退出将终止当前上传任务，请确认是否退出？").c_str(), "", 1, 0,
                           &windows) != IDOK)
            return;
        Stop();
    }
    Close();
}

void CUploadMngr::Close()
{
    if (HWND hMenu = GetPanelHwnd(PANEL_MAIN_MENU))
        ::EnableWindow(hMenu, TRUE);
    EndDialog(IDOK);
}

void CUploadMngr::OnCancel()
{
    OnExit();
}

void CUploadMngr::OnStnClicked(int id)
{
    if (id == IDC_START) {
        // The start button toggles: it starts when nothing is current and stops otherwise. A stop
        // tap counts only on the current row's button.
        if (m_nCurrent < 0)
            OnStart();
        else
            Stop();
    } else if (id == IDC_EXIT) {
        OnExit();
    } else if (m_nCurrent >= 0 && id == RowStop(m_nCurrent)) {
        OnRowStop();
    }
}

void CUploadMngr::OnProgress(LPARAM lParam)
{
    DebugTrace("OnMsgUpdateProgressInfo\n");
    // With no current row, progress is ignored; the percent from lParam moves both the bar and the
    // text, for example 42 gives "42%".
    if (m_nCurrent < 0)
        return;
    const int nPercent = static_cast<int>(lParam);
    if (auto *pBar = dynamic_cast<CVeskProgressBar *>(GetChild(CtrlId2Idx(RowProgress(m_nCurrent)))))
        pBar->SetPos(nPercent);
    SetText(RowPercent(m_nCurrent), std::to_string(nPercent) + "%");
}

void CUploadMngr::OnUploadFinished(LPARAM lParam)
{
    // The end of an upload this row did not start (an earlier row's, stopped) is not ours.
    if (m_nCurrent < 0 || !m_pTask || m_pTask->GetGeneration() != static_cast<int>(lParam))
        return;
    // The row shows done only when the task reports complete; an ended but incomplete upload shows
    // the failure text.
    const bool bComplete = m_pTask->IsComplete();
    SetText(RowStatus(m_nCurrent), TrText("CUploadMngr", bComplete ? kDone : kFailed));
    // As the main screen's own upload ends: the status, the registration and
    // the transfer record, and the queue entry goes once it is complete.
    if (m_pControl != nullptr)
        m_pControl->RecordEnd(*m_pTask);
    ShowRowStop(m_nCurrent, false);
    ShowSpeed();
    // After the last row the sequence ends, stopped or not. A stopped sequence that still has rows
    // left keeps the current row, and otherwise the next startable row runs.
    if (m_nCurrent + 1 >= static_cast<int>(m_vRows.size())) {
        EndSequence();
        return;
    }
    if (m_bStopped)
        return;
    if (!StartFrom(m_nCurrent + 1))
        EndSequence();
}

LRESULT CUploadMngr::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case VESKMSG_PROGRESS:
        // Only progress with a wParam of 0 moves the bar; other progress messages are consumed
        // without effect.
        if (wParam == 0)
            OnProgress(lParam);
        return 0;
    case VESKMSG_UPLOAD_TEXT:
        // A non-zero wParam is read as a C string and only traced.
        if (wParam != 0)
            DebugTrace("%s", reinterpret_cast<const char *>(wParam));
        return 0;
    case VESKMSG_UPLOAD_FINISHED:
        OnUploadFinished(lParam);
        return 0;
    case MSG_AUTO_START:
        if (m_nCurrent < 0)
            OnStart();
        return 0;
    default:
        return CVeskDialog::WindowProc(msg, wParam, lParam);
    }
}
