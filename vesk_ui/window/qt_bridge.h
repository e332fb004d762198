// Conversions between the layer's plain values and the toolkit's, for the
// library's drawing code (not for the program's core).
#pragma once

#include "window/wnd.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

// The CJK-capable sans-serif family the library draws text in.
inline const char *VeskDefaultFontFamily()
{
    return "Noto Sans CJK SC";
}

inline QColor ToQColor(COLORREF c)
{
    return QColor(static_cast<int>(GetRValue(c)), static_cast<int>(GetGValue(c)), static_cast<int>(GetBValue(c)));
}

// 0xAARRGGBB as GDI+ colours are written.
inline QColor ArgbToQColor(DWORD argb)
{
    return QColor::fromRgba(argb);
}

inline QRect ToQRect(const CRect &r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

inline QString ToQString(const std::string &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string ToStdString(const QString &s)
{
    return s.toUtf8().toStdString();
}

QFont ToQFont(const VeskFont &font);
