// The library's free functions: start-up and text measuring.
#pragma once

#include "window/wnd.h"

#include <string>

// Prepares the library's drawing once per process (later calls do nothing);
// the folder is not used. Always 1.
int VeskUI_Initialize(const char *folder);
// Width in pixels of text in the window's font, else its parent's; -1 when
// neither has a font.
int VeskUI_MeasureString(HWND window, const std::string &text);
// Sets the window text to text preceded by as many blanks as centre it.
void VeskUI_FillStringCenterAligned(CWnd *window, const std::string &text);
