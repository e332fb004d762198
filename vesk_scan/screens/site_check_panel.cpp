/*
 * Builds and drives the site check side panel. Refresh runs RunSiteCheck on the main screen's open
 * project, lists each scene, its rules and their issues as rows with level icons, and sets the
 * verdict plate. It also messages the main screen to outline red nodes and to select a tapped
 * node. m_vRows holds one entry per list row in the same order, which is how a tapped index or
 * RowOfIssue finds its scene, rule and node. m_vRed reaches the main screen by address, and each
 * Refresh rebuilds it in place.
 */
#include "screens/site_check_panel.h"

#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/vesk_static.h"
#include "lists/image_list.h"
#include "lists/list.h"
#include "processing/site_facts.h"
#include "screens/dialog_kit.h"
#include "screens/vesk_operator_dlg.h"

#include <algorithm>

namespace
{

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBackBar = 0x500000;
constexpr COLORREF kButtonBack = 0xDCDCDC;
constexpr COLORREF kButtonText = 0x1E1E1E;
constexpr COLORREF kRowLine = 0x505050;
// Verdict plates (0x00BBGGRR): white text on them is above 4.5:1.
constexpr COLORREF kReadyBack = 0x327D2E;
constexpr COLORREF kNotReadyBack = 0x2828C6;
// Icons of the list rows: 48 pixels with the row's margins make touch-sized rows.
constexpr int kIcon = 44;
const char *const kLevelIcons[] = {"ico/level_green.png", "ico/level_amber.png", "ico/level_red.png"};

// Returns 0 when the main screen's panel has no window, which OnListClicked reads as no selection
// made.
LRESULT SendToMain(UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG);
    return hMain != nullptr ? ::SendMessage(hMain, msg, wParam, lParam) : 0;
}

CProject *OpenProject()
{
    // Null when the panel slot is empty or holds something other than a CVeskOperatorDlg; Refresh
    // then shows an empty SiteCheck.
    auto *pMain = dynamic_cast<CVeskOperatorDlg *>(GetPanel(PANEL_OPERATOR_DLG));
    return pMain != nullptr ? pMain->GetProject() : nullptr;
}

} // namespace

CSiteCheckPanel::CSiteCheckPanel(CWnd *pParent) : CVeskDialog(pParent)
{
    SetBackColor(kBlack);
}

CSiteCheckPanel::~CSiteCheckPanel() = default;

CWnd *CSiteCheckPanel::GetCtrl(int id) const
{
    // Maps a control id to its child index; an id the table never registered gives a negative
    // index and so a null window.
    const int nIndex = CtrlId2Idx(id);
    return nIndex < 0 ? nullptr : GetChild(nIndex);
}

// The back bar as the other side panels have it, the verdict, the list over
// the rest of the height, and the button that checks again at the bottom.
BOOL CSiteCheckPanel::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    constexpr int kBack = 80, kVerdict = 56, kButton = 56;
    table.push_back(
        {.nKind = CTRLKIND_STATIC, .nID = IDC_BACK, .cx = W, .cy = kBack, .nFontSize = 20, .crBack = kBackBar});
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_VERDICT,
                     .y = kBack + 8,
                     .cx = W,
                     .cy = kVerdict,
                     .nFontSize = 24,
                     .crBack = kNotReadyBack,
                     .crText = kWhite});
    // With H = 600: the list starts at 80 + 8 + 56 + 8 = 152 and is 600 - 152 - 56 - 16 = 376
    // high, ending at 528, and the button sits from 536 to 592. On a short panel the list stays at
    // least one icon row (52) high.
    const int yList = kBack + 8 + kVerdict + 8;
    table.push_back({.nKind = CTRLKIND_LIST,
                     .nID = IDC_LIST,
                     .x = 4,
                     .y = yList,
                     .cx = W - 8,
                     .cy = std::max(kIcon + 8, H - yList - kButton - 16),
                     .crBack = kBlack,
                     .crText = kWhite,
                     .crLine = kRowLine});
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_RECHECK,
                     .x = 24,
                     .y = H - kButton - 8,
                     .cx = W - 48,
                     .cy = kButton,
                     .nFontSize = 22,
                     .crBack = kButtonBack,
                     .crText = kButtonText});
    return TRUE;
}

BOOL CSiteCheckPanel::OnPostInitCtrls()
{
    SetCtrlText(*this, IDC_BACK, TrText("CSiteCheckPanel", "\n\n < 返回"));
    SetCtrlText(*this, IDC_RECHECK, TrText("CSiteCheckPanel", " 重新检查"));
    EnableStnClick(*this, IDC_BACK);
    EnableStnClick(*this, IDC_RECHECK);
    m_pIcons = std::make_unique<CVeskImageList>(kIcon, kIcon);
    // Icons are added in kLevelIcons order, and Refresh uses a SiteLevel cast to int as the image
    // index, so this order has to follow that enum's values.
    for (const char *pszIcon : kLevelIcons)
        m_pIcons->Add(pszIcon);
    if (auto *pList = dynamic_cast<CVeskList *>(GetCtrl(IDC_LIST))) {
        pList->SetImageList(m_pIcons.get());
        // The table's size is for statics; the list takes its font here (20-pixel em).
        pList->SetFont(VeskFont{"", -20, 400, false});
    }
    return TRUE;
}

void CSiteCheckPanel::Open()
{
    // Refresh runs before the panel shows, so the panel never appears with the previous list.
    Refresh();
    if (CWnd *pCtrlMenu = GetPanel(PANEL_PROJECT_CTRL_MENU))
        pCtrlMenu->ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOW);
}

void CSiteCheckPanel::Close()
{
    // The zero lParam is what clears the outlines; it is sent before the scan control menu is
    // shown again.
    SendToMain(VESKMSG_SITE_CHECK_OUTLINE, 0, 0);
    if (CWnd *pCtrlMenu = GetPanel(PANEL_PROJECT_CTRL_MENU))
        pCtrlMenu->ShowWindow(SW_SHOW);
    ShowWindow(SW_HIDE);
}

void CSiteCheckPanel::AddRow(const std::string &strText, int nIcon, const Row &tRow)
{
    // A row is recorded only when the list control exists, keeping m_vRows index-aligned with the
    // list so a tapped index maps to its Row.
    if (auto *pList = dynamic_cast<CVeskList *>(GetCtrl(IDC_LIST))) {
        pList->AddString(strText, nIcon);
        m_vRows.push_back(tRow);
    }
}

void CSiteCheckPanel::Refresh()
{
    // The rules speak the console's language.
    const SiteLanguage ZH = CurrentUiLanguage() == UiLanguage::English ? SiteLanguage::English : SiteLanguage::Chinese;
    const CProject *pProject = OpenProject();
    m_check = pProject != nullptr ? RunSiteCheck(*pProject) : SiteCheck{};
    // Rows, red ids and list items are cleared together so list indexes restart at 0 in step with
    // m_vRows.
    m_vRows.clear();
    m_vRed.clear();
    if (auto *pList = dynamic_cast<CVeskList *>(GetCtrl(IDC_LIST)))
        pList->ResetContent();
    for (const SiteSceneCheck &tScene : m_check.vScenes) {
        // Scene heading rows take no icon (-1) and a Row with only the scene id, so nRule stays -1
        // and nNodeId 0; tapping one does nothing.
        AddRow(tScene.strName + (tScene.IsReady() ? TrText("CSiteCheckPanel", ": 可以离场")
                                                  : TrText("CSiteCheckPanel", ": 不能离场")),
               -1, {tScene.nSceneId});
        for (const SiteRuleResult &tRule : tScene.vRules) {
            const int nLevel = static_cast<int>(tRule.eLevel);
            // Rule rows carry the rule but node id 0, so they are not tappable either, and
            // RowOfIssue with node 0 finds them.
            AddRow(std::string(SiteRuleName(tRule.eRule, ZH)) + ": " + SiteLevelName(tRule.eLevel, ZH), nLevel,
                   {tScene.nSceneId, static_cast<int>(tRule.eRule)});
            for (const SiteIssue &t : tRule.vIssues) {
                AddRow("   " + SiteIssueText(t, ZH), static_cast<int>(t.eLevel),
                       {tScene.nSceneId, static_cast<int>(tRule.eRule), t.nNodeId});
                // Only red issues naming a positive node go into the outline list; a node named by
                // several rules is added once per issue.
                if (t.eLevel == SiteLevel::Red && t.nNodeId > 0)
                    m_vRed.push_back(t.nNodeId);
            }
        }
    }
    ShowVerdict();
    // Sent after every rebuild so the plan's outlines match the fresh list.
    SendToMain(VESKMSG_SITE_CHECK_OUTLINE, 0, reinterpret_cast<LPARAM>(&m_vRed));
}

void CSiteCheckPanel::ShowVerdict()
{
    const bool bReady = m_check.IsReady();
    if (auto *pVerdict = dynamic_cast<CVeskStatic *>(GetCtrl(IDC_VERDICT))) {
        pVerdict->SetBackColor(bReady ? kReadyBack : kNotReadyBack);
        pVerdict->SetWindowText(bReady ? TrText("CSiteCheckPanel", " ✓ 可以离场")
                                       : TrText("CSiteCheckPanel", " ✗ 不能离场"));
        pVerdict->Invalidate();
    }
}

int CSiteCheckPanel::RowOfIssue(int32_t nSceneId, SiteRule eRule, int32_t nNodeId) const
{
    for (size_t i = 0; i < m_vRows.size(); ++i) {
        const Row &r = m_vRows[i];
        if (r.nSceneId == nSceneId && r.nRule == static_cast<int>(eRule) && r.nNodeId == nNodeId)
            return static_cast<int>(i);
    }
    return -1;
}

void CSiteCheckPanel::OnStnClicked(int id)
{
    if (id == IDC_BACK)
        Close();
    else if (id == IDC_RECHECK)
        Refresh();
}

void CSiteCheckPanel::OnListClicked(int, int index)
{
    // Out-of-range taps and rows without a node (scene headings and rule rows) are ignored.
    if (index < 0 || static_cast<size_t>(index) >= m_vRows.size() || m_vRows[index].nNodeId <= 0)
        return;
    // m_vRed is not rebuilt here; the unchanged list is sent again only after a nonzero answer.
    if (SendToMain(VESKMSG_SITE_CHECK_SELECT, static_cast<WPARAM>(m_vRows[index].nNodeId), 0) != 0)
        SendToMain(VESKMSG_SITE_CHECK_OUTLINE, 0, reinterpret_cast<LPARAM>(&m_vRed)); // a new scene's plan
}
