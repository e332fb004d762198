// What the static-like controls share: text, back and flash colours, the
// click switch screens set after creation, the 200 ms click flash and the
// notification to the dialog.
#pragma once

#include "window/wnd.h"

class CVeskStnCtrl : public CWnd
{
public:
    // Screens set it directly after creation to make the control clickable.
    BOOL m_bEnableStnClick = FALSE;

    virtual void SetTextColor(COLORREF cr);
    virtual void SetBackColor(COLORREF cr);
    void SetSelectedColor(COLORREF cr) { m_crSelected = cr; }
    void EnableStnClick(BOOL bEnable) { m_bEnableStnClick = bEnable; }
    void SetFontSize(int nFontSize);
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetBackColor() const { return m_crBack; }

protected:
    // The control's reaction to a click while clicks are enabled; the
    // default is the flash and UM_STN_CLICKED.
    virtual void OnStnClick();
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void FillBack(QPainter &dc);
    // Sends msg to the parent dialog with the control id.
    void NotifyParent(UINT msg, LPARAM lParam);
    UINT_PTR FlashTimerId() const { return static_cast<UINT_PTR>(GetDlgCtrlID() + 9000); }
    virtual BOOL IsFontItalicWhenNew() const { return FALSE; }

    COLORREF m_crText = 0;
    COLORREF m_crBack = VESK_TRANSPARENT;
    COLORREF m_crSelected = RGB(80, 80, 80);
    COLORREF m_crSavedBack = VESK_TRANSPARENT;
    BOOL m_bFlashing = FALSE;
};
