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
#include <future>
#include <memory>
#include <thread>

class CProject;
class CMainScreenScan;
class CMainScreenLayout;
class CInfoPanel;
class CVeskLayout;
class CWindowSessionHost;

// wParam of VESKMSG_QUIT from the quit signals (SIGTERM, SIGINT): a running
// scan is stopped without asking.
constexpr WPARAM QUIT_WITHOUT_QUESTIONS = 1;

// Control ids of the main screen.
constexpr int IDC_MAIN_LAYOUT = 3; // the floor plan

class CVeskOperatorDlg;

// What the background threads share with the main screen: their message
// queues and the quitting flag. Each thread holds it too, so a thread that
// outlives the main screen (the upload thread, or one not waited for) never
// touches freed state.
struct COperatorThreadState {
    CThreadQueue workerQueue;
    CThreadQueue scanQueue;
    CThreadQueue uploadQueue;
    std::atomic<bool> bQuitting{false};
};

// The loops of the three background threads, each given the main screen.
void WorkerThreadProc(CVeskOperatorDlg *pDlg, COperatorThreadState &state);
void ScanThreadProc(CVeskOperatorDlg *pDlg, COperatorThreadState &state);
void UploadThreadProc(CVeskOperatorDlg *pDlg, COperatorThreadState &state);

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
    // The open project, null when none; owned from open to close.
    CProject *GetProject() const { return m_pProject.get(); }
    void SetProject(std::unique_ptr<CProject> pProject);
    BOOL IsQuitting() const { return m_pThreadState->bQuitting.load(); }
    // The scan session and its handling of this screen's messages and timers.
    CMainScreenScan *GetScan() const { return m_pScan.get(); }
    // The floor plan (control 3), null before the controls are made.
    CVeskLayout *GetLayout() const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnCancel() override;
    // The window system's close never ends the program.
    void OnClose() override {}
    void OnTimer(UINT_PTR nIDEvent) override;

private:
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
    std::unique_ptr<CProject> m_pProject;
    std::unique_ptr<CMainScreenScan> m_pScan;
    // The layout side reaches this window through a host of its own.
    std::unique_ptr<CWindowSessionHost> m_pLayoutHost;
    std::unique_ptr<CMainScreenLayout> m_pLayoutSide;
    std::unique_ptr<CVeskDialog> m_panels[7];
    std::shared_ptr<COperatorThreadState> m_pThreadState = std::make_shared<COperatorThreadState>();
    BOOL m_bStopping = FALSE;
    BOOL m_bQuitWithoutQuestions = FALSE;
    BOOL m_bQuitRunning = FALSE;
    BOOL m_bEditMode = FALSE;
    BOOL m_bRuntimeDownload = TRUE;
    Thread m_worker;
    Thread m_scan;
    Thread m_upload;
    bool m_bThreadsOutlived = false;
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;
};
