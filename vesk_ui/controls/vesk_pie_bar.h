// CVeskPieBar: a ring whose filled part shows a value 0-100, with a text in
// the middle; a click (while enabled) darkens the centre for 500 ms.
#pragma once

#include "controls/stn_ctrl.h"

#include <string>

class CVeskPieBar : public CVeskStnCtrl
{
public:
    void SetText(const std::string &text, BOOL bRepaint);
    void GetText(std::string &text) const { text = m_strText; }
    // Centre, filled part and rest colours, value and ring width (per cent
    // of half the height); shown at the next paint.
    void SetSelectedColor(COLORREF c1, COLORREF c2, COLORREF c3, float fValue, float fRing);
    using CVeskStnCtrl::SetSelectedColor;
    BOOL IsPressed() const { return m_bPressed; }

protected:
    void OnStnClick() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint(QPainter &dc) override;

private:
    std::string m_strText;
    COLORREF m_cr1 = 0;
    COLORREF m_cr2 = 0;
    COLORREF m_cr3 = 0;
    float m_fValue = 0;
    float m_fRing = 0;
    BOOL m_bPressed = FALSE;
};
