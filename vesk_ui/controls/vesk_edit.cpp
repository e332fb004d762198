/*
 * Wraps a Qt line or plain-text field inside a framed host window. MakeField rebuilds the field
 * whenever the mode changes, carrying the text, read-only state, font and colours over. Text calls
 * go to whichever field exists and fall back to the window text before creation. The host paints
 * only the back colour and the frame, and OnSize keeps the field inset by two pixels.
 */
#include "controls/vesk_edit.h"

#include "dialog/font_rule.h"
#include "window/qt_bridge.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <algorithm>

namespace
{

// The field lies this far inside the frame.
constexpr int kFrameInset = 2;

// For a 100x30 host the field is (2,2) with size 96x26; a host narrower than 4 pixels gives width
// 0.
QRect FieldRect(int cx, int cy)
{
    return QRect(kFrameInset, kFrameInset, std::max(0, cx - 2 * kFrameInset), std::max(0, cy - 2 * kFrameInset));
}

} // namespace

QWidget *CVeskEdit::Field() const
{
    return m_bMultiline ? static_cast<QWidget *>(m_pMulti) : static_cast<QWidget *>(m_pLine);
}

void CVeskEdit::OnCreate()
{
    // The multi-line style bit chosen at creation picks the first field kind.
    m_bMultiline = (GetStyle() & 0x0004u) != 0; // ES_MULTILINE
    MakeField();
}

void CVeskEdit::MakeField()
{
    QWidget *host = GetWidget();
    if (!host)
        return;
    // Read before the old fields are deleted, because GetWindowText takes the text from whichever
    // field exists.
    std::string text = GetWindowText();
    delete m_pLine;
    delete m_pMulti;
    m_pLine = nullptr;
    m_pMulti = nullptr;
    if (m_bMultiline) {
        m_pMulti = new QPlainTextEdit(host);
        m_pMulti->setFrameShape(QFrame::NoFrame);
        m_pMulti->setPlainText(ToQString(text));
        m_pMulti->setReadOnly(m_bReadOnly);
    } else {
        m_pLine = new QLineEdit(host);
        m_pLine->setFrame(false);
        m_pLine->setText(ToQString(text));
        m_pLine->setReadOnly(m_bReadOnly);
    }
    // Field() is never null here, because one of the two fields was just created.
    Field()->setGeometry(FieldRect(host->width(), host->height()));
    if (HasFont())
        Field()->setFont(ToQFont(GetFont()));
    ApplyColors();
    Field()->show();
}

void CVeskEdit::ApplyColors()
{
    QWidget *f = Field();
    if (!f)
        return;
    QPalette pal = f->palette();
    pal.setColor(QPalette::Text, ToQColor(m_crText));
    // A transparent back leaves the field unfilled, so the host's painting shows through; the
    // plain-text viewport needs the same switch.
    pal.setColor(QPalette::Base, m_crBack == VESK_TRANSPARENT ? QColor(Qt::transparent) : ToQColor(m_crBack));
    f->setPalette(pal);
    f->setAutoFillBackground(m_crBack != VESK_TRANSPARENT);
    if (m_pMulti)
        m_pMulti->viewport()->setAutoFillBackground(m_crBack != VESK_TRANSPARENT);
    f->update();
    Invalidate(); // the frame
}

void CVeskEdit::SetTextColor(COLORREF cr)
{
    m_crText = cr;
    ApplyColors();
}

void CVeskEdit::SetBackColor(COLORREF cr)
{
    m_crBack = cr;
    ApplyColors();
}

// Upright: slanted CJK text is hard to read on a tablet.
void CVeskEdit::SetFontSize(int nFontSize)
{
    VeskApplyFontSize(*this, nFontSize, FALSE);
}

// The frame in the text colour, half covered, on the field's back colour.
void CVeskEdit::OnPaint(QPainter &dc)
{
    CRect rc;
    GetClientRect(&rc);
    // Below 2 pixels the frame rectangle would have no inside, so nothing is drawn.
    if (rc.Width() < 2 || rc.Height() < 2)
        return;
    if (m_crBack != VESK_TRANSPARENT)
        dc.fillRect(ToQRect(rc), ToQColor(m_crBack));
    QColor frame = ToQColor(m_crText);
    frame.setAlpha(150);
    dc.setPen(QPen(frame, 1));
    dc.drawRect(0, 0, rc.Width() - 1, rc.Height() - 1);
}

void CVeskEdit::OnFontChanged()
{
    if (Field())
        Field()->setFont(ToQFont(GetFont()));
}

void CVeskEdit::EnableMultilineDiplay(BOOL bEnable)
{
    // Both flags are compared as true or false, so any nonzero values count as the same mode and
    // the field is not rebuilt.
    if ((bEnable != FALSE) == (m_bMultiline != FALSE))
        return;
    std::string text = GetWindowText();
    m_bMultiline = bEnable ? TRUE : FALSE;
    MakeField();
    SetWindowText(text);
}

void CVeskEdit::SetReadOnly(BOOL bReadOnly)
{
    m_bReadOnly = bReadOnly;
    if (m_pLine)
        m_pLine->setReadOnly(bReadOnly);
    if (m_pMulti)
        m_pMulti->setReadOnly(bReadOnly);
}

void CVeskEdit::SetWindowText(const std::string &text)
{
    // Before the field exists the text goes to the window, where MakeField picks it up.
    if (m_pLine)
        m_pLine->setText(ToQString(text));
    else if (m_pMulti)
        m_pMulti->setPlainText(ToQString(text));
    else
        CWnd::SetWindowText(text);
}

std::string CVeskEdit::GetWindowText() const
{
    if (m_pLine)
        return ToStdString(m_pLine->text());
    if (m_pMulti)
        return ToStdString(m_pMulti->toPlainText());
    return CWnd::GetWindowText();
}

void CVeskEdit::OnSize(int cx, int cy)
{
    if (Field())
        Field()->setGeometry(FieldRect(cx, cy));
}
