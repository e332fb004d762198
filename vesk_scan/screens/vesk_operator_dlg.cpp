#include "screens/vesk_operator_dlg.h"

#include "app/config.h"
#include "app/crash_handler.h"
#include "app/debug_trace.h"
#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/message_box_place.h"
#include "controls/vesk_image.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_multi_image.h"
#include "dialog/ui_functions.h"
#include "layout/layout.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "screens/info_panel.h"
#include "screens/main_menu.h"
#include "screens/main_screen_layout.h"
#include "screens/main_screen_scan.h"
#include "screens/main_screen_upgrade.h"
#include "screens/main_screen_upload.h"
#include "screens/pre_edit_menu.h"
#include "screens/project_ctrl_menu.h"
#include "screens/project_mngr.h"
#include "screens/site_check_panel.h"
#include "screens/window_session_host.h"
#include "upgrade/version_catalogue.h"

#include <QIcon>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace
{

constexpr int kThreadWaitMs = 3000;
constexpr COLORREF kSceneText = 0xFFFFFF;
constexpr COLORREF kSceneName = 0xFFD8A0; // light blue: it can be tapped
constexpr COLORREF kGuidanceText = 0xC8C8C8;
constexpr COLORREF kStripBack = 0x202020;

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
    for (Thread *t : {&m_worker, &m_scan}) {
        if (t->thread.joinable())
            t->thread.detach();
    }
}

// The old project is not destroyed here while a job of a thread still holds
// it: the last holder frees it.
void CVeskOperatorDlg::SetProject(std::shared_ptr<CProject> pProject)
{
    m_pProject = std::move(pProject);
    if (m_pScan)
        m_pScan->SetProject(m_pProject);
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
    // The update manager's catalogue: the shipped description, then the last one downloaded.
    LoadStartupDescriptions(GetConfig().GetStartDir(), GetConfig().GetWorkDir());
    m_pScan = std::make_unique<CMainScreenScan>(GetSafeHwnd(), m_pThreadState->scanQueue, m_pThreadState->workerQueue,
                                                &m_pThreadState->bQuitting);
    m_pScan->SetProject(m_pProject);
    m_pInfoPanel->Attach(&m_pScan->InfoText());
    if (std::string strProblem = GetConfig().GetLoadProblem(); !strProblem.empty())
        m_pScan->InfoText().Append(strProblem, true);
    m_pLayoutHost =
        std::make_unique<CWindowSessionHost>(GetSafeHwnd(), [] { return GetPanelHwnd(PANEL_PROJECT_CTRL_MENU); });
    m_pLayoutSide = std::make_unique<CMainScreenLayout>([this] { return GetProject(); }, m_pThreadState->workerQueue,
                                                        m_pScan->InfoText(), *m_pLayoutHost, m_asyncExec);
    m_pLayoutSide->SetOpenCheck(
        [pScan = m_pScan.get()](const CProject *pProject) { return pScan->Session().GetProject().get() == pProject; });
    m_pScan->Session().SetLayoutBuilder(
        [p = m_pLayoutSide.get()](CProject &project, int32_t nNode) { p->BuildLayout(project, nNode); });

    // Upgrade: the device's class and firmware are checked before every scan.
    m_pScan->Session().SetDeviceCheck(MakeFirmwareCheckHook());

    m_pUpload = std::make_unique<CMainScreenUpload>(GetSafeHwnd(), m_pScan->InfoText(), [this] { return m_pProject; });
    StartThreads();
    SetTimer(TMEVT_NET_STATE, 5000);
    return CVeskDialog::OnInitDialog();
}

// The plan fills the screen between the scene line at the top, the button
// column at the right and the preview strip and guidance below it. The
// column holds only the buttons shown (the rotate buttons stay hidden), 80
// pixels apart, closer on screens too low for that; the log button sits at
// the foot of the plan when the column leaves room there, else beside the
// preview strip.
BOOL CVeskOperatorDlg::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    const int nPlanRight = W - 100, nPlanBottom = H - 222;
    const int nButtonX = nPlanRight + 18;
    constexpr int kColumnTop = 82, kButtonGap = 16;
    const int nStep = std::clamp((nPlanBottom - kColumnTop) / 5, 56, 80);
    const int nButton = std::min(64, nStep - 8);
    auto text = [&](int id, int x, int y, int cx, int cy, int nFont, COLORREF crText) {
        table.push_back({.nKind = CTRLKIND_STATIC,
                         .nID = id,
                         .x = x,
                         .y = y,
                         .cx = cx,
                         .cy = cy,
                         .nFontSize = nFont,
                         .crBack = 0,
                         .crText = crText});
    };
    auto button = [&](int id, int y) {
        table.push_back(
            {.nKind = CTRLKIND_IMAGE, .nID = id, .x = nButtonX, .y = y, .cx = nButton, .cy = nButton, .crBack = 0});
    };
    text(IDC_MAIN_SCENE_TEXT, 40, 17, 460, 48, -22, kSceneText);
    text(IDC_MAIN_SCENE_NAME, 520, 17, nPlanRight - 520, 48, -22, kSceneName);
    table.push_back({.nKind = CTRLKIND_LAYOUT,
                     .nID = IDC_MAIN_LAYOUT,
                     .x = 40,
                     .y = 82,
                     .cx = W - 140,
                     .cy = H - 304,
                     .crBack = 0,
                     .crText = 0xFFFFFF});
    table.push_back({.nKind = CTRLKIND_MULTIIMAGE,
                     .nID = IDC_MAIN_PREVIEW,
                     .x = 40,
                     .y = nPlanBottom + 12,
                     .cx = W - 140,
                     .cy = 120,
                     .crBack = kStripBack});
    int y = kColumnTop;
    for (int id : {IDC_MAIN_LOCK, IDC_MAIN_UP, IDC_MAIN_DOWN, IDC_MAIN_LEFT, IDC_MAIN_RIGHT}) {
        button(id, y);
        y += nStep;
    }
    const int nColumnBottom = y - nStep + nButton;
    for (int id : {IDC_MAIN_ROTATE_RIGHT, IDC_MAIN_ROTATE_LEFT})
        button(id, kColumnTop); // hidden
    const bool bLogAtPlan = nPlanBottom - nButton >= nColumnBottom + kButtonGap;
    button(IDC_MAIN_LOG, bLogAtPlan ? nPlanBottom - nButton : nPlanBottom + 12);
    text(IDC_MAIN_GUIDANCE, 40, nPlanBottom + 144, W - 140, 64, -16, kGuidanceText);
    return TRUE;
}

BOOL CVeskOperatorDlg::OnPostInitCtrls()
{
    if (CVeskLayout *pLayout = GetLayout()) {
        pLayout->m_bDrawConnectionLine = TRUE;
        m_pLayoutSide->SetLayout(pLayout);
    }
    struct Picture {
        int id;
        const char *pszPath;
    };
    for (const Picture &p : {Picture{IDC_MAIN_LOCK, "ico/lock.png"}, Picture{IDC_MAIN_ROTATE_RIGHT, "ico/rotater.png"},
                             Picture{IDC_MAIN_ROTATE_LEFT, "ico/rotatel.png"}, Picture{IDC_MAIN_UP, "ico/up.png"},
                             Picture{IDC_MAIN_DOWN, "ico/down.png"}, Picture{IDC_MAIN_LEFT, "ico/left.png"},
                             Picture{IDC_MAIN_RIGHT, "ico/right.png"}, Picture{IDC_MAIN_LOG, "ico/log.png"}}) {
        if (auto *pImage = dynamic_cast<CVeskImage *>(GetCtrl(p.id))) {
            pImage->SetImage(p.pszPath);
            pImage->EnableStnClick(TRUE);
        }
    }
    for (int id : {IDC_MAIN_ROTATE_RIGHT, IDC_MAIN_ROTATE_LEFT})
        if (CWnd *pWnd = GetCtrl(id))
            pWnd->ShowWindow(SW_HIDE);
    for (int id : {IDC_MAIN_SCENE_TEXT, IDC_MAIN_SCENE_NAME, IDC_MAIN_GUIDANCE})
        if (auto *pText = dynamic_cast<CVeskStnCtrl *>(GetCtrl(id)))
            pText->EnableStnClick(TRUE);
    if (CWnd *pWnd = GetCtrl(IDC_MAIN_SCENE_TEXT))
        pWnd->SetWindowText("0 scans");
    if (CWnd *pWnd = GetCtrl(IDC_MAIN_SCENE_NAME))
        pWnd->SetWindowText("场景1");
    if (CWnd *pWnd = GetCtrl(IDC_MAIN_GUIDANCE))
        pWnd->SetWindowText(
            TrText("CVeskOperatorDlg",
                   "1. 请保持扫描点间距在3.5米以内;2.过门点与前后扫描点保持在1.5米以内;3.房门及较窄处必须扫描，"
                   "并手动设置为过门点."));
    return TRUE;
}

CWnd *CVeskOperatorDlg::GetCtrl(int id) const
{
    int nIndex = CtrlId2Idx(id);
    return nIndex < 0 ? nullptr : GetChild(nIndex);
}

CVeskMultiImage *CVeskOperatorDlg::GetPreviewStrip() const
{
    return dynamic_cast<CVeskMultiImage *>(GetCtrl(IDC_MAIN_PREVIEW));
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
    // In the scan control menu's place when its entry is tapped.
    m_pSiteCheck = std::make_unique<CSiteCheckPanel>();
    m_pSiteCheck->SetBackColor(0);
    m_pSiteCheck->PreSetSize(0, 0, W / 5, H);
    m_pSiteCheck->Create(nullptr);
    m_pSiteCheck->ShowWindow(SW_HIDE);
    m_pInfoPanel->SetBackColor(0);
    m_pInfoPanel->PreSetSize(W / 3, H / 3, W / 3, H / 2);
    m_pInfoPanel->Create(this);
    m_pInfoPanel->ShowWindow(SW_HIDE); // until the log button or message 0x42C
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
    // Here, before the threads: a setenv while another thread reads the
    // environment (curl does) ends the process.
    PrepareChildEnvironment(GetConfig().GetStartDir());
    m_worker = StartThread(WorkerThreadProc);
    m_scan = StartThread(ScanThreadProc);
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

// The upload messages (0x430, 0x431, 0x435-0x437) are the upload task's and
// are routed to it elsewhere.
LRESULT CVeskOperatorDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case VESKMSG_QUIT:
        if (wParam == QUIT_WITHOUT_QUESTIONS)
            m_bQuitWithoutQuestions = TRUE;
        OnCancel();
        return 0;
    case VESKMSG_LOAD_PROJECT:
        return OnMsgLoadProject(reinterpret_cast<const char *>(wParam), static_cast<int32_t>(lParam));
    case VESKMSG_NEW_PROJECT:
        return OnMsgNewProject();
    case VESKMSG_CLOSE_PROJECT:
        return OnMsgCloseProject();
    case VESKMSG_NEW_NODE:
        return OnMsgNewNode();
    case VESKMSG_DELETE_NODE:
        return OnMsgDeleteNode();
    case VESKMSG_SYSTEM_SETTING:
        OnMsgSystemSetting();
        return 0;
    case VESKMSG_PROJECT_PROP:
        OnMsgProjectProp();
        return 0;
    case VESKMSG_SHOW_INFO_PANEL:
        OnMsgShowInfoPanel();
        return 0;
    case VESKMSG_SCENE_MENU:
        ShowSceneMenu();
        return 0;
    case VESKMSG_ADD_SCENE:
        return OnMsgAddScene();
    case VESKMSG_EDIT_SCENE:
        return OnMsgEditScene();
    case VESKMSG_SWITCH_SCENE:
        return OnMsgSwitchScene(static_cast<int32_t>(wParam));
    case VESKMSG_SITE_CHECK_OUTLINE:
        OnMsgSiteCheckOutline(reinterpret_cast<const std::vector<int32_t> *>(lParam));
        return 0;
    case VESKMSG_SITE_CHECK_SELECT:
        return OnMsgSiteCheckSelect(static_cast<int32_t>(wParam));
    case VESKMSG_SITE_CHECK_OPEN:
        if (m_pProject != nullptr && m_pSiteCheck)
            m_pSiteCheck->Open();
        return m_pProject != nullptr;
    case VESKMSG_PREVIEW_READY: {
        std::vector<std::string> vPictures;
        if (m_pScan && m_pScan->Host().TakeNodePreview(vPictures))
            FillPreviewStrip(vPictures);
        return 0;
    }
    case VESKMSG_NODE_EVENT:
        OnMsgNodeEvent(wParam, lParam); // then on to the scan control menu
        break;
    default:
        break;
    }
    LRESULT nResult = 0;
    if (msg == VESKMSG_SESSION_BOX && m_pScan && m_pProject) {
        // The session's boxes speak of the scanned node (its failure, its
        // download): they keep off its disc on the plan.
        const int32_t nScanNode = m_pScan->Session().GetScanNode();
        CRect rcPlan, rcDisc;
        NodeBoxPlace(nScanNode >= 0 ? nScanNode : m_pProject->GetCurrentNodeId(), rcPlan, rcDisc);
        CVeskMessageBoxAvoid avoid(rcPlan, rcDisc);
        m_pScan->HandleMessage(msg, wParam, lParam, nResult);
        return nResult;
    }
    if (m_pLayoutSide && m_pLayoutSide->HandleMessage(msg, wParam, lParam, nResult))
        return nResult;
    if (m_pUpload && m_pUpload->HandleMessage(msg, wParam, lParam, nResult))
        return nResult;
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
    return VeskMessageBox(TrText("CVeskOperatorDlg", "正在扫描中，请确认是否要终止扫描并退出?").c_str(), "警告", 1, 0,
                          &windows) == IDOK;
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
    // An upload in progress is stopped with its rsync, ssh, 7z and enfuse, and
    // its threads end before the project and this window they use go; the
    // next upload resumes what did not arrive.
    const bool bUploadEnded = !m_pUpload || m_pUpload->Shutdown();
    m_bThreadsOutlived = m_scan.thread.joinable() || m_worker.thread.joinable() || !bUploadEnded;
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
        if (state.scanQueue.WaitMessage(msg, VESKMSG_THREAD_FIRST, VESKMSG_THREAD_LAST, -1) &&
            msg.message == VESKMSG_QUIT_THREAD)
            break;
    }
    DebugTrace("scan thread ends\n");
}
