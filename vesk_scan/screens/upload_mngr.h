// CUploadMngr: uploads up to ten projects one after another through the main
// screen's upload control, one row of progress per project, and records each
// project's upload status (and registration when every archive arrived).
#pragma once

#include "dialog/vesk_dialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CProject;
class CUploadControl;
class CWindowSessionHost;
class UploadTask;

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

    int GetCurrentIndex() const { return m_nCurrent; }
    // Set by a start and kept: the project manager refreshes its list after.
    bool IsRunningMarkSet() const { return m_bRunning; }
    bool IsStoppedMarkSet() const { return m_bStopped; }
    std::string GetRowStatus(int nRow) const;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Control ids.
    static constexpr int IDC_TITLE = 2, IDC_START = 3, IDC_EXIT = 4;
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

private:
    void SetText(int nId, const std::string &strText);
    void ShowRowStop(int nRow, bool bShow);
    bool StartRow(int nRow);
    void OnStart();
    void Stop();
    void OnExit();
    void OnRowStop();
    void OnProgress(LPARAM lParam);
    void OnUploadFinished(LPARAM lParam);
    void Close();

    std::string m_strProjectRoot;
    ProjectOpener m_fnOpen;
    std::vector<std::string> m_vIds;
    int m_nCurrent = -1;
    bool m_bRunning = false;
    bool m_bStopped = false;
    CUploadControl *m_pControl;
    std::shared_ptr<UploadTask> m_pTask; // the upload of the current row
    std::shared_ptr<CWindowSessionHost> m_pHost;
};
