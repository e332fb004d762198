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
// 0x00BBGGRR, as the design's colour values are written.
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
