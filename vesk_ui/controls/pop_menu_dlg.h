// The dialog behind VeskUI_PopMenu; internal to the library.
#pragma once

#include "controls/vesk_pop_menu.h"
#include "dialog/vesk_round_dialog.h"

// A popup menu dialog. It sizes itself to the widest measured entry and clamps to the screen. A
// click posts UM_MENU_ITEM_CLICKED to the owner, with the menu id in the high 16 bits, the entry
// number in the low bits and dwData as lParam. A 100 ms timer cancels it once the pointer has
// moved outside.
class CVeskPopMenuDlg : public CVeskRoundDialog
{
public:
    CVeskPopMenuDlg(CWnd *pOwner, int nMenuId, const CVeskMenuItemArray &items, DWORD dwData, int nWidth, CPoint at,
                    int nFontSize, int bInfoOnly);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    int MeasureWidestEntry();
    void CancelIfPointerLeft();

    HWND m_hOwner;
    int m_nMenuId;
    CVeskMenuItemArray m_items;
    DWORD m_dwData;
    int m_nFontSize;
    int m_bInfoOnly;
    CPoint m_at;
    CPoint m_pointerAtOpen;
};
