/*
 * Loads pictures from paths or resource numbers and works out the fitted, centred rectangle that
 * VeskDrawFitted paints a scaled copy into.
 */
#include "controls/picture.h"

#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>

QImage VeskLoadPicture(const char *path)
{
    if (!path || !*path)
        return QImage();
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    QImage img(QString::fromUtf8(p.c_str()));
    return img;
}

QImage VeskLoadResourcePicture(UINT nResourceId, const std::string &type)
{
    std::string ext = type;
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // Id 12 with type "PNG" gives the relative path ico/res_12.png.
    std::string path = "ico/res_" + std::to_string(nResourceId) + "." + ext;
    return VeskLoadPicture(path.c_str());
}

CRect VeskFitPicture(int pw, int ph, int w, int h)
{
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0)
        return CRect();
    // For a 200x100 picture in 300x300, s = min(1.5, 3) = 1.5, so the size is 300x150 placed at
    // (0,75); any non-positive size gives an empty rectangle, which VeskDrawFitted skips.
    double s = std::min(static_cast<double>(w) / pw, static_cast<double>(h) / ph);
    int dw = static_cast<int>(std::lround(pw * s));
    int dh = static_cast<int>(std::lround(ph * s));
    int x = (w - dw) / 2;
    int y = (h - dh) / 2;
    return CRect(x, y, x + dw, y + dh);
}

void VeskDrawFitted(QPainter &dc, const QImage &img, int w, int h)
{
    if (img.isNull())
        return;
    CRect rc = VeskFitPicture(img.width(), img.height(), w, h);
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return;
    // Scaled once to whole pixels, so the picture covers exactly its rectangle.
    QImage scaled = img.scaled(rc.Width(), rc.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    dc.drawImage(rc.left, rc.top, scaled);
}
