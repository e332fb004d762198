// CWnd: the C++ window object that controls and dialogs derive from. It
// wraps one toolkit widget (created by CreateWnd, destroyed by DestroyWindow
// or with the object) and turns the widget's events into virtual handlers.
//
// Ownership: the CWnd object owns its widget. A widget destroyed by its
// parent first detaches from its CWnd, so the object only loses its handle.
// Derived classes handle messages by overriding WindowProc (call the base for
// the rest) and the On... handlers. All calls belong to the GUI thread except
// those of win_api.h, which take a handle.
#pragma once

#include "window/win_api.h"

#include <string>

class QWidget;
class QPainter;
class VeskWidget;

// Window styles the layer understands.
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000u;

// Mouse key flags of the button handlers.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// A font by height, as LOGFONT heights are given: a positive height is the
// character cell in pixels (ascent + descent), a negative one the em size.
// An empty family means the default sans-serif family.
struct VeskFont {
    std::string family;
    int nHeight = 0;
    int nWeight = 400;
    bool bItalic = false;
};

class CWnd
{
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd &) = delete;
    CWnd &operator=(const CWnd &) = delete;

    // Creates the window: a child of pParent when dwStyle has WS_CHILD,
    // otherwise a borderless top-level window owned by pParent (if any).
    BOOL CreateWnd(CWnd *pParent, const CRect &rect, UINT nID, DWORD dwStyle);
    BOOL DestroyWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd *FromHandle(HWND hWnd);
    CWnd *GetParent() const { return m_pParent; }
    int GetDlgCtrlID() const { return m_nID; }
    void SetDlgCtrlID(int nID) { m_nID = nID; }
    DWORD GetStyle() const { return m_dwStyle; }

    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable);
    BOOL IsWindowEnabled() const;
    BOOL MoveWindow(int x, int y, int cx, int cy, BOOL bRepaint = TRUE);
    void GetClientRect(CRect *pRect) const;
    // In screen coordinates.
    void GetWindowRect(CRect *pRect) const;
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(const CRect *pRect, BOOL bErase = TRUE);
    void UpdateWindow();
    virtual void SetWindowText(const std::string &text);
    virtual std::string GetWindowText() const;

    BOOL HasFont() const { return m_bHasFont; }
    const VeskFont &GetFont() const { return m_font; }
    void SetFont(const VeskFont &font, BOOL bRedraw = TRUE);

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT uElapse);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // The toolkit widget, for the library's own drawing code.
    QWidget *GetWidget() const;

    // Every message reaches the window here; the default dispatches the
    // ones the layer knows to the On... handlers and answers 0.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Called for keyboard messages of this window and its children before
    // they are handled; TRUE swallows the message.
    virtual BOOL PreTranslateMessage(MSG *pMsg);

    // Event entry points used by the widget; not for screens.
    void DispatchPaint(QPainter &dc);
    void DispatchMouse(UINT msg, UINT nFlags, CPoint point);
    void DispatchResize(int cx, int cy);
    void DetachWidget();

protected:
    virtual void OnCreate() {}
    virtual void OnPaint(QPainter &dc);
    virtual void OnTimer(UINT_PTR nIDEvent);
    virtual void OnClose();
    virtual void OnSize(int cx, int cy);
    virtual void OnLButtonDown(UINT nFlags, CPoint point);
    virtual void OnLButtonUp(UINT nFlags, CPoint point);
    virtual void OnLButtonDblClk(UINT nFlags, CPoint point);
    virtual void OnRButtonDown(UINT nFlags, CPoint point);
    virtual void OnRButtonUp(UINT nFlags, CPoint point);
    virtual void OnMouseMove(UINT nFlags, CPoint point);
    virtual void OnFontChanged() {}
    // Whether mouse input on the window's own surface is taken; a FALSE
    // lets it pass to nothing (the dialog background's hit test).
    virtual BOOL TakesMouseInput() const { return TRUE; }

private:
    HWND m_hWnd = nullptr;
    VeskWidget *m_pWidget = nullptr;
    CWnd *m_pParent = nullptr;
    int m_nID = 0;
    DWORD m_dwStyle = 0;
    BOOL m_bHasFont = FALSE;
    VeskFont m_font;

    friend class VeskWidget;
};
