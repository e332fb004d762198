/*
 * Builds a panel with a back bar and three rows, each a picture with a label under it, and turns
 * taps on them into messages to the main screen. A tap on the back bar shows the project control
 * menu again, hides this panel and ends the main screen's mark mode. A tap on a row's picture or
 * its label asks the main screen to add a mark of that row's type.
 */
#include "screens/pre_edit_menu.h"

#include "app/operator_app_panels.h"
#include "app/ui_text.h"
#include "controls/vesk_image.h"
#include "controls/vesk_message_box.h"
#include "controls/vesk_static.h"
#include "screens/main_screen_layout.h"

namespace
{

constexpr COLORREF kBackBar = 0x500000;
constexpr COLORREF kWhite = 0xFFFFFF;

// Mark types of the project model: 1 door, 2 window, 3 mirror.
int MarkType(int id)
{
    // The picture and the label of a row give the same type, so either one adds the same mark; any
    // other id gives 0, which OnStnClicked takes as no mark.
    switch (id) {
    case CPreEditMenu::IDC_DOOR_IMAGE:
    case CPreEditMenu::IDC_DOOR:
        return 1;
    case CPreEditMenu::IDC_WINDOW_IMAGE:
    case CPreEditMenu::IDC_WINDOW:
        return 2;
    case CPreEditMenu::IDC_MIRROR_IMAGE:
    case CPreEditMenu::IDC_MIRROR:
        return 3;
    default:
        return 0;
    }
}

// Returns 0 when the main screen has no window, so a caller cannot tell that case from a zero
// reply.
LRESULT SendToMain(UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND hMain = GetPanelHwnd(PANEL_OPERATOR_DLG);
    return hMain != nullptr ? ::SendMessage(hMain, msg, wParam, lParam) : 0;
}

} // namespace

CPreEditMenu::CPreEditMenu(CWnd *pParent) : CVeskDialog(pParent)
{
    SetBackColor(0);
}

CWnd *CPreEditMenu::GetCtrl(int id) const
{
    // A negative index means the id is not in the control table, and the result is then null.
    int nIndex = CtrlId2Idx(id);
    return nIndex < 0 ? nullptr : GetChild(nIndex);
}

BOOL CPreEditMenu::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width();
    // The back bar spans the full client width, 80 pixels high, one pixel below the top.
    table.push_back({.nKind = CTRLKIND_STATIC,
                     .nID = IDC_BACK,
                     .y = 1,
                     .cx = W,
                     .cy = 80,
                     .nFontSize = 20,
                     .crBack = kBackBar,
                     .crText = kWhite});
    // Rows start 148 pixels apart; each label begins 100 pixels below its row's top, 16 below the
    // 84-pixel picture, and 30 pixels further right.
    const struct {
        int idImage, idText, y;
    } rows[] = {
        {IDC_DOOR_IMAGE, IDC_DOOR, 128}, {IDC_WINDOW_IMAGE, IDC_WINDOW, 276}, {IDC_MIRROR_IMAGE, IDC_MIRROR, 424}};
    for (const auto &r : rows) {
        table.push_back({.nKind = CTRLKIND_IMAGE, .nID = r.idImage, .x = 60, .y = r.y, .cx = 84, .cy = 84});
        table.push_back({.nKind = CTRLKIND_STATIC,
                         .nID = r.idText,
                         .x = 90,
                         .y = r.y + 100,
                         .cx = 100,
                         .cy = 24,
                         .nFontSize = 24,
                         .crText = kWhite});
    }
    return TRUE;
}

BOOL CPreEditMenu::OnPostInitCtrls()
{
    const struct {
        int id;
        const char *pszText;
    } texts[] = {{IDC_BACK, QT_TRANSLATE_NOOP("CPreEditMenu", "\n\n < 返回")},
                 {IDC_DOOR, QT_TRANSLATE_NOOP("CPreEditMenu", "门")},
                 {IDC_WINDOW, QT_TRANSLATE_NOOP("CPreEditMenu", "窗")},
                 {IDC_MIRROR, QT_TRANSLATE_NOOP("CPreEditMenu", "镜")}};
    // The texts go through TrText with the same context they were marked with, so the marked
    // source strings are the ones looked up.
    for (const auto &t : texts)
        if (CWnd *pCtrl = GetCtrl(t.id))
            pCtrl->SetWindowText(TrText("CPreEditMenu", t.pszText));
    const struct {
        int id;
        const char *pszPicture;
    } pictures[] = {
        {IDC_DOOR_IMAGE, "ico/door.png"}, {IDC_WINDOW_IMAGE, "ico/window.png"}, {IDC_MIRROR_IMAGE, "ico/mirror.png"}};
    for (const auto &p : pictures)
        if (auto *pImage = dynamic_cast<CVeskImage *>(GetCtrl(p.id)))
            pImage->SetImage(p.pszPicture);
    // Clicks are turned on for all seven controls, so both a picture and its label reach
    // OnStnClicked.
    for (int id : {IDC_BACK, IDC_DOOR_IMAGE, IDC_DOOR, IDC_WINDOW_IMAGE, IDC_WINDOW, IDC_MIRROR_IMAGE, IDC_MIRROR})
        if (auto *pCtrl = dynamic_cast<CVeskStnCtrl *>(GetCtrl(id)))
            pCtrl->EnableStnClick(TRUE);
    return TRUE;
}

void CPreEditMenu::OnStnClicked(int id)
{
    if (id == IDC_BACK) {
        if (CWnd *pCtrlMenu = GetPanel(PANEL_PROJECT_CTRL_MENU))
            pCtrlMenu->ShowWindow(SW_SHOW);
        ShowWindow(SW_HIDE);
        // wParam 0 ends the mark mode that the project control menu starts with wParam 1 before it
        // shows this panel.
        SendToMain(VESKMSG_SHOW_PROJECT_MARK, 0, 0);
        return;
    }
    if (int nType = MarkType(id))
        SendToMain(VESKMSG_PROJECT_ADD_MARK, static_cast<WPARAM>(nType), 0);
}

// Every menu item gives the same placeholder box.
void CPreEditMenu::OnMenuItemClicked(int, long)
{
    VeskMessageBox("Coming soon", "", 0, 1, nullptr);
}
