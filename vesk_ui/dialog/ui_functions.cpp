/*
 * Holds the library's start-up, which sets the application font once, and helpers that measure
 * text or pad it with blanks to centre it.
 */
#include "dialog/ui_functions.h"

#include "window/qt_bridge.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace
{

int TextWidth(const QFont &font, const std::string &text)
{
    return QFontMetrics(font).horizontalAdvance(ToQString(text));
}

} // namespace

int VeskUI_Initialize(const char *)
{
    static bool bDone = false;
    // Without an application object it returns before marking itself done, so a later call can
    // still set the font.
    if (bDone || !QApplication::instance())
        return 1;
    bDone = true;
    // Texts are Chinese: the whole library draws in the CJK sans-serif family.
    QFont font(VeskDefaultFontFamily());
    font.setPixelSize(12);
    QApplication::setFont(font);
    return 1;
}

int VeskUI_MeasureString(HWND window, const std::string &text)
{
    CWnd *pWnd = CWnd::FromHandle(window);
    if (!pWnd)
        return -1;
    if (pWnd->HasFont())
        return TextWidth(ToQFont(pWnd->GetFont()), text);
    CWnd *pParent = pWnd->GetParent();
    if (pParent && pParent->HasFont())
        return TextWidth(ToQFont(pParent->GetFont()), text);
    return -1;
}

void VeskUI_FillStringCenterAligned(CWnd *window, const std::string &text)
{
    if (!window || !window->GetWidget())
        return;
    QFont font = window->GetWidget()->font();
    CRect rc;
    window->GetClientRect(&rc);
    int nBlank = TextWidth(font, "  ");
    // A client width of 200, text of 80 and a double blank of 8 give 15 single blanks, about half
    // the spare 120 pixels.
    int n = nBlank > 0 ? (rc.Width() - TextWidth(font, text)) / nBlank : 0;
    // Text too wide to pad is set unchanged.
    window->SetWindowText(n < 1 ? text : std::string(static_cast<size_t>(n), ' ') + text);
}
