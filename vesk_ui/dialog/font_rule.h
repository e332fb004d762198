// The library's font-size rule for controls: -1 leaves the font alone; any
// other size copies the control's font with that height, or, for a control
// without a font, makes a bold font of that height (italic when asked; the
// library's edits ask for upright text).
#pragma once

#include "window/wnd.h"

void VeskApplyFontSize(CWnd &wnd, int nFontSize, BOOL bItalicWhenNew);
