#include "screens/vesk_operator_dlg.h"

#include "app/config.h"
#include "app/crash_handler.h"
#include "app/debug_trace.h"
#include "app/operator_app_panels.h"
#include "controls/vesk_message_box.h"
#include "screens/window_session_host.h"
#include "dialog/ui_functions.h"
#include "layout/layout.h"
#include "screens/main_screen_layout.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "screens/info_panel.h"
#include "screens/main_menu.h"
#include "screens/main_screen_scan.h"
#include "screens/pre_edit_menu.h"
#include "screens/project_ctrl_menu.h"
#include "screens/project_mngr.h"

#include <QIcon>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace
{

constexpr int kThreadWaitMs = 3000;

} // namespace

CVeskOperatorDlg::CVeskOperatorDlg(CWnd *pParent) : CVeskDialog(pParent), m_pInfoPanel(std::make_unique<CInfoPanel>())
{
    VeskUI_Initialize("");
}

CVeskOperatorDlg::~CVeskOperatorDlg()
{
    if (m_pScan)
        m_pScan->InfoText().SetListener(nullptr);
    m_pInfoPanel->Attach(nullptr);
    // A worker or scan thread that missed its limit at quit (a long download,
    // say) still uses the session, the project and the runner owned here. The
    // project is saved: end the process with its threads now instead of
    // freeing what they use under them.
    if (m_bThreadsOutlived) {
        DebugTrace("threads still running at quit, ending the process\n");
        fflush(nullptr);
        _exit(0);
    }
    // The upload thread was not waited for: it ends with the process.
    for (Thread *t : {&m_worker, &m_scan, &m_upload}) {
        if (t->thread.joinable())
            t->thread.detach();
    }
}

void CVeskOperatorDlg::SetProject(std::unique_ptr<CProject> pProject)
{
    if (m_pScan)
        m_pScan->SetProject(nullptr); // the session never sees a project being destroyed
    m_pProject = std::move(pProject);
    if (m_pScan)
        m_pScan->SetProject(m_pProject.get());
}

void CVeskOperatorDlg::PreSetMainScreenSize()
{
    int W = GetSystemMetrics(SM_CXSCREEN);
    int H = GetSystemMetrics(SM_CYSCREEN);
    PreSetSize(W / 5, 0, W - W / 5, H);
}

BOOL CVeskOperatorDlg::OnInitDialog()
{
    SetBackColor(0);
    if (QWidget *w = GetWidget())
        w->setWindowIcon(QIcon("ico/res_128.png"));
    CRect rc;
    GetClientRect(&rc);
    m_nClientWidth = rc.Width();
    m_nClientHeight = rc.Height();
    int W = GetSystemMetrics(SM_CXSCREEN);
    int H = GetSystemMetrics(SM_CYSCREEN);
    SetPanel(PANEL_OPERATOR_DLG, this);
    CreatePanels(W, H);
    GetConfig(); // loads ./config.js and records the start directory
    m_pScan = std::make_unique<CMainScreenScan>(GetSafeHwnd(), m_pThreadState->scanQueue, m_pThreadState->workerQueue,
                                                &m_pThreadState->bQuitting);
    m_pScan->SetProject(m_pProject.get());
    m_pInfoPanel->Attach(&m_pScan->InfoText());
    m_pLayoutHost = std::make_unique<CWindowSessionHost>(GetSafeHwnd(),
                                                         [] { return GetPanelHwnd(PANEL_PROJECT_CTRL_MENU); });
    m_pLayoutSide = std::make_unique<CMainScreenLayout>([this] { return GetProject(); }, m_pThreadState->workerQueue,
                                                        m_pScan->InfoText(), *m_pLayoutHost, m_asyncExec);
    m_pScan->Session().SetLayoutBuilder([p = m_pLayoutSide.get()](int32_t nNode) { p->BuildLayout(nNode); });
    StartThreads();
    SetTimer(TMEVT_NET_STATE, 5000);
    return CVeskDialog::OnInitDialog();
}

BOOL CVeskOperatorDlg::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    _VeskCtrl layout;
    layout.nKind = CTRLKIND_LAYOUT;
    layout.nID = IDC_MAIN_LAYOUT;
    layout.x = 40;
    layout.y = 82;
    layout.cx = rc.Width() - 140;
    layout.cy = rc.Height() - 304;
    layout.crBack = 0;
    layout.crText = 0xFFFFFF;
    table.push_back(layout);
    return TRUE;
}

BOOL CVeskOperatorDlg::OnPostInitCtrls()
{
    if (CVeskLayout *pLayout = GetLayout()) {
        pLayout->m_bDrawConnectionLine = TRUE;
        m_pLayoutSide->SetLayout(pLayout);
    }
    return TRUE;
}

CVeskLayout *CVeskOperatorDlg::GetLayout() const
{
    int nIndex = CtrlId2Idx(IDC_MAIN_LAYOUT);
    return nIndex < 0 ? nullptr : dynamic_cast<CVeskLayout *>(GetChild(nIndex));
}

void CVeskOperatorDlg::CreatePanels(int W, int H)
{
    struct Place {
        int nSlot;
        std::unique_ptr<CVeskDialog> pPanel;
        int x, y, cx, cy;
        bool bShown;
    };
    Place places[] = {
        {PANEL_PROJECT_CTRL_MENU, std::make_unique<CProjectCtrlMenu>(), 0, 0, W / 5, H, false},
        {PANEL_PRE_EDIT_MENU, std::make_unique<CPreEditMenu>(), 0, 0, W / 5, H, false},
        {PANEL_MAIN_MENU, std::make_unique<CMainMenu>(), -(W / 5), 0, W / 5, H, true},
        {PANEL_PROJECT_MNGR, std::make_unique<CProjectMngr>(), 0, 0, W, H, true},
    };
    for (Place &p : places) {
        p.pPanel->SetBackColor(0);
        p.pPanel->PreSetSize(p.x, p.y, p.cx, p.cy);
        p.pPanel->Create(nullptr);
        p.pPanel->ShowWindow(p.bShown ? SW_SHOW : SW_HIDE);
        SetPanel(p.nSlot, p.pPanel.get());
        m_panels[p.nSlot] = std::move(p.pPanel);
    }
    m_pInfoPanel->SetBackColor(0);
    m_pInfoPanel->PreSetSize(W / 3, H / 3, W / 3, H / 2);
    m_pInfoPanel->Create(this);
}

CVeskOperatorDlg::Thread CVeskOperatorDlg::StartThread(ThreadProc proc)
{
    std::promise<void> ended;
    Thread t;
    t.done = ended.get_future();
    t.thread = std::thread([proc, pDlg = this, state = m_pThreadState, ended = std::move(ended)]() mutable {
        PrepareThreadForCrashReport();
        proc(pDlg, *state);
        ended.set_value();
    });
    return t;
}

void CVeskOperatorDlg::StartThreads()
{
    m_worker = StartThread(WorkerThreadProc);
    m_scan = StartThread(ScanThreadProc);
    m_upload = StartThread(UploadThreadProc);
}

void CVeskOperatorDlg::WaitThread(Thread &t, int nTimeoutMs)
{
    if (!t.thread.joinable())
        return;
    // A thread may be blocked sending to this window: handle its sends.
    auto fnEnded = [&t] { return t.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    if (WaitHandlingSentMessages(fnEnded, nTimeoutMs))
        t.thread.join();
}

LRESULT CVeskOperatorDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == VESKMSG_QUIT) {
        if (wParam == QUIT_WITHOUT_QUESTIONS)
            m_bQuitWithoutQuestions = TRUE;
        OnCancel();
        return 0;
    }
    LRESULT nResult = 0;
    if (m_pLayoutSide) {
        if (m_pLayoutSide->HandleMessage(msg, wParam, lParam, nResult))
            return nResult;
        if (msg == VESKMSG_NODE_EVENT)
            m_pLayoutSide->OnNodeEvent(wParam, lParam); // then on to the scan control menu
    }
    if (m_pScan && m_pScan->HandleMessage(msg, wParam, lParam, nResult))
        return nResult;
    return CVeskDialog::WindowProc(msg, wParam, lParam);
}

// Periodic network and device check of the scan session; the session fills it.
void CVeskOperatorDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (m_pScan && m_pScan->OnTimer(nIDEvent))
        return;
    CVeskDialog::OnTimer(nIDEvent);
}

BOOL CVeskOperatorDlg::ConfirmStopScanning()
{
    std::vector<HWND> windows;
    for (int slot : {PANEL_MAIN_MENU, PANEL_PROJECT_CTRL_MENU, PANEL_OPERATOR_DLG})
        if (HWND h = GetPanelHwnd(slot))
            windows.push_back(h);
    return VeskMessageBox("正在扫描中，请确认是否要终止扫描并退出?", "警告", 1, 0, &windows) == IDOK;
}

// The scan is stopped as the stop button does, but confirmed at once
// instead of by timer 102.
void CVeskOperatorDlg::StopScanningForQuit()
{
    ShowWindow(SW_HIDE);
    m_pThreadState->bQuitting = true;
    if (m_pScan)
        m_pScan->Session().StopProject(true);
    KillTimer(TMEVT_SCANNINGSTOP_VERIFY);
    KillTimer(TMEVT_NET_STATE);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (m_pScan)
        m_pScan->Session().ScanStopConfirm(500);
}

bool CVeskOperatorDlg::PostQuitWithoutQuestions()
{
    HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG);
    return hMain != nullptr && ::PostMessage(hMain, VESKMSG_QUIT, QUIT_WITHOUT_QUESTIONS, 0);
}

void CVeskOperatorDlg::OnCancel()
{
    // Without questions nothing may wait for the operator: the boxes and
    // dialogs now up are cancelled (they return once this quit is done).
    if (m_bQuitWithoutQuestions)
        CDialog::EndModalRunsAbove(this, IDCANCEL);
    // A quit arriving while one runs (a signal during the question) is the
    // same quit; the question it cancelled counts as OK.
    if (m_bQuitRunning)
        return;
    m_bQuitRunning = TRUE;
    if (m_pProject && m_pProject->GetActivity() == PROJECT_ACTIVITY_SCANNING) {
        if (!m_bQuitWithoutQuestions && !ConfirmStopScanning() && !m_bQuitWithoutQuestions) {
            m_bQuitRunning = FALSE;
            return;
        }
        StopScanningForQuit();
    }
    m_pThreadState->workerQueue.PostThreadMessage(VESKMSG_QUIT_THREAD);
    m_pThreadState->scanQueue.PostThreadMessage(VESKMSG_QUIT_THREAD);
    WaitThread(m_scan, kThreadWaitMs);
    WaitThread(m_worker, kThreadWaitMs);
    m_bThreadsOutlived = m_scan.thread.joinable() || m_worker.thread.joinable();
    if (m_pProject && !m_pProject->IsClosed())
        m_pProject->Save(false);
    DebugTrace("Quit app\n");
    CVeskDialog::OnCancel();
}

// The thread loops. Their requests (downloads, verification, packing,
// projection, scans, uploads) are handled by the scan session and the
// upload; here they wait for their messages and end on the quit message.
void WorkerThreadProc(CVeskOperatorDlg *pDlg, COperatorThreadState &state)
{
    if (CMainScreenScan *pScan = pDlg != nullptr ? pDlg->GetScan() : nullptr) {
        pScan->Session().RunWorkerThread();
        DebugTrace("worker thread ends\n");
        return;
    }
    PrepareChildEnvironment();
    ThreadMsg msg;
    while (!state.bQuitting) {
        if (!state.workerQueue.PeekMessage(msg, VESKMSG_THREAD_FIRST, VESKMSG_THREAD_LAST, FALSE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            continue;
        }
        state.workerQueue.PeekMessage(msg, VESKMSG_THREAD_FIRST, VESKMSG_THREAD_LAST, TRUE);
        if (msg.message == VESKMSG_QUIT_THREAD)
            break;
    }
    DebugTrace("worker thread ends\n");
}

void ScanThreadProc(CVeskOperatorDlg *pDlg, COperatorThreadState &state)
{
    if (CMainScreenScan *pScan = pDlg != nullptr ? pDlg->GetScan() : nullptr) {
        pScan->Session().RunScanThread();
        DebugTrace("scan thread ends\n");
        return;
    }
    ThreadMsg msg;
    while (!state.bQuitting) {
        if (state.scanQueue.WaitMessage(msg, VESKMSG_THREAD_FIRST, VESKMSG_THREAD_LAST, -1) && msg.message == VESKMSG_QUIT_THREAD)
            break;
    }
    DebugTrace("scan thread ends\n");
}

// Runs for the life of the process.
void UploadThreadProc(CVeskOperatorDlg *, COperatorThreadState &state)
{
    PrepareChildEnvironment();
    ThreadMsg msg;
    for (;;)
        state.uploadQueue.WaitMessage(msg, 0, 0, -1);
}
