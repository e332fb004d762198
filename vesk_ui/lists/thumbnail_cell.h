// The picture of one thumbnail grid cell: the cell's picture file (or the
// default picture when it cannot be read) stretched to the cell size, with
// its overlay badges along the top and the check mark in the lower right.
#pragma once

#include "lists/list_ctrl_item.h"

#include <QImage>
#include <vector>

struct VeskThumbnailPictures {
    QImage imgDefault;
    QImage imgChecked;
    std::vector<QImage> vOverlays;
};

// Badges and the check mark are 24 x 24; badge k sits at (4 + 28k, 4).
constexpr int THUMB_BADGE_SIZE = 24;
constexpr int THUMB_BADGE_STEP = 28;
// Badges whose left edge would reach this are not drawn.
constexpr int THUMB_BADGE_LIMIT_X = 900;

QImage BuildThumbnailCell(const _VeskListCtrlItem &item, const VeskThumbnailPictures &pics, int cx, int cy);
// The same from a picture already read at the cell size (null: the default).
QImage DecorateThumbnailCell(QImage imgBase, const _VeskListCtrlItem &item, const VeskThumbnailPictures &pics, int cx,
                             int cy);

// Reads a picture file straight into the given size (JPEG decodes at a
// reduced scale); a null image when the file cannot be read.
QImage LoadPictureScaled(const char *pszPath, int cx, int cy);
