/*
 * Composes a cell picture. LoadPictureScaled reads the file at the cell size, and CellBase
 * substitutes the default stretched to fit, or black, then makes it RGB32. DecorateThumbnailCell
 * paints overlay badges along the top and the check mark in the lower right. BuildThumbnailCell
 * does the read and the decoration on the calling thread.
 */
#include "lists/thumbnail_cell.h"

#include <QImageReader>
#include <QPainter>
#include <cstring>

namespace
{

// Fallback order: given picture, then the stretched default, then a black cell.
QImage CellBase(QImage img, const VeskThumbnailPictures &pics, int cx, int cy)
{
    if (img.isNull() && !pics.imgDefault.isNull())
        img = pics.imgDefault.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (img.isNull()) {
        img = QImage(cx, cy, QImage::Format_RGB32);
        img.fill(Qt::black);
    }
    // Cells are opaque 24-bit pictures; badges blend onto them.
    return img.convertToFormat(QImage::Format_RGB32);
}

void DrawBadges(QPainter &painter, DWORD dwOverlays, const std::vector<QImage> &vOverlays)
{
    // k stays below 32 because dwOverlays has 32 bits and a larger shift is undefined.
    for (size_t k = 0; k < 32 && k < vOverlays.size(); ++k) {
        // Example: k = 2 gives x = 4 + 28 × 2 = 60.
        const int x = 4 + THUMB_BADGE_STEP * static_cast<int>(k);
        if (x >= THUMB_BADGE_LIMIT_X)
            break;
        if ((dwOverlays & (1u << k)) && !vOverlays[k].isNull())
            painter.drawImage(QRect(x, 4, THUMB_BADGE_SIZE, THUMB_BADGE_SIZE), vOverlays[k]);
    }
}

} // namespace

QImage LoadPictureScaled(const char *pszPath, int cx, int cy)
{
    // No file access for an empty path or a non-positive size.
    if (pszPath == nullptr || *pszPath == '\0' || cx <= 0 || cy <= 0)
        return QImage();
    // Bounded at 256 bytes, the size of szImage.
    QImageReader reader(QString::fromUtf8(pszPath, static_cast<qsizetype>(strnlen(pszPath, 256))));
    const QSize size = reader.size();
    // reader.size() reads only the header; an unreadable file or a zero size gives a null image.
    if (!size.isValid() || size.isEmpty())
        return QImage();
    reader.setScaledSize(QSize(cx, cy));
    QImage img = reader.read();
    // Decoders that ignore setScaledSize leave another size, so the result is stretched here.
    if (!img.isNull() && img.size() != QSize(cx, cy))
        img = img.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

QImage BuildThumbnailCell(const _VeskListCtrlItem &item, const VeskThumbnailPictures &pics, int cx, int cy)
{
    return DecorateThumbnailCell(LoadPictureScaled(item.szImage, cx, cy), item, pics, cx, cy);
}

QImage DecorateThumbnailCell(QImage imgBase, const _VeskListCtrlItem &item, const VeskThumbnailPictures &pics, int cx,
                             int cy)
{
    QImage img = CellBase(std::move(imgBase), pics, cx, cy);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (item.dwFlags & LISTCTRL_FLAG_OVERLAYS)
        DrawBadges(painter, item.dwOverlays, pics.vOverlays);
    if ((item.dwFlags & LISTCTRL_FLAG_CHECKED) && !pics.imgChecked.isNull())
        painter.drawImage(QRect(cx - 28, cy - 28, THUMB_BADGE_SIZE, THUMB_BADGE_SIZE), pics.imgChecked);
    return img;
}
