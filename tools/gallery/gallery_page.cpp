#include "gallery_page.h"

#include <QCoreApplication>
#include <QTemporaryDir>

CGalleryPage::~CGalleryPage()
{
    // Children first, while the dialog's window still exists.
    while (!m_vOwned.empty())
        m_vOwned.pop_back();
}

const std::string &GalleryScratchDir()
{
    static QTemporaryDir dir;
    static const std::string strPath = dir.path().toStdString();
    return strPath;
}

std::string GalleryIcoPath(const char *pszName)
{
    return (QCoreApplication::applicationDirPath() + "/ico/" + pszName).toStdString();
}
