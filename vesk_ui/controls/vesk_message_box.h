// The library's message box: a text with one ("确定") or two ("确定",
// "取消") large buttons, shown modal. The listed windows are disabled while
// it is up; those that were disabled before stay disabled after it.
#pragma once

#include "window/win_types.h"

#include <vector>

// type 0: OK only; 1, 3, 4: OK and Cancel; 2 and above 4: no button and no
// text (cannot be closed). Returns IDOK or IDCANCEL. The caption is not shown.
// Without atCursor the box is centred on the screen, or kept off what a
// living CVeskMessageBoxAvoid names (controls/message_box_place.h).
int VeskMessageBox(const char *text, const char *caption, UINT type, int atCursor, std::vector<HWND> *windows);
int VeskMessageBoxEX(const char *text, const char *caption, UINT type, int width, int height, int atCursor,
                     std::vector<HWND> *windows);
