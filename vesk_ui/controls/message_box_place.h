// Where a message box goes. Centred on the screen, unless it speaks of
// something shown there (a node on the plan) that the centre would hide: then
// in the half of the area away from that thing, when the box fits there.
#pragma once

#include "window/win_types.h"

// Top-left corner of a box of the given size. rcAvoid (screen coordinates)
// empty: the centre of rcScreen. rcArea: where the box may go instead (the
// plan); empty means the whole screen.
CPoint VeskMessageBoxPlace(const CRect &rcScreen, CSize size, const CRect &rcArea, const CRect &rcAvoid);

// While one lives, the message boxes of this thread that are not placed at
// the pointer keep off rcAvoid within rcArea. Nested guards restore the
// outer one's wish.
class CVeskMessageBoxAvoid
{
public:
    CVeskMessageBoxAvoid(const CRect &rcArea, const CRect &rcAvoid);
    ~CVeskMessageBoxAvoid();
    CVeskMessageBoxAvoid(const CVeskMessageBoxAvoid &) = delete;
    CVeskMessageBoxAvoid &operator=(const CVeskMessageBoxAvoid &) = delete;

    // The wish of the innermost living guard of this thread (empty rectangles when none).
    static void Current(CRect &rcArea, CRect &rcAvoid);

private:
    CRect m_rcOuterArea;
    CRect m_rcOuterAvoid;
};
