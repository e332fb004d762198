// CVeskLayout: the floor-plan canvas of the main screen. Draws a background
// picture with the scan nodes (numbered discs, optionally linked by arrowed
// lines) and the wall marks over it, and turns touches into notifications to
// the parent dialog: item clicked, held (500 ms, decided at release), dragged
// (released at least the drag distance away), right-clicked, and canvas
// clicked. Marks are edited in the widget itself: grab an end, release it
// elsewhere.
#pragma once

#include "layout/layout_model.h"
#include "window/wnd.h"

#include <memory>
#include <string>

class CVeskLayout : public CWnd, public CVeskLayoutModel
{
public:
    CVeskLayout();
    ~CVeskLayout() override;

    void SetTextColor(const COLORREF &color);
    void SetBackColor(const COLORREF &color);
    // Shown during the click flash.
    void SetSelectedColor(const COLORREF &color);
    COLORREF GetBackColor() const { return m_crBack; }

    void EnableDisplayMark(BOOL bEnable);
    BOOL IsDisplayOverlappedEnabled() const;

    // Loads the picture and scales it once to the current client size
    // (aspect ratio not kept). An unreadable file leaves no background.
    void SetBackImage(const std::string &strPath);
    void SetItemOverlappedImage(const char *pszPath);
    // Stored only: the transformed copy does not depend on them.
    void SetOverlappedDisplayMode(int nMode1, int nMode2, float fMode3);

    // Hold time: a press released unmoved after this long is a hold.
    static constexpr DWORD HOLD_MS = 500;
    // How far (Manhattan length) a release must lie from its press to be a
    // drag: the toolkit's start-drag distance, grown on dense screens where a
    // finger's jitter spans more pixels.
    int GetDragDistance() const;
    // The item's disc as drawn, in screen coordinates; FALSE for an invalid index.
    BOOL GetItemScreenRect(int index, CRect &rc) const;
    // The flash timer id is the control id plus this.
    static constexpr UINT_PTR FLASH_TIMER_BASE = 9000;
    static constexpr UINT FLASH_MS = 200;

    BOOL m_bEnableStnClick = FALSE;
    BOOL m_bDisplayMark = FALSE;
    BOOL m_bDisplayOverlapped = FALSE;
    BOOL m_bDrawConnectionLine = FALSE;
    BOOL m_bMovable = FALSE;

protected:
    void OnPaint(QPainter &dc) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnRButtonDown(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;

private:
    bool IsDrag(CPoint point) const;
    void ItemButtonUp(CPoint point);
    void MarkButtonUp(CPoint point);
    void NotifyParent(UINT msg, int nIndex);
    void StartClickFlash();
    void SetCrossCursor(bool bCross);

    COLORREF m_crText = 0;
    COLORREF m_crBack = VESK_TRANSPARENT;
    COLORREF m_crSelected = 0;
    COLORREF m_crSavedBack = 0;
    BOOL m_bFlashing = FALSE;

    // Pictures, kept out of the header's includes.
    struct Pictures;
    std::unique_ptr<Pictures> m_pPictures;
    int m_nOverlapMode1 = 0;
    int m_nOverlapMode2 = 0;
    float m_fOverlapMode3 = 0.0f;
    std::string m_strBackImagePath;

    // Gesture of one press, reset at every left button up.
    DWORD m_dwDownTick = 0;
    int m_nGrabbedEnd = 0;
    int m_nGrabbedMark = -1;
    int m_nPressedItem = -1;
    CPoint m_ptDown;
};
