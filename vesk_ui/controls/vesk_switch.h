// CVeskSwitch: an on/off picture; a click (while enabled) toggles it and
// reports UM_STN_CLICKED with the new state in lParam.
#pragma once

#include "controls/stn_ctrl.h"

#include <QImage>

class CVeskSwitch : public CVeskStnCtrl
{
public:
    void SetImage(const char *off, const char *on);
    void SetCheck(BOOL bChecked, BOOL bRepaint);
    BOOL GetChecked() const { return m_bChecked; }

protected:
    void OnStnClick() override;
    void OnPaint(QPainter &dc) override;

private:
    BOOL m_bChecked = FALSE;
    QImage m_off;
    QImage m_on;
};
