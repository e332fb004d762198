// CVeskOperatorDlg: the main scanning screen and the hub of the console. Its
// initialisation creates the panels and fills the panel table, loads the
// configuration and starts the worker, scan and upload threads and timer
// 100; its quit sequence (message 0x429) is the only way out of the program.
#pragma once

#include "app/async_exec.h"
#include "app/thread_queue.h"
#include "dialog/vesk_dialog.h"

#include <atomic>
#include <future>
#include <memory>
#include <thread>

class CProject;
class CInfoPanel;

constexpr UINT VESKMSG_QUIT = 0x429;

class CVeskOperatorDlg;
// The loops of the three background threads, each given the main screen.
void WorkerThreadProc(CVeskOperatorDlg *pDlg);
void ScanThreadProc(CVeskOperatorDlg *pDlg);
void UploadThreadProc(CVeskOperatorDlg *pDlg);

class CVeskOperatorDlg : public CVeskDialog {
public:
    explicit CVeskOperatorDlg(CWnd *pParent = nullptr);
    ~CVeskOperatorDlg() override;

    // Places the main screen right of the side panels: (W/5, 0), W - W/5 wide
    // and H high, for a W x H screen.
    void PreSetMainScreenSize();
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    CThreadQueue &WorkerQueue() { return m_workerQueue; }
    CThreadQueue &ScanQueue() { return m_scanQueue; }
    CAsyncExec &ProcessRunner() { return m_asyncExec; }
    CInfoPanel *GetInfoPanel() const { return m_pInfoPanel.get(); }
    // The open project, null when none; owned from open to close.
    CProject *GetProject() const { return m_pProject.get(); }
    void SetProject(std::unique_ptr<CProject> pProject);
    BOOL IsQuitting() const { return m_bQuitting.load(); }

protected:
    BOOL OnInitDialog() override;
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
    static Thread StartThread(void (*proc)(CVeskOperatorDlg *), CVeskOperatorDlg *pDlg);
    static void WaitThread(Thread &t, int nTimeoutMs);
    BOOL ConfirmStopScanning();

    CAsyncExec m_asyncExec;
    std::unique_ptr<CInfoPanel> m_pInfoPanel;
    std::unique_ptr<CProject> m_pProject;
    std::unique_ptr<CVeskDialog> m_panels[7];
    std::atomic<bool> m_bQuitting{false};
    BOOL m_bStopping = FALSE;
    BOOL m_bEditMode = FALSE;
    BOOL m_bRuntimeDownload = TRUE;
    CThreadQueue m_workerQueue;
    CThreadQueue m_scanQueue;
    CThreadQueue m_uploadQueue;
    Thread m_worker;
    Thread m_scan;
    Thread m_upload;
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;

    friend void WorkerThreadProc(CVeskOperatorDlg *pDlg);
    friend void ScanThreadProc(CVeskOperatorDlg *pDlg);
    friend void UploadThreadProc(CVeskOperatorDlg *pDlg);
};
