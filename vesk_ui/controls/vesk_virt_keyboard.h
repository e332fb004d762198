// CVeskVirtKeyboard: the on-screen keyboard's interface. The console runs
// with the system's own keyboard, so it shows nothing.
#pragma once

#include "window/win_types.h"

class CVeskVirtKeyboard
{
public:
    static CVeskVirtKeyboard *GetInstance();
    void Show(BOOL bShow);
    void AnimationShow(const CPoint &from, const CPoint &to, int nSteps, int nStepMs, int nFlags);
};
