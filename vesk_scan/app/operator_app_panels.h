// The panel table: the process-wide slots through which every part reaches
// the console's panels (to send them messages, to disable them while a
// modal dialog is up). Filled by the main screen at its initialisation.
#pragma once

#include "window/win_types.h"

class CWnd;

enum PanelSlot {
    PANEL_MAIN_MENU = 0,
    PANEL_PROJECT_CTRL_MENU = 1,
    PANEL_OPERATOR_DLG = 2,
    PANEL_PROJECT_MNGR = 5,
    PANEL_PRE_EDIT_MENU = 6,
    PANEL_COUNT = 7,
};

// Empties every slot.
void AllocPanelTable();
void SetPanel(int nSlot, CWnd *pWnd);
// Null for an empty or invalid slot.
CWnd *GetPanel(int nSlot);
// The slot's window handle, for other threads; null when empty.
HWND GetPanelHwnd(int nSlot);
