// CPreEditMenu: the left-hand panel (panel slot 6) from which the operator
// places door, window and mirror marks on the floor plan. It alternates with
// the scan control menu; the marks themselves are the main screen's.
#pragma once

#include "dialog/vesk_dialog.h"

class CPreEditMenu : public CVeskDialog
{
public:
    enum {
        IDC_BACK = 100,
        IDC_DOOR_IMAGE = 110,
        IDC_DOOR = 111,
        IDC_WINDOW_IMAGE = 112,
        IDC_WINDOW = 113,
        IDC_MIRROR_IMAGE = 114,
        IDC_MIRROR = 115,
    };

    explicit CPreEditMenu(CWnd *pParent = nullptr);

    CWnd *GetCtrl(int id) const;

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    void OnMenuItemClicked(int item, long data) override;
    // The window system's close never ends the program.
    void OnClose() override {}
};
