// CUploadMngr: uploads up to ten projects one after another through the main
// screen's upload control, one row of progress per project, and records each
// project's upload status (and registration when every archive arrived).
// The unfinished uploads of the last run are resumed here too, one row each.
#pragma once

#include "dialog/vesk_dialog.h"
#include "upload/upload_queue.h"
#include "upload/upload_task.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CProject;
class CUploadControl;
class CWindowSessionHost;

constexpr int UPLOAD_MNGR_MAX_PROJECTS = 10;

class CUploadMngr : public CVeskDialog
{
public:
    // Opens a project by its id as the project manager does; nullptr when it
    // cannot be opened.
    using ProjectOpener = std::function<std::shared_ptr<CProject>(const std::string &strGuid)>;

    // pControl runs the uploads (the main screen's).
    CUploadMngr(CWnd *pParent, std::string strProjectRoot, ProjectOpener fnOpen, CUploadControl *pControl);
    ~CUploadMngr() override;

    // The checked projects, in the project manager's order; at most ten are kept.
    void SetIds(const std::vector<std::string> &vIds);
    // Unfinished uploads (of this data directory) to resume in order, each to
    // the target it began with; they start as soon as the dialog is up. At
    // most ten are kept; the rest wait in the queue.
    void SetResumeEntries(const std::vector<UploadQueueEntry> &vEntries);

    int GetCurrentIndex() const { return m_nCurrent; }
    // Set by a start and kept: the project manager refreshes its list after.
    bool IsRunningMarkSet() const { return m_bRunning; }
    bool IsStoppedMarkSet() const { return m_bStopped; }
    std::string GetRowStatus(int nRow) const;
    // The running upload's speed and time left as shown; empty when none runs.
    std::string GetSpeedText() const;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Control ids.
    static constexpr int IDC_TITLE = 2, IDC_START = 3, IDC_EXIT = 4, IDC_SPEED = 5;
    // Private message: start the resumed uploads once the dialog runs.
    static constexpr UINT MSG_AUTO_START = 0x47E;
    // Timer of the speed line.
    static constexpr UINT_PTR TIMER_SPEED = 1;
    static int RowName(int i) { return 6 + 10 * i; }
    static int RowProgress(int i) { return 7 + 10 * i; }
    static int RowPercent(int i) { return 8 + 10 * i; }
    static int RowStatus(int i) { return 9 + 10 * i; }
    static int RowStop(int i) { return 10 + 10 * i; }

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    void OnCancel() override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    void SetText(int nId, const std::string &strText);
    void ShowRowStop(int nRow, bool bShow);
    bool StartRow(int nRow);
    bool StartFrom(int nRow);
    void EndSequence();
    void OnStart();
    void Stop();
    void OnExit();
    void OnRowStop();
    void OnProgress(LPARAM lParam);
    void OnUploadFinished(LPARAM lParam);
    void Close();
    void ShowSpeed();

    // One upload: a project, or one node of it, to the configured target or
    // to the one it began with.
    struct Row {
        std::string strGuid;
        int32_t nNodeId = -1;
        std::optional<UploadTarget> tTarget;
    };

    std::string m_strProjectRoot;
    ProjectOpener m_fnOpen;
    std::vector<Row> m_vRows;
    bool m_bAutoStart = false;
    int m_nCurrent = -1;
    bool m_bRunning = false;
    bool m_bStopped = false;
    CUploadControl *m_pControl;
    std::shared_ptr<UploadTask> m_pTask; // the upload of the current row
    std::shared_ptr<CWindowSessionHost> m_pHost;
};
