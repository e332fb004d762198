#include "screens/project_mngr.h"

#include "app/config.h"
#include "app/debug_trace.h"
#include "app/file_utils.h"
#include "app/operator_app_panels.h"
#include "app/task_queue.h"
#include "app/ui_text.h"
#include "controls/vesk_image.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_static.h"
#include "device/session_messages.h"
#include "lists/list_ctrl.h"
#include "project/delete_project.h"
#include "project/fixed_text.h"
#include "project/project.h"
#include "project/project_lock.h"
#include "project/project_paths.h"
#include "project/transfer_progress.h"
#include "screens/dialog_kit.h"
#include "screens/main_screen_upload.h"
#include "screens/upload_mngr.h"
#include "screens/vesk_operator_dlg.h"
#include "screens/wait_dialog.h"
#include "upload/upload_queue.h"

#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>

namespace
{

constexpr COLORREF kBarColor = 0x500000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kCellWidth = 240;
constexpr int kCellHeight = 180;
constexpr int kCellSpacing = 12;
// Cells beyond the page unit the guid buffers allow for.
constexpr int kSpareCells = 12;
// The batch upload manager's smallest size that still holds its ten rows.
constexpr int kUploadMngrMinWidth = 420;
constexpr int kUploadMngrMinHeight = 400;

// A y-flag project's picture is a restored copy of its first colour image,
// made the first time its cell is shown. Runs on the grid's reading thread;
// one copy at a time, as two fills may read the same cell.
std::function<void(const std::string &)> MakePreviewPreparer(std::map<std::string, std::string> mapPreviews)
{
    return [mapPreviews = std::move(mapPreviews)](const std::string &strPicture) {
        static std::mutex s_mutex;
        auto it = mapPreviews.find(strPicture);
        if (it == mapPreviews.end())
            return;
        std::lock_guard<std::mutex> lock(s_mutex);
        if (IsRegularFile(strPicture) || !IsRegularFile(it->second))
            return;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(strPicture).parent_path(), ec);
        RestoreImageCopy(it->second, strPicture);
    };
}

} // namespace

CProjectMngr::CProjectMngr(CWnd *pParent) : CVeskDialog(pParent), m_pTasks(std::make_unique<TaskQueue>())
{
}

CProjectMngr::~CProjectMngr() = default;

BOOL CProjectMngr::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    const COLORREF T = VESK_TRANSPARENT;
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_BAR,
                     .y = 80,
                     .cx = W,
                     .cy = 20,
                     .crBack = kBarColor,
                     .crText = kBarColor});
    table.push_back({.nKind = CTRLKIND_IMAGE, .nID = IDC_HOME, .x = 20, .y = 10, .cx = 32, .cy = 32, .crBack = T});
    table.push_back(
        {.nKind = CTRLKIND_IMAGE, .nID = IDC_LOGO, .x = (W - 502) / 2, .y = 10, .cx = 520, .cy = 64, .crBack = 0});
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_COUNTER,
                     .x = 20,
                     .y = 50,
                     .cx = 160,
                     .cy = 24,
                     .nFontSize = -16,
                     .crBack = 0,
                     .crText = kWhite});
    table.push_back(
        {.nKind = CTRLKIND_IMAGE, .nID = IDC_DELETE, .x = W - 280, .y = 10, .cx = 36, .cy = 36, .crBack = 0});
    table.push_back(
        {.nKind = CTRLKIND_IMAGE, .nID = IDC_UPLOAD, .x = W - 340, .y = 10, .cx = 36, .cy = 36, .crBack = 0});
    table.push_back(
        {.nKind = CTRLKIND_IMAGE, .nID = IDC_PAGE_UP, .x = W - 220, .y = 10, .cx = 40, .cy = 40, .crBack = T});
    table.push_back(
        {.nKind = CTRLKIND_IMAGE, .nID = IDC_PAGE_DOWN, .x = W - 160, .y = 10, .cx = 40, .cy = 40, .crBack = T});
    table.push_back({.nKind = CTRLKIND_IMAGE, .nID = IDC_LOCK, .x = W - 100, .y = 10, .cx = 36, .cy = 36, .crBack = T});
    table.push_back({.nKind = CTRLKIND_LISTCTRL,
                     .nID = IDC_GRID,
                     .y = 100,
                     .cx = W,
                     .cy = H - 100,
                     .crBack = kBarColor,
                     .crText = kWhite});
    return TRUE;
}

BOOL CProjectMngr::OnPostInitCtrls()
{
    SetCtrlImage(IDC_HOME, "ico/home2.png");
    if (auto *pLogo = dynamic_cast<CVeskImage *>(CtrlById(*this, IDC_LOGO)))
        pLogo->SetImage(140, "PNG");
    SetCtrlImage(IDC_PAGE_UP, "ico/pageup.png");
    SetCtrlImage(IDC_PAGE_DOWN, "ico/pagedown.png");
    SetCtrlImage(IDC_LOCK, "ico/lock.png");
    for (int id : {IDC_HOME, IDC_DELETE, IDC_UPLOAD, IDC_PAGE_UP, IDC_PAGE_DOWN, IDC_LOCK})
        EnableStnClick(*this, id);
    if (CVeskListCtrl *pGrid = GetGrid()) {
        pGrid->SetItemDefaultImage("ico/default.png");
        pGrid->SetItemCheckedImage("ico/checked2.png");
        pGrid->SetItemOverlappedImage({"ico/upload.png", "ico/upload_err.png", "ico/scene.png"});
        pGrid->SetPicturesInBackground(TRUE);
    }
    ComputePageGeometry();
    UpdateButtons();
    m_cache.UseStoreFile(GetConfig().GetWorkDir() + "/project_summaries.js");
    StartListLoad();
    PostMessage(VESKMSG_MNGR_TO_FRONT);
    PostMessage(VESKMSG_MNGR_RESUME_UPLOADS);
    return TRUE;
}

LRESULT CProjectMngr::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == VESKMSG_MNGR_LIST_READY) {
        m_bListLoading = FALSE;
        ReloadProjectList();
        FillPage(m_nCurPageID, nullptr);
        return 0;
    }
    if (msg == VESKMSG_MNGR_TO_FRONT) {
        if (QWidget *w = GetWidget(); w && w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
        return 0;
    }
    if (msg == VESKMSG_MNGR_RESUME_UPLOADS) {
        OfferResumeUploads();
        return 0;
    }
    return CVeskDialog::WindowProc(msg, wParam, lParam);
}

CVeskListCtrl *CProjectMngr::GetGrid() const
{
    return dynamic_cast<CVeskListCtrl *>(CtrlById(*this, IDC_GRID));
}

void CProjectMngr::SetCtrlImage(int id, const char *pszPath)
{
    if (auto *pImage = dynamic_cast<CVeskImage *>(CtrlById(*this, id)))
        pImage->SetImage(pszPath);
}

void CProjectMngr::ComputePageGeometry()
{
    CRect rc;
    if (CVeskListCtrl *pGrid = GetGrid())
        pGrid->GetClientRect(&rc);
    const int nColumns = (rc.Width() - 20) / 280;
    const int nRows = rc.Height() / 220;
    m_nPageUnit = std::max(1, nRows * nColumns - 1);
    m_vCellGuids.assign(static_cast<size_t>(m_nPageUnit + kSpareCells), {});
}

void CProjectMngr::ReloadProjectList()
{
    m_mapProjects.clear();
    const std::string strRoot = GetConfig().GetProjectRoot();
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(strRoot, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (!it->is_directory(ec))
            continue;
        const std::string strName = it->path().filename().string();
        if (m_cache.Get(ProjectFilePath(strRoot, strName)).bReadable)
            m_mapProjects[strName] = strName;
    }
}

// The order needs every project's creation time. When more project files
// must be read for it than one page shows (the first start, or a data
// directory not seen before), they are read on the task thread and the page
// fills once they are in; the window stays live meanwhile.
void CProjectMngr::StartListLoad()
{
    const std::string strRoot = GetConfig().GetProjectRoot();
    std::vector<std::string> vToRead;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(strRoot, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::string strPath = ProjectFilePath(strRoot, it->path().filename().string());
        if (it->is_directory(ec) && !m_cache.IsCurrent(strPath))
            vToRead.push_back(std::move(strPath));
    }
    if (vToRead.size() <= static_cast<size_t>(m_nPageUnit)) {
        ReloadProjectList();
        FillPage(m_nCurPageID, nullptr);
        return;
    }
    m_bListLoading = TRUE;
    // The cache outlives the queue (members die in reverse order), so the job may use it to its end.
    m_pTasks->Add([pCache = &m_cache, vToRead = std::move(vToRead), hWnd = GetSafeHwnd()] {
        for (const std::string &strPath : vToRead)
            pCache->Get(strPath);
        pCache->Save();
        ::PostMessage(hWnd, VESKMSG_MNGR_LIST_READY, 0, 0);
    });
}

// A large data directory not seen before is read off the window thread.
void CProjectMngr::ReloadAndShowFirstPage()
{
    m_nCurPageID = 0;
    StartListLoad();
}

// Newest first by the creation time of each project's summary; the cache
// reads a project file only when it changed since the last fill.
void CProjectMngr::SortProjectList()
{
    const std::string strRoot = GetConfig().GetProjectRoot();
    std::vector<std::pair<time_t, std::string>> vKeyed;
    vKeyed.reserve(m_mapProjects.size());
    for (const auto &entry : m_mapProjects)
        vKeyed.emplace_back(m_cache.Get(ProjectFilePath(strRoot, entry.first)).tCtime, entry.first);
    std::stable_sort(vKeyed.begin(), vKeyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    m_vProjectList.clear();
    for (auto &keyed : vKeyed)
        m_vProjectList.push_back(std::move(keyed.second));
}

void CProjectMngr::FillPage(int nPage, CProject *pOpen)
{
    CVeskListCtrl *pGrid = GetGrid();
    if (!pGrid)
        return;
    SortProjectList();
    const int n = static_cast<int>(m_vProjectList.size());
    m_nPageCount = (n + m_nPageUnit - 1) / m_nPageUnit;
    pGrid->RemoveAllItems();
    char szCounter[64];
    std::snprintf(szCounter, sizeof szCounter, "%d models, %d/%d", n, nPage + 1, m_nPageCount);
    SetCtrlText(*this, IDC_COUNTER, szCounter);

    std::vector<_VeskListCtrlItem> vItems(1);
    CopyFixedText(vItems[0].szText, TrText("CProjectMngr", "创建新模型").c_str());
    CopyFixedText(vItems[0].szImage, "ico/plus.bmp");
    const std::string strRoot = GetConfig().GetProjectRoot();
    const std::string strOpenGuid = pOpen ? pOpen->GetGuid() : std::string();
    std::map<std::string, std::string> mapPreviews; // preview to make -> its colour image
    for (int i = nPage * m_nPageUnit; i < std::min((nPage + 1) * m_nPageUnit, n); ++i) {
        const std::string &strGuid = m_vProjectList[static_cast<size_t>(i)];
        ProjectCellSummary tSummary;
        if (pOpen && strGuid == strOpenGuid) {
            CProjectLockGuard lock(ProjectLock());
            ProjectInfo tInfo = pOpen->GetProjectInfo();
            tSummary = {true,
                        tInfo.name,
                        tInfo.ctime,
                        ParseProjectCtime(tInfo.ctime),
                        tInfo.upload_status,
                        tInfo.scene_count,
                        tInfo.y_flag};
        } else {
            tSummary = m_cache.Get(ProjectFilePath(strRoot, strGuid));
            if (!tSummary.bReadable)
                continue; // left out of the page, still counted
        }
        _VeskListCtrlItem item;
        char szText[128];
        std::snprintf(szText, sizeof szText, TrText("CProjectMngr", "%s\n创建于 %s").c_str(), tSummary.strName.c_str(),
                      tSummary.strCtime.substr(0, 10).c_str());
        CopyFixedText(item.szText, szText);
        const std::string strColor = NodeDataFolder(strRoot, strGuid, "color", 1) + "/h0_v0_color.jpg";
        std::string strPicture = strColor;
        if (tSummary.bYFlag) {
            strPicture = PreviewPath(strRoot, strGuid);
            mapPreviews[strPicture] = strColor;
        }
        CopyFixedText(item.szImage, strPicture);
        // With a transfer record the badge says every node is checked on the
        // server; projects without one (older, or of the Windows console)
        // show their upload status as before.
        int32_t nUploadStatus = tSummary.nUploadStatus;
        const ServerVerified eVerified = ProjectVerifiedOnServer(strRoot + "/" + strGuid);
        if (eVerified == ServerVerified::Yes)
            nUploadStatus = 2;
        else if (eVerified == ServerVerified::No && nUploadStatus == 2)
            nUploadStatus = 1;
        if (nUploadStatus == 2)
            item.dwOverlays |= 0x1; // uploaded
        else if (nUploadStatus == 1)
            item.dwOverlays |= 0x2; // upload incomplete
        if (tSummary.nSceneCount > 1)
            item.dwOverlays |= 0x4; // several scenes
        if (item.dwOverlays != 0)
            item.dwFlags |= LISTCTRL_FLAG_OVERLAYS;
        std::array<char, 64> &szGuid = m_vCellGuids[vItems.size()];
        CopyFixedText(szGuid.data(), szGuid.size(), strGuid);
        item.pUserData = szGuid.data();
        vItems.push_back(item);
    }
    pGrid->SetPicturePreparer(MakePreviewPreparer(std::move(mapPreviews)));
    pGrid->SetLayoutSize(kCellWidth, kCellHeight, kCellSpacing);
    pGrid->AddItems(vItems);
    pGrid->DrawThumbnails();
    m_cache.Save();
    DebugTrace("project list page %d/%d filled, %d models\n", nPage + 1, m_nPageCount, n);
}

void CProjectMngr::OnListClicked(int, int index)
{
    CVeskListCtrl *pGrid = GetGrid();
    if (!pGrid)
        return;
    HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG);
    // Creating or opening runs modal dialogs (the project's properties, the
    // wait dialog): a tap on the list beside them must not start another.
    CPanelDisabler whileOpening;
    if (m_bBrowseMode)
        whileOpening.Disable(PANEL_PROJECT_MNGR);
    if (m_bBrowseMode && index == 0) {
        if (::SendMessage(hMain, VESKMSG_NEW_PROJECT, 0, 0) != 0) {
            SwitchToMainScreen();
            ReloadProjectList();
            m_nCurPageID = 0;
            FillPage(0, nullptr);
        }
    } else if (m_bBrowseMode && index >= 1) {
        DebugTrace("to load project id = %d,vProjectList size=%d,m_nCurPageID=%d,m_nPageUnit=%d\n",
                   index + m_nPageUnit * m_nCurPageID, static_cast<int>(m_vProjectList.size()), m_nCurPageID,
                   m_nPageUnit);
        // The cell's own guid: a project left out of the page would shift
        // the list index by one.
        const auto *pszGuid = static_cast<const char *>(pGrid->GetItemUserData(index));
        if (pszGuid != nullptr && ::SendMessage(hMain, VESKMSG_LOAD_PROJECT, reinterpret_cast<WPARAM>(pszGuid), 0) != 0)
            SwitchToMainScreen();
    } else if (!m_bBrowseMode && index >= 1) {
        pGrid->SetItemChecked(index, !pGrid->IsCheckedItem(index));
        pGrid->UpdateDrawItem(index);
    }
    UpdateButtons();
}

void CProjectMngr::SwitchToMainScreen()
{
    HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG);
    ::ShowWindow(hMain, SW_SHOW);
    ::ShowWindow(GetPanelHwnd(PANEL_PROJECT_CTRL_MENU), SW_SHOW);
    ::ShowWindow(GetPanelHwnd(PANEL_MAIN_MENU), SW_HIDE);
    ShowWindow(SW_HIDE);
    ::ShowWindow(hMain, SW_SHOWNORMAL);
}

void CProjectMngr::OnStnClicked(int id)
{
    switch (id) {
    case IDC_HOME:
        ::SendMessage(GetPanelHwnd(PANEL_MAIN_MENU), VESKMSG_MENU_SLIDE, 0, 0);
        break;
    case IDC_LOCK:
        m_bBrowseMode = !m_bBrowseMode;
        SetCtrlImage(IDC_LOCK, m_bBrowseMode ? "ico/lock.png" : "ico/unlock.png");
        UpdateButtons();
        break;
    case IDC_DELETE:
        if (!m_bBrowseMode)
            DeleteChecked();
        break;
    case IDC_UPLOAD:
        UploadChecked();
        break;
    case IDC_PAGE_UP:
        if (m_nPageCount >= 2 && m_nCurPageID > 0)
            FillPage(--m_nCurPageID, nullptr);
        break;
    case IDC_PAGE_DOWN:
        if (m_nPageCount >= 2 && m_nCurPageID + 1 < m_nPageCount)
            FillPage(++m_nCurPageID, nullptr);
        break;
    default:
        break;
    }
}

void CProjectMngr::UpdateButtons()
{
    CVeskListCtrl *pGrid = GetGrid();
    const bool bShow = !m_bBrowseMode && pGrid && pGrid->GetCheckedItemCount() > 0;
    SetCtrlImage(IDC_DELETE, bShow ? "ico/remove.png" : nullptr);
    SetCtrlImage(IDC_UPLOAD, bShow ? "ico/upload.png" : nullptr);
}

std::vector<std::string> CProjectMngr::CheckedGuids() const
{
    std::vector<std::string> vGuids;
    CVeskListCtrl *pGrid = GetGrid();
    if (!pGrid)
        return vGuids;
    std::vector<UINT> vChecked;
    pGrid->GetCheckedItem(vChecked);
    for (UINT k : vChecked)
        if (const auto *psz = static_cast<const char *>(pGrid->GetItemUserData(static_cast<int>(k))))
            vGuids.emplace_back(psz);
    return vGuids;
}

// The windows a box of this screen disables while it is up.
std::vector<HWND> CProjectMngr::UnderModalWindows() const
{
    std::vector<HWND> vWindows{GetSafeHwnd()};
    if (HWND hMenu = GetPanelHwnd(PANEL_MAIN_MENU))
        vWindows.push_back(hMenu);
    return vWindows;
}

// A project open on the main screen is closed there before its folder goes,
// so that nothing saves it back; one the main screen cannot close now (an
// upload runs) is kept.
bool CProjectMngr::CloseIfOpenOnMainScreen(const std::string &strGuid) const
{
    auto *pMain = dynamic_cast<CVeskOperatorDlg *>(GetPanel(PANEL_OPERATOR_DLG));
    CProject *pOpen = pMain != nullptr ? pMain->GetProject() : nullptr;
    if (pOpen == nullptr || pOpen->IsClosed() || pOpen->GetGuid() != strGuid)
        return true;
    return pMain->SendMessage(VESKMSG_CLOSE_PROJECT) != FALSE;
}

void CProjectMngr::DeleteChecked()
{
    std::vector<HWND> vUnder = UnderModalWindows();
    if (VeskMessageBox(TrText("CProjectMngr", "请确认是否要删除已选择的项目?").c_str(), "询问", 1, 0, &vUnder) != IDOK)
        return;
    std::vector<std::string> vGuids, vFailed;
    for (const std::string &strGuid : CheckedGuids())
        (CloseIfOpenOnMainScreen(strGuid) ? vGuids : vFailed).push_back(strGuid);
    if (!vGuids.empty()) {
        CWaitDialog dlg;
        dlg.SetDisabledPanels({PANEL_MAIN_MENU, PANEL_PROJECT_MNGR});
        dlg.SetText(TrText("CProjectMngr", "正在删除项目文件......,请等待数分钟！"));
        const std::string strRoot = GetConfig().GetProjectRoot();
        std::promise<void> ended;
        std::future<void> taskEnded = ended.get_future();
        // The list is not touched on this thread until the task has ended.
        m_pTasks->Add([this, &dlg, &vFailed, &ended, vGuids, strRoot] {
            for (const std::string &strGuid : vGuids) {
                if (!DeleteProject(m_mapProjects, strRoot, strGuid)) {
                    DebugTrace("cannot delete project %s\n", strGuid.c_str());
                    vFailed.push_back(strGuid);
                } else {
                    // Its unfinished uploads would be offered at every start.
                    ForgetUploadsOf(strRoot + "/" + strGuid);
                }
            }
            m_nCurPageID = 0;
            dlg.SetDone();
            ended.set_value();
        });
        dlg.DoModal();
        // A quit ends the wait dialog early; the task still uses it and the list.
        taskEnded.wait();
    }
    FillPage(m_nCurPageID, nullptr);
    UpdateButtons();
    if (!vFailed.empty())
        VeskMessageBox(TrText("CProjectMngr", "部分项目文件未能删除,请检查数据目录后重试!").c_str(), "错误", 0, 0,
                       &vUnder);
}

void CProjectMngr::UploadChecked()
{
    HWND hMenu = GetPanelHwnd(PANEL_MAIN_MENU);
    ::EnableWindow(hMenu, FALSE);
    CPanelDisabler self;
    self.Disable(PANEL_PROJECT_MNGR);
    CVeskListCtrl *pGrid = GetGrid();
    const int nChecked = pGrid ? pGrid->GetCheckedItemCount() : 0;
    if (nChecked > kMaxBatchUpload) {
        VeskMessageBox(TrText("CProjectMngr", "请将批量上传项目数限制在10个以内!").c_str(), "提示", 0, 0, nullptr);
    } else if (nChecked >= 1 && RunBatchUpload(CheckedGuids())) {
        m_bRefresh = TRUE;
        FillPage(m_nCurPageID, nullptr);
        m_bRefresh = FALSE;
    }
    ::EnableWindow(hMenu, TRUE);
}

// The batch upload manager (CUploadMngr) opens here, modal at
// (W / 3, H / 4), W / 3 wide and H / 2 high (W, H: the screen size), with
// the guids in grid order; it answers whether it uploaded anything. Below
// 420 x 400 (screens under 1260 x 800) its ten rows no longer fit: it keeps
// that size and moves left and up as far as the screen needs.
BOOL CProjectMngr::RunBatchUpload(const std::vector<std::string> &vGuids)
{
    return RunUploadMngr([&vGuids](CUploadMngr &dlg) { dlg.SetIds(vGuids); });
}

// Asked here, once the list is in front: the operator sees which projects
// the uploads belong to, and the batch manager shows each resumed upload as
// a row with its progress and the speed line, as for uploads started here.
// Uploads of another data directory stay queued (veskctl upload --resume
// sends them, or this offer once that directory is chosen again).
void CProjectMngr::OfferResumeUploads()
{
    auto *pMain = dynamic_cast<CVeskOperatorDlg *>(GetPanel(PANEL_OPERATOR_DLG));
    if (pMain == nullptr || pMain->GetUpload() == nullptr)
        return;
    const std::filesystem::path root = GetConfig().GetProjectRoot();
    std::vector<UploadQueueEntry> vEntries;
    for (const UploadQueueEntry &t : ReadUploadQueue()) {
        std::error_code ec;
        if (std::filesystem::equivalent(std::filesystem::path(t.strFolder).parent_path(), root, ec))
            vEntries.push_back(t);
    }
    if (vEntries.empty())
        return;
    std::vector<HWND> vUnder = UnderModalWindows();
    if (VeskMessageBox(TrText("CProjectMngr", "有未完成的上传，是否继续?").c_str(), "询问", 1, 0, &vUnder) != IDOK)
        return; // kept for later
    if (RunUploadMngr([&vEntries](CUploadMngr &dlg) { dlg.SetResumeEntries(vEntries); })) {
        m_bRefresh = TRUE;
        FillPage(m_nCurPageID, nullptr);
        m_bRefresh = FALSE;
    }
}

BOOL CProjectMngr::RunUploadMngr(const std::function<void(CUploadMngr &)> &fnRows)
{
    const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    // Each project is opened on the main screen, as a tap on its cell does,
    // so that its upload runs through the main screen's own upload path.
    auto *pMain = dynamic_cast<CVeskOperatorDlg *>(GetPanel(PANEL_OPERATOR_DLG));
    CUploadControl *pControl =
        pMain != nullptr && pMain->GetUpload() != nullptr ? &pMain->GetUpload()->Control() : nullptr;
    CUploadMngr dlg(
        this, GetConfig().GetProjectRoot(),
        [](const std::string &strGuid) -> std::shared_ptr<CProject> {
            HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG);
            if (!::SendMessage(hMain, VESKMSG_LOAD_PROJECT, reinterpret_cast<WPARAM>(strGuid.c_str()), 0))
                return nullptr;
            auto *pMain = dynamic_cast<CVeskOperatorDlg *>(GetPanel(PANEL_OPERATOR_DLG));
            return pMain != nullptr ? pMain->GetSharedProject() : nullptr;
        },
        pControl);
    fnRows(dlg);
    const int cx = std::max(W / 3, kUploadMngrMinWidth), cy = std::max(H / 2, kUploadMngrMinHeight);
    dlg.PreSetSize(std::max(0, std::min(W / 3, W - cx)), std::max(0, std::min(H / 4, H - cy)), cx, cy);
    dlg.DoModal();
    // The batch opened its projects on the main screen only to upload them:
    // the last one is closed (and saved once) rather than left open behind
    // the project list, where a later delete or quit would save it again.
    if (dlg.IsRunningMarkSet())
        if (HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG))
            ::SendMessage(hMain, VESKMSG_CLOSE_PROJECT, 0, 0);
    return dlg.IsRunningMarkSet();
}
