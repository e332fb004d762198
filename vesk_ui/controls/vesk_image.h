// CVeskImage: a picture fitted inside the control with its aspect ratio
// kept, centred; with clicks enabled it flashes and reports UM_STN_CLICKED.
#pragma once

#include "controls/stn_ctrl.h"

#include <QImage>
#include <string>

class CVeskImage : public CVeskStnCtrl
{
public:
    // A null path clears the picture; the second argument is not used.
    BOOL SetImage(const char *path, const char *second = nullptr);
    // A picture resource of the program ("PNG").
    BOOL SetImage(UINT nResourceId, const std::string &type);
    BOOL HasImage() const { return !m_image.isNull(); }

protected:
    void OnPaint(QPainter &dc) override;

private:
    QImage m_image;
};
