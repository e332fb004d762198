/*
 * Wraps the pop-up menu dialog: it builds the dialog with the given entries and position, sets its
 * back colour and runs it modally.
 */
#include "controls/vesk_pop_menu.h"

#include "controls/pop_menu_dlg.h"

int VeskUI_PopMenu(CWnd *owner, int menuId, CVeskMenuItemArray &items, DWORD data, COLORREF backColor, int width,
                   CPoint *at, int fontSize, int infoOnly)
{
    // (-1, -1) asks for the pointer position.
    CPoint where = at ? *at : CPoint(-1, -1);
    CVeskPopMenuDlg dlg(owner, menuId, items, data, width == -1 ? 200 : width, where, fontSize, infoOnly);
    dlg.SetBackColor(backColor);
    dlg.DoModal();
    // DoModal's result is not passed on.
    return 1;
}

int VeskUI_PopInfoBox(CWnd *owner, int menuId, CVeskMenuItemArray &items, DWORD data, COLORREF backColor, int width)
{
    return VeskUI_PopMenu(owner, menuId, items, data, backColor, width, nullptr, 20, 1);
}
