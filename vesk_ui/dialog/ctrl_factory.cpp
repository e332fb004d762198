/*
 * Turns a control record into a live control. VeskCreateCtrl picks a maker by kind. Each maker
 * creates the object and its window at the record's rectangle, then applies whichever of the
 * record's colours and font size that kind accepts. The caller receives ownership, and an unknown
 * kind gives null.
 */
#include "dialog/ctrl_factory.h"

#include "controls/vesk_edit.h"
#include "controls/vesk_image.h"
#include "controls/vesk_multi_image.h"
#include "controls/vesk_pie_bar.h"
#include "controls/vesk_progress_bar.h"
#include "controls/vesk_static.h"
#include "controls/vesk_switch.h"
#include "dialog/font_rule.h"
#include "layout/layout.h"
#include "lists/list.h"
#include "lists/list_ctrl.h"

namespace
{

constexpr DWORD kChildVisible = WS_CHILD | WS_VISIBLE;
// These bits are ORed into the edit's style only for the multi-line kind.
constexpr DWORD kEditMultiline = 0x0004u | 0x0040u | 0x1000u; // ES_MULTILINE, ES_AUTOVSCROLL, ES_WANTRETURN

// x and y are the top-left corner and cx and cy the size: x 10 with cx 50 gives left 10 and right
// 60.
CRect RecordRect(const _VeskCtrl &r)
{
    return CRect(r.x, r.y, r.x + r.cx, r.y + r.cy);
}

// The window is created before any setter runs, so the setters act on an existing window.
template <typename T> std::unique_ptr<T> Make(const _VeskCtrl &r, int nID, CWnd *pParent, DWORD dwStyle = kChildVisible)
{
    auto ctrl = std::make_unique<T>();
    ctrl->CreateWnd(pParent, RecordRect(r), static_cast<UINT>(nID), dwStyle);
    return ctrl;
}

// Static-like controls take text colour, back colour and font size.
template <typename T> std::unique_ptr<CWnd> MakeStn(const _VeskCtrl &r, int nID, CWnd *pParent, bool bTextAndFont)
{
    auto ctrl = Make<T>(r, nID, pParent);
    // The image, pie bar and multi-image makers pass false and get only the back colour.
    if (bTextAndFont)
        ctrl->SetTextColor(r.crText);
    ctrl->SetBackColor(r.crBack);
    if (bTextAndFont)
        ctrl->SetFontSize(r.nFontSize);
    return ctrl;
}

std::unique_ptr<CWnd> MakeEdit(const _VeskCtrl &r, int nID, CWnd *pParent, bool bMultiline)
{
    auto ctrl = Make<CVeskEdit>(r, nID, pParent, kChildVisible | (bMultiline ? kEditMultiline : 0));
    ctrl->SetTextColor(r.crText);
    ctrl->SetBackColor(r.crBack);
    ctrl->SetFontSize(r.nFontSize);
    return ctrl;
}

std::unique_ptr<CWnd> MakeProgress(const _VeskCtrl &r, int nID, CWnd *pParent)
{
    auto ctrl = Make<CVeskProgressBar>(r, nID, pParent);
    ctrl->SetBackColor(r.crBack);
    // The text colour is the bar's fill colour.
    ctrl->SetTextColor(r.crText);
    return ctrl;
}

std::unique_ptr<CWnd> MakeList(const _VeskCtrl &r, int nID, CWnd *pParent)
{
    auto ctrl = Make<CVeskList>(r, nID, pParent);
    // The text, back and line colours come from the record; the third colour is fixed at 0x808080.
    ctrl->SetDefaultColor(r.crText, r.crBack, 0x808080, r.crLine);
    return ctrl;
}

std::unique_ptr<CWnd> MakeLayout(const _VeskCtrl &r, int nID, CWnd *pParent)
{
    auto ctrl = Make<CVeskLayout>(r, nID, pParent);
    ctrl->SetTextColor(r.crText);
    ctrl->SetBackColor(r.crBack);
    return ctrl;
}

std::unique_ptr<CWnd> MakeListCtrl(const _VeskCtrl &r, int nID, CWnd *pParent)
{
    auto ctrl = Make<CVeskListCtrl>(r, nID, pParent);
    ctrl->SetTextColor(r.crText);
    ctrl->SetBackColor(r.crBack);
    return ctrl;
}

} // namespace

std::unique_ptr<CWnd> VeskCreateCtrl(const _VeskCtrl &r, int nID, CWnd *pParent)
{
    switch (r.nKind) {
    case CTRLKIND_EDIT:
        // The single-line and multi-line kinds differ only in their style bits.
        return MakeEdit(r, nID, pParent, false);
    case CTRLKIND_EDIT_MULTILINE:
        return MakeEdit(r, nID, pParent, true);
    case CTRLKIND_STATIC:
        return MakeStn<CVeskStatic>(r, nID, pParent, true);
    case CTRLKIND_SWITCH:
        return MakeStn<CVeskSwitch>(r, nID, pParent, true);
    case CTRLKIND_LIST:
        return MakeList(r, nID, pParent);
    case CTRLKIND_PROGRESS:
        return MakeProgress(r, nID, pParent);
    case CTRLKIND_LAYOUT:
        return MakeLayout(r, nID, pParent);
    case CTRLKIND_LISTCTRL:
        return MakeListCtrl(r, nID, pParent);
    case CTRLKIND_IMAGE:
        return MakeStn<CVeskImage>(r, nID, pParent, false);
    case CTRLKIND_PIEBAR:
        return MakeStn<CVeskPieBar>(r, nID, pParent, false);
    case CTRLKIND_MULTIIMAGE:
        return MakeStn<CVeskMultiImage>(r, nID, pParent, false);
    default:
        // Kinds 8 and 9, and any other unlisted value, end up here.
        return nullptr;
    }
}
