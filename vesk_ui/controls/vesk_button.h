// CVeskButton: an owner-drawn flat button with a text, an optional picture
// and its colours. A click flashes it for 200 ms and sends WM_COMMAND (the
// button's id, BN_CLICKED) to the parent.
#pragma once

#include "window/wnd.h"

#include <QImage>

constexpr UINT WM_COMMAND = 0x0111;

class CVeskButton : public CWnd
{
public:
    void SetImage(const char *path);
    void SetColors(COLORREF crText, COLORREF crBack, COLORREF crPressed);
    void SetTooltipText(const std::string &text);
    BOOL IsPressed() const { return m_bPressed || m_bFlashing; }

protected:
    void OnPaint(QPainter &dc) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    UINT_PTR FlashTimerId() const { return static_cast<UINT_PTR>(GetDlgCtrlID() + 9000); }

    QImage m_image;
    COLORREF m_crText = 0x00FFFFFF;
    COLORREF m_crBack = 0x00282828;
    COLORREF m_crPressed = 0x00505050;
    BOOL m_bPressed = FALSE;
    BOOL m_bFlashing = FALSE;
};
