// Pictures of the controls: loading from files (either slash works) and
// program resources, and the fitted placement of a picture in a rectangle.
#pragma once

#include "window/win_types.h"

#include <QImage>
#include <string>

// The picture at path, or a null image when it cannot be read.
QImage VeskLoadPicture(const char *path);
// A program resource: "ico/res_<id>.<type in lower case>" beside the program.
QImage VeskLoadResourcePicture(UINT nResourceId, const std::string &type);
// Where a pw x ph picture is drawn in a w x h area: scaled by
// min(w / pw, h / ph), sizes rounded, centred with integer halving.
CRect VeskFitPicture(int pw, int ph, int w, int h);
// Draws the picture fitted and centred, smoothly scaled.
class QPainter;
void VeskDrawFitted(QPainter &dc, const QImage &img, int w, int h);
