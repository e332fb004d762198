// One cell of the thumbnail grid: picture file, label, check state and
// overlay badges. A plain record the screens fill and hand over whole.
#pragma once

#include "window/win_types.h"

// dwFlags bits.
constexpr DWORD LISTCTRL_FLAG_OVERLAYS = 0x1; // draw the badges of dwOverlays
constexpr DWORD LISTCTRL_FLAG_CHECKED = 0x2;

struct _VeskListCtrlItem {
    DWORD dwFlags = 0;
    // Bit k set: draw overlay picture k.
    DWORD dwOverlays = 0;
    char szText[128] = {};
    char szImage[256] = {};
    void *pUserData = nullptr;
};
