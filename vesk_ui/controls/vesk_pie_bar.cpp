#include "controls/vesk_pie_bar.h"

#include "window/qt_bridge.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace
{

constexpr DWORD kPressedArgb = 0xFF000050;
constexpr double kMinContrast = 4.5;

double Luminance(const QColor &c)
{
    auto Linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text is dark blue, readable on the light centres screens mostly use;
// on a dark centre it turns white so that it can still be read.
QColor TextColourOn(const QColor &centre)
{
    QColor dark = ArgbToQColor(kPressedArgb);
    if (Contrast(dark, centre) >= kMinContrast)
        return dark;
    return Qt::white;
}

} // namespace

void CVeskPieBar::SetText(const std::string &text, BOOL bRepaint)
{
    m_strText = text;
    if (bRepaint)
        Invalidate();
}

void CVeskPieBar::SetSelectedColor(COLORREF c1, COLORREF c2, COLORREF c3, float fValue, float fRing)
{
    m_cr1 = c1;
    m_cr2 = c2;
    m_cr3 = c3;
    m_fValue = fValue;
    m_fRing = fRing;
}

void CVeskPieBar::OnStnClick()
{
    SetTimer(FlashTimerId(), 500);
    m_bPressed = TRUE;
    UpdateWindow();
    NotifyParent(UM_STN_CLICKED, 0);
}

void CVeskPieBar::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != FlashTimerId())
        return;
    KillTimer(nIDEvent);
    m_bPressed = FALSE;
    Invalidate();
}

void CVeskPieBar::OnPaint(QPainter &dc)
{
    FillBack(dc);
    CRect rc;
    GetClientRect(&rc);
    int w = rc.Width();
    int h = rc.Height();
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Degrees clockwise from the positive x axis; the toolkit counts the
    // other way in sixteenths.
    int a = static_cast<int>(m_fValue * 3.6f);
    QRectF box(0, 0, w, h);
    p.setBrush(ToQColor(m_cr2));
    p.drawPie(box, 0, -a * 16);
    p.setBrush(ToQColor(m_cr3));
    p.drawPie(box, -a * 16, -(360 - a) * 16);
    int d = static_cast<int>(h * m_fRing / 200.0f);
    const QColor centre = m_bPressed ? ArgbToQColor(kPressedArgb) : ToQColor(m_cr1);
    p.setBrush(centre);
    p.drawEllipse(QRectF(d, d, w - 2 * d, h - 2 * d));
    if (!m_strText.empty()) {
        QFont font(VeskDefaultFontFamily());
        font.setPixelSize(19); // 14 points at 96 dots per inch
        p.setFont(font);
        p.setPen(TextColourOn(centre));
        // The 100 x 24 text box sits on the centre, over the inner disc.
        QRect textBox((w - 100) / 2, (h - 24) / 2, 100, 24);
        p.setClipRect(textBox);
        p.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, ToQString(m_strText));
    }
    p.end();
    dc.drawImage(0, 0, canvas);
}
