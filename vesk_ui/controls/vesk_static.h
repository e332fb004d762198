// CVeskStatic: a text in the text colour on the back colour; with clicks
// enabled it flashes and reports UM_STN_CLICKED.
#pragma once

#include "controls/stn_ctrl.h"

class CVeskStatic : public CVeskStnCtrl
{
protected:
    void OnPaint(QPainter &dc) override;
};
