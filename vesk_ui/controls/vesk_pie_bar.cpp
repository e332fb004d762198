#include "controls/vesk_pie_bar.h"

#include "window/qt_bridge.h"

#include <QPainter>

namespace
{

constexpr DWORD kPressedArgb = 0xFF000050;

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
    p.setBrush(m_bPressed ? ArgbToQColor(kPressedArgb) : ToQColor(m_cr1));
    p.drawEllipse(QRectF(d, d, w - 2 * d, h - 2 * d));
    if (!m_strText.empty()) {
        QFont font(VeskDefaultFontFamily());
        font.setPixelSize(19); // 14 points at 96 dots per inch
        p.setFont(font);
        p.setPen(ArgbToQColor(kPressedArgb));
        // The 100 x 24 text box sits on the centre, over the inner disc.
        QRect textBox((w - 100) / 2, (h - 24) / 2, 100, 24);
        p.setClipRect(textBox);
        p.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, ToQString(m_strText));
    }
    p.end();
    dc.drawImage(0, 0, canvas);
}
