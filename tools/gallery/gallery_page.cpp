/*
 * Closes gallery pages and supplies their pictures. GalleryPicture returns the ico folder's file
 * when one exists; otherwise it draws a disc of the fallback colour and saves it in the scratch
 * folder.
 */
#include "gallery_page.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

CGalleryPage::~CGalleryPage()
{
    // Children first, while the dialog's window still exists.
    while (!m_vOwned.empty())
        m_vOwned.pop_back();
}

void CGalleryPage::OnCancel()
{
    CVeskDialog::OnCancel();
    // Cancelling any page ends the event loop of the whole application.
    QCoreApplication::quit();
}

const std::string &GalleryScratchDir()
{
    // The folder is created on the first call and destroyed with the other statics at exit, so the
    // returned path stays valid until then.
    static QTemporaryDir dir;
    static const std::string strPath = dir.path().toStdString();
    return strPath;
}

std::string GalleryIcoPath(const char *pszName)
{
    return (QCoreApplication::applicationDirPath() + "/ico/" + pszName).toStdString();
}

std::string GalleryPicture(const char *pszName, unsigned rgbFallback, int nSize)
{
    const std::string strIco = GalleryIcoPath(pszName);
    if (QFile::exists(QString::fromStdString(strIco)))
        return strIco;
    QImage img(nSize, nSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromRgb(rgbFallback));
    p.setPen(Qt::NoPen);
    // The disc is inset 2 pixels on each side, so at the default size of 48 it is 44 pixels
    // across.
    p.drawEllipse(2, 2, nSize - 4, nSize - 4);
    p.end();
    const std::string strPath = GalleryScratchDir() + "/" + pszName;
    img.save(QString::fromStdString(strPath));
    return strPath;
}
