// The overlapped picture's transformed copy: the source turned by 135 degrees
// about its centre, nearest-neighbour, pixels that fall outside the source
// left as they are in the destination.
#pragma once

class QImage;

void LayoutRotateOverlapped(const QImage &imgSource, QImage &imgDest);
