/*
 * Chooses where a message box goes and keeps, per thread, the rectangle it should keep off.
 * VeskMessageBoxPlace starts at the screen centre and, when that covers the avoided rectangle,
 * tries two spots in the half away from it. CVeskMessageBoxAvoid writes the thread-local pair and
 * puts the outer pair back when destroyed, so guards must end in the reverse order of their
 * creation.
 */
#include "controls/message_box_place.h"

#include <algorithm>

namespace
{

// Room left between the box and what it must not hide.
constexpr int kClearance = 8;

thread_local CRect t_rcArea;
thread_local CRect t_rcAvoid;

bool IsEmpty(const CRect &rc)
{
    return rc.Width() <= 0 || rc.Height() <= 0;
}

bool Overlap(const CRect &a, const CRect &b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const CRect &rcInner, const CRect &rcOuter)
{
    return rcInner.left >= rcOuter.left && rcInner.top >= rcOuter.top && rcInner.right <= rcOuter.right &&
           rcInner.bottom <= rcOuter.bottom;
}

CRect BoxAt(int x, int y, CSize size)
{
    return CRect(x, y, x + size.cx, y + size.cy);
}

} // namespace

CPoint VeskMessageBoxPlace(const CRect &rcScreen, CSize size, const CRect &rcArea, const CRect &rcAvoid)
{
    const CPoint ptCentre(rcScreen.left + (rcScreen.Width() - size.cx) / 2,
                          rcScreen.top + (rcScreen.Height() - size.cy) / 2);
    if (IsEmpty(rcAvoid))
        return ptCentre;
    // The avoided rectangle grows by kClearance on each side, so the box has to stay 8 pixels
    // clear of it.
    const CRect rcKeepOff(rcAvoid.left - kClearance, rcAvoid.top - kClearance, rcAvoid.right + kClearance,
                          rcAvoid.bottom + kClearance);
    if (!Overlap(BoxAt(ptCentre.x, ptCentre.y, size), rcKeepOff))
        return ptCentre;
    // The room is the area clipped to the screen; an empty area means the whole screen.
    const CRect rcRoom = IsEmpty(rcArea)
                             ? rcScreen
                             : CRect(std::max(rcArea.left, rcScreen.left), std::max(rcArea.top, rcScreen.top),
                                     std::min(rcArea.right, rcScreen.right), std::min(rcArea.bottom, rcScreen.bottom));
    const int nMidX = rcRoom.left + rcRoom.Width() / 2;
    const int nMidY = rcRoom.top + rcRoom.Height() / 2;
    const int nThingX = rcAvoid.left + rcAvoid.Width() / 2;
    const int nThingY = rcAvoid.top + rcAvoid.Height() / 2;
    // The half across from the thing: beside it first (the plan is wide),
    // then above or below it.
    const int nHalfX = nThingX >= nMidX ? rcRoom.left + rcRoom.Width() / 4 : nMidX + rcRoom.Width() / 4;
    const int nHalfY = nThingY >= nMidY ? rcRoom.top + rcRoom.Height() / 4 : nMidY + rcRoom.Height() / 4;
    // Screen 1920x1080, box 400x200, avoid (800,500)-(840,540): the centre (760,440) overlaps; the
    // thing's x is 820, below midX 960, so halfX is 1440 and the first candidate is (1240,440),
    // which is clear.
    const CPoint candidates[] = {
        CPoint(nHalfX - size.cx / 2, nMidY - size.cy / 2),
        CPoint(nMidX - size.cx / 2, nHalfY - size.cy / 2),
    };
    for (const CPoint &pt : candidates) {
        const CRect rcBox = BoxAt(pt.x, pt.y, size);
        // Candidates are checked against the whole screen, not the room, and the first clear one
        // wins; when neither is clear, the centre is used even though it hides the thing.
        if (Inside(rcBox, rcScreen) && !Overlap(rcBox, rcKeepOff))
            return pt;
    }
    return ptCentre;
}

CVeskMessageBoxAvoid::CVeskMessageBoxAvoid(const CRect &rcArea, const CRect &rcAvoid)
    : m_rcOuterArea(t_rcArea), m_rcOuterAvoid(t_rcAvoid)
{
    t_rcArea = rcArea;
    t_rcAvoid = rcAvoid;
}

CVeskMessageBoxAvoid::~CVeskMessageBoxAvoid()
{
    t_rcArea = m_rcOuterArea;
    t_rcAvoid = m_rcOuterAvoid;
}

void CVeskMessageBoxAvoid::Current(CRect &rcArea, CRect &rcAvoid)
{
    rcArea = t_rcArea;
    rcAvoid = t_rcAvoid;
}
