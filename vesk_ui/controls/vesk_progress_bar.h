// CVeskProgressBar: a smooth bar in the text colour on the back colour; a
// click (while enabled) reports UM_STN_CLICKED without a flash.
#pragma once

#include "controls/stn_ctrl.h"

// The progress bar messages screens may send instead of calling.
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
constexpr UINT PBM_SETBKCOLOR = 0x2001;

class CVeskProgressBar : public CVeskStnCtrl
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetRange32(int nLower, int nUpper);
    int SetPos(int nPos); // returns the previous position
    int GetPos() const { return m_nPos; }

protected:
    void OnStnClick() override;
    void OnPaint(QPainter &dc) override;

private:
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
};
