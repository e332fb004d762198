// One item (scan node) or mark (wall feature) of the layout widget. A plain
// record that the screens copy whole in and out of the widget.
#pragma once

#include "window/win_types.h"

// The current selection; kept in the record but not drawn.
constexpr DWORD LAYOUT_MASK_SELECTED = 0x1;
// The item is drawn with a red lower half.
constexpr DWORD LAYOUT_MASK_ALERT = 0x2;
// The item is drawn with a red ring around it (a node the site check finds red).
constexpr DWORD LAYOUT_MASK_OUTLINE = 0x10;
// The item is drawn with a white ring outside any other (the node picked from a list).
constexpr DWORD LAYOUT_MASK_FOCUS = 0x20;

struct _VeskLayoutItem {
    // Items: 1 and 2 draw a coloured quarter. Marks: 1 blue, 2 green, 3 yellow.
    int nType = 0;
    int nReserved1 = 0;
    // Item centre, or a mark's first end; stored without the pan offset.
    int x = 0;
    int y = 0;
    // A mark's second end.
    int x2 = 100;
    int y2 = 20;
    // Items: index of the item this one points to, -1 for none.
    int nLink = -1;
    DWORD dwMask = 0;
    char szText[20] = {};
    COLORREF crColor = 0;
    int nReserved2 = 0;
    // The caller's data; the widget never follows it.
    void *pData = nullptr;
};
