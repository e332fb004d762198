/*
 * Loads a picture into m_image and repaints; painting fills the back colour, then draws the
 * picture fitted into the client area.
 */
#include "controls/vesk_image.h"

#include "controls/picture.h"

#include <QPainter>

BOOL CVeskImage::SetImage(const char *path, const char *)
{
    m_image = VeskLoadPicture(path);
    Invalidate();
    // TRUE even when the load gives a null picture.
    return TRUE;
}

BOOL CVeskImage::SetImage(UINT nResourceId, const std::string &type)
{
    m_image = VeskLoadResourcePicture(nResourceId, type);
    Invalidate();
    return !m_image.isNull();
}

void CVeskImage::OnPaint(QPainter &dc)
{
    FillBack(dc);
    CRect rc;
    GetClientRect(&rc);
    VeskDrawFitted(dc, m_image, rc.Width(), rc.Height());
}
