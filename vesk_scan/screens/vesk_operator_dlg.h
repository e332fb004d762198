// CVeskOperatorDlg: the main scanning screen and the hub of the console. Its
// initialisation creates the panels and fills the panel table, loads the
// configuration and starts the worker, scan and upload threads and timer
// 100; its quit sequence (message 0x429) is the only way out of the program.
#pragma once

#include "app/async_exec.h"
#include "app/thread_queue.h"
#include "device/session_messages.h"
#include "dialog/vesk_dialog.h"

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CProject;
class CMainScreenScan;
class CVeskMultiImage;
struct NodeInfo;
struct _VeskLayoutItem;
class CMainScreenLayout;
class CMainScreenUpload;
class CInfoPanel;
class CVeskLayout;
class CWindowSessionHost;
class CSiteCheckPanel;

// wParam of VESKMSG_QUIT from the quit signals (SIGTERM, SIGINT): a running
// scan is stopped without asking.
constexpr WPARAM QUIT_WITHOUT_QUESTIONS = 1;

// Control ids of the main screen.
enum {
    IDC_MAIN_SCENE_TEXT = 1,   // "%d scans,%d/%d scenes"
    IDC_MAIN_SCENE_NAME = 2,   // the current scene's name; a click edits the scene
    IDC_MAIN_LAYOUT = 3,       // the floor plan
    IDC_MAIN_PREVIEW = 4,      // the node preview strip
    IDC_MAIN_LOCK = 5,         // edit mode
    IDC_MAIN_ROTATE_RIGHT = 6, // hidden
    IDC_MAIN_ROTATE_LEFT = 7,  // hidden
    IDC_MAIN_UP = 8,
    IDC_MAIN_DOWN = 9,
    IDC_MAIN_LEFT = 10,
    IDC_MAIN_RIGHT = 11,
    IDC_MAIN_LOG = 12,
    IDC_MAIN_GUIDANCE = 13,
};

// Pop-up menus of the main screen (the high word of a chosen entry).
enum {
    MENU_NODE_ACTION = 300,
    MENU_SCENE = 301,
    MENU_NEAREST_POINT = 302,
    MENU_NODE_INFO = 303,
};

// Layout item colours of nodes.
constexpr COLORREF NODE_COLOR_SCANNED = 0x3C0000;
constexpr COLORREF NODE_COLOR_READY = 0xC80000;
constexpr COLORREF NODE_COLOR_STANDALONE = 0xEAD999;
// Pan step of the arrow buttons, in pixels.
constexpr int PLAN_PAN_STEP = 64;

class CVeskOperatorDlg;

// What the background threads share with the main screen: their message
// queues and the quitting flag. Each thread holds it too, so a thread that
// outlives the main screen (the upload thread, or one not waited for) never
// touches freed state.
struct COperatorThreadState {
    CThreadQueue workerQueue;
    CThreadQueue scanQueue;
    std::atomic<bool> bQuitting{false};
};

// The loops of the worker and scan threads, each given the main screen (the
// upload's threads are its control's).
void WorkerThreadProc(CVeskOperatorDlg *pDlg, COperatorThreadState &state);
void ScanThreadProc(CVeskOperatorDlg *pDlg, COperatorThreadState &state);

class CVeskOperatorDlg : public CVeskDialog
{
public:
    explicit CVeskOperatorDlg(CWnd *pParent = nullptr);
    ~CVeskOperatorDlg() override;

    // Places the main screen right of the side panels: (W/5, 0), W - W/5 wide
    // and H high, for a W x H screen.
    void PreSetMainScreenSize();
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // From any thread: posts the quit without questions to the main screen;
    // false when there is no main screen to quit.
    static bool PostQuitWithoutQuestions();

    CThreadQueue &WorkerQueue() { return m_pThreadState->workerQueue; }
    CThreadQueue &ScanQueue() { return m_pThreadState->scanQueue; }
    CAsyncExec &ProcessRunner() { return m_asyncExec; }
    CInfoPanel *GetInfoPanel() const { return m_pInfoPanel.get(); }
    // The open project, null when none. The screen shares it with the jobs
    // of its threads; each keeps it alive while it runs.
    CProject *GetProject() const { return m_pProject.get(); }
    std::shared_ptr<CProject> GetSharedProject() const { return m_pProject; }
    void SetProject(std::shared_ptr<CProject> pProject);
    BOOL IsQuitting() const { return m_pThreadState->bQuitting.load(); }
    // The scan session and its handling of this screen's messages and timers.
    CMainScreenScan *GetScan() const { return m_pScan.get(); }
    // The upload side: its control also runs the batch manager's uploads.
    CMainScreenUpload *GetUpload() const { return m_pUpload.get(); }
    // The floor plan (control 3), null before the controls are made.
    CVeskLayout *GetLayout() const;
    // The node preview strip (control 4) and the pictures it shows.
    CVeskMultiImage *GetPreviewStrip() const;
    const std::vector<std::string> &GetPreviewPictures() const { return m_vPreview; }
    // The control with this id, or null.
    CWnd *GetCtrl(int id) const;
    BOOL IsEditMode() const { return m_bEditMode; }
    // The site check panel (not in the panel table, whose free slots stay free).
    CSiteCheckPanel *GetSiteCheckPanel() const { return m_pSiteCheck.get(); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnCancel() override;
    // The window system's close never ends the program.
    void OnClose() override {}
    void OnTimer(UINT_PTR nIDEvent) override;
    // The floor plan and its buttons (main_screen_plan.cpp).
    void OnStnClicked(int id) override;
    void OnListClicked(int id, int index) override;
    void OnLayoutClicked(int id, int item) override;
    void OnLayoutClickMoved(int id, int item) override;
    void OnLayoutRClicked(int id, int item) override;
    void OnLayoutHoldPressed(int id, int item) override;
    void OnMenuItemClicked(int item, long data) override;

private:
    // Project and node commands (main_screen_commands.cpp); each answers
    // whether it was handled.
    BOOL OnMsgLoadProject(const char *pszGuid, int32_t nSceneId);
    BOOL OnMsgNewProject();
    BOOL OnMsgCloseProject();
    BOOL OnMsgNewNode();
    BOOL OnMsgDeleteNode();
    void OnMsgNodeEvent(WPARAM wParam, LPARAM lParam);
    void OnMsgSystemSetting();
    void OnMsgProjectProp();
    void OnMsgShowInfoPanel();
    // Helpers of the commands.
    BOOL IsScanning() const;
    void ShowNotice(const char *pszText, const char *pszCaption);
    int AskOkCancel(const char *pszText, const char *pszCaption);
    std::vector<HWND> BoxWindows() const;
    // Where a box about the node may go: the plan on the screen and the
    // node's disc on it; empty when the plan or the node is not shown.
    void NodeBoxPlace(int32_t nNodeId, CRect &rcPlan, CRect &rcDisc) const;
    void FitLayout(int32_t nSceneId);
    void RebuildPlan(int32_t nSceneId);
    int32_t AddFirstNode();
    int AddNodeItem(const NodeInfo &tNode, COLORREF crColor);
    void UpdateSceneText();
    void SendProjectName();
    void RefreshPreview(bool bShow);
    void FillPreviewStrip(const std::vector<std::string> &vPictures);
    void LeaveEditMode();
    void StoreSceneOffset();
    // Floor plan (main_screen_plan.cpp).
    void ToggleEditMode();
    void PanPlan(int dx, int dy);
    void ShowNodeInfo(int32_t nNodeId);
    void ShowNodeActionMenu(int32_t nNodeId);
    void OnNodeAction(int nEntry, int32_t nNodeId);
    void OnNearestPointChosen(int nEntry);
    void SetNodeType(int32_t nNodeId, int32_t nType);
    void ToggleStandalone(int32_t nNodeId);
    void EditNodeExtension(int32_t nNodeId);
    void MarkNodeDone(int32_t nNodeId);
    void ShowSceneMenu();
    void OnSceneMenuChosen(int nEntry);
    BOOL OnMsgAddScene();
    BOOL OnMsgEditScene();
    BOOL OnMsgSwitchScene(int32_t nSceneId);
    // The site check panel's marks on the plan (main_screen_site_check.cpp).
    void OnMsgSiteCheckOutline(const std::vector<int32_t> *pvRed);
    BOOL OnMsgSiteCheckSelect(int32_t nNodeId);
    void ApplySiteCheckOutlines();
    int ItemOfNode(int32_t nNodeId) const;
    // The node's item on the plan changed by fnEdit and redrawn (nothing
    // when the plan does not show the node).
    void EditPlanItem(int32_t nNodeId, const std::function<void(_VeskLayoutItem &)> &fnEdit);
    void RepaintPlan();
    // Places dialogs by fractions of the screen: (W/6, H/8), max(W/4, 480)
    // wide and max(H / nHeightDiv, nMinHeight) high.
    static void PlaceDialog(CVeskDialog &dlg, int nHeightDiv, int nMinHeight);

    // A background thread with its end signal, waited for with a limit.
    struct Thread {
        std::thread thread;
        std::future<void> done;
    };

    void CreatePanels(int W, int H);
    void StartThreads();
    using ThreadProc = void (*)(CVeskOperatorDlg *, COperatorThreadState &);
    Thread StartThread(ThreadProc proc);
    static void WaitThread(Thread &t, int nTimeoutMs);
    BOOL ConfirmStopScanning();
    void StopScanningForQuit();

    CAsyncExec m_asyncExec;
    std::unique_ptr<CInfoPanel> m_pInfoPanel;
    std::shared_ptr<CProject> m_pProject;
    std::vector<std::string> m_vPreview;  // the strip's pictures
    std::vector<int32_t> m_vSiteCheckRed; // outlined on the plan while the site check is open
    std::vector<int> m_vMenuActions;      // the node action menu's entries, by position
    // Before the parts below that post to its queues: members end in reverse
    // order, and the scan session's end still tells its threads to quit.
    std::shared_ptr<COperatorThreadState> m_pThreadState = std::make_shared<COperatorThreadState>();
    std::unique_ptr<CMainScreenScan> m_pScan;
    // The layout side reaches this window through a host of its own.
    std::unique_ptr<CWindowSessionHost> m_pLayoutHost;
    std::unique_ptr<CMainScreenLayout> m_pLayoutSide;
    std::unique_ptr<CMainScreenUpload> m_pUpload;
    std::unique_ptr<CVeskDialog> m_panels[7];
    std::unique_ptr<CSiteCheckPanel> m_pSiteCheck;
    BOOL m_bStopping = FALSE;
    BOOL m_bQuitWithoutQuestions = FALSE;
    BOOL m_bQuitRunning = FALSE;
    BOOL m_bEditMode = FALSE;
    BOOL m_bRuntimeDownload = TRUE;
    Thread m_worker;
    Thread m_scan;
    bool m_bThreadsOutlived = false;
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;
};
