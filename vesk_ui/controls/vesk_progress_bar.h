// CVeskProgressBar: a smooth bar in the text colour on the back colour; a
// click (while enabled) reports UM_STN_CLICKED without a flash.
#pragma once

#include "controls/stn_ctrl.h"

class CVeskProgressBar : public CVeskStnCtrl {
public:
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
