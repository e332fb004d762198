// The library's pop-up menu and information box: a column of text entries
// shown modal at a point. Choosing entry i (from 1) posts
// UM_MENU_ITEM_CLICKED to the owner with wParam (menuId << 16) | i and lParam
// data, after the menu has closed. Moving the pointer away from the menu
// closes it without a choice.
#pragma once

#include "window/wnd.h"

#include <vector>

struct _VeskMenuItem {
    int bDisabled = 0; // shown, but cannot be chosen
    char szMenuText[64] = {};
    int nParam1 = -1; // not read by the library
    int nParam2 = 0;  // not read by the library
};

using CVeskMenuItemArray = std::vector<_VeskMenuItem>;

// width -1 means 200; at null means at the pointer (so does a -1
// coordinate). Always 1.
int VeskUI_PopMenu(CWnd *owner, int menuId, CVeskMenuItemArray &items, DWORD data, COLORREF backColor, int width,
                   CPoint *at, int fontSize, int infoOnly);
// The same column with no entry to choose, at the pointer, font size 20.
int VeskUI_PopInfoBox(CWnd *owner, int menuId, CVeskMenuItemArray &items, DWORD data, COLORREF backColor, int width);
