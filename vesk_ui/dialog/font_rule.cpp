#include "dialog/font_rule.h"

void VeskApplyFontSize(CWnd &wnd, int nFontSize, BOOL bItalicWhenNew)
{
    if (nFontSize == -1)
        return;
    VeskFont font;
    if (wnd.HasFont()) {
        font = wnd.GetFont();
    } else {
        // "Arial" on Windows; here the CJK-capable default family.
        font.nWeight = 700;
        font.bItalic = bItalicWhenNew != FALSE;
    }
    font.nHeight = nFontSize;
    wnd.SetFont(font);
}
