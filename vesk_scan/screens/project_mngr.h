// CProjectMngr: the full-screen list of projects, shown first at start: a
// paged thumbnail grid, newest first, with a "create" cell at the start of
// each page. A tap opens a project on the main screen; the lock button
// switches to a select mode for deleting or uploading checked projects.
#pragma once

#include "dialog/vesk_dialog.h"
#include "project/project_summary_cache.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CProject;
class CUploadMngr;
class CVeskListCtrl;
class TaskQueue;

// Private message: bring the screen in front of the others (posted to
// itself at creation, so it runs once the main screen is up).
constexpr UINT VESKMSG_MNGR_TO_FRONT = 0x47C;
// Private message: the project files the list needs were read in the
// background; the list reloads and the current page fills.
constexpr UINT VESKMSG_MNGR_LIST_READY = 0x47D;
// Private message: offer to resume the unfinished uploads of the last run
// (posted once, after the screen came to the front).
constexpr UINT VESKMSG_MNGR_RESUME_UPLOADS = 0x47E;
// The main menu's slide request, also sent by the home button here.
constexpr UINT VESKMSG_MENU_SLIDE = 0x42A;

class CProjectMngr : public CVeskDialog
{
public:
    enum {
        IDC_BAR = 1,
        IDC_HOME = 2,
        IDC_DELETE = 3,
        IDC_UPLOAD = 4,
        IDC_LOCK = 5,
        IDC_PAGE_UP = 6,
        IDC_PAGE_DOWN = 7,
        IDC_COUNTER = 8,
        IDC_LOGO = 9,
        IDC_GRID = 10,
    };
    static constexpr int kMaxBatchUpload = 10;

    explicit CProjectMngr(CWnd *pParent = nullptr);
    ~CProjectMngr() override;

    // Fills page nPage; pOpen (or null) is the open project, whose cell then
    // shows its live header.
    void FillPage(int nPage, CProject *pOpen);
    // Lists the project root's folders whose project file can be read.
    void ReloadProjectList();
    // Reloads the list and fills the current page, at once when at most a
    // page's project files must be read, else once the task thread has read
    // them (the window stays live; IsListLoading until then).
    void StartListLoad();
    BOOL IsListLoading() const { return m_bListLoading; }
    // Reads the list again and shows its first page (another data directory).
    void ReloadAndShowFirstPage();
    void SetRefreshFlag(BOOL bRefresh) { m_bRefresh = bRefresh; }
    BOOL GetRefreshFlag() const { return m_bRefresh; }

    int GetPageUnit() const { return m_nPageUnit; }
    int GetCurPage() const { return m_nCurPageID; }
    int GetPageCount() const { return m_nPageCount; }
    BOOL IsBrowseMode() const { return m_bBrowseMode; }
    // The listed projects in display order after the last fill.
    const std::vector<std::string> &GetSortedList() const { return m_vProjectList; }
    size_t GetProjectCount() const { return m_mapProjects.size(); }
    CVeskListCtrl *GetGrid() const;
    const CProjectSummaryCache &GetSummaryCache() const { return m_cache; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    void OnListClicked(int id, int index) override;
    // The batch upload manager, modal over the list; TRUE when it uploaded.
    virtual BOOL RunBatchUpload(const std::vector<std::string> &vGuids);
    // Asks "有未完成的上传，是否继续?" when the upload queue holds uploads of
    // this data directory; OK resumes them in the batch upload manager.
    void OfferResumeUploads();

private:
    void ComputePageGeometry();
    void SortProjectList();
    void UpdateButtons();
    void SwitchToMainScreen();
    void DeleteChecked();
    bool CloseIfOpenOnMainScreen(const std::string &strGuid) const;
    std::vector<HWND> UnderModalWindows() const;
    void UploadChecked();
    // The batch upload manager with its rows set by fnRows.
    BOOL RunUploadMngr(const std::function<void(CUploadMngr &)> &fnRows);
    std::vector<std::string> CheckedGuids() const;
    void SetCtrlImage(int id, const char *pszPath);

    std::map<std::string, std::string> m_mapProjects;
    std::vector<std::string> m_vProjectList;
    BOOL m_bBrowseMode = TRUE;
    int m_nPageUnit = 1;
    int m_nCurPageID = 0;
    int m_nPageCount = 0;
    BOOL m_bRefresh = FALSE;
    BOOL m_bListLoading = FALSE;
    // The guid behind each cell of the page (the cells' user data).
    std::vector<std::array<char, 64>> m_vCellGuids;
    CProjectSummaryCache m_cache;
    std::unique_ptr<TaskQueue> m_pTasks;
};
