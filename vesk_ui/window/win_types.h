// Plain value types shared by VeskControls and the program. No toolkit
// header may be included here: the program's core folders include this.
#pragma once

#include <cstdint>

using BOOL = int;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using UINT = unsigned int;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
// 0x00BBGGRR, as the console's colour values are written.
using COLORREF = std::uint32_t;

// A window handle: opaque to everybody but the window layer.
struct VeskWnd;
using HWND = VeskWnd *;

constexpr UINT WM_USER = 0x0400;
constexpr UINT IDOK = 1;
constexpr UINT IDCANCEL = 2;

inline constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
inline constexpr unsigned GetRValue(COLORREF c)
{
    return c & 0xFFu;
}
inline constexpr unsigned GetGValue(COLORREF c)
{
    return (c >> 8) & 0xFFu;
}
inline constexpr unsigned GetBValue(COLORREF c)
{
    return (c >> 16) & 0xFFu;
}

// The library's "transparent" colour value.
constexpr COLORREF VESK_TRANSPARENT = 0xFFFFFFFFu;

struct CPoint {
    int x = 0;
    int y = 0;
    CPoint() = default;
    CPoint(int px, int py) : x(px), y(py) {}
    bool operator==(const CPoint &o) const = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    CSize() = default;
    CSize(int w, int h) : cx(w), cy(h) {}
    bool operator==(const CSize &o) const = default;
};

// left/top inclusive, right/bottom exclusive, as window rectangles are.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    CRect() = default;
    CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    BOOL PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const CRect &o) const = default;
};
