/*
 * Holds icons loaded from files and scaled to one fixed size, kept in a vector. Each image's index
 * is its position, and a failed load adds nothing.
 */
#include "lists/image_list.h"

#include "lists/thumbnail_cell.h"

#include <QImage>
#include <vector>

struct CVeskImageList::Impl {
    int cx = 0;
    int cy = 0;
    std::vector<QImage> vImages;
};

CVeskImageList::CVeskImageList(int cx, int cy) : m_pImpl(std::make_unique<Impl>())
{
    m_pImpl->cx = cx;
    m_pImpl->cy = cy;
}

CVeskImageList::~CVeskImageList() = default;

int CVeskImageList::Add(const char *pszPath)
{
    QImage img = LoadPictureScaled(pszPath, m_pImpl->cx, m_pImpl->cy);
    if (img.isNull())
        return -1;
    m_pImpl->vImages.push_back(std::move(img));
    return static_cast<int>(m_pImpl->vImages.size()) - 1;
}

int CVeskImageList::GetImageCount() const
{
    return static_cast<int>(m_pImpl->vImages.size());
}

CSize CVeskImageList::GetIconSize() const
{
    return CSize(m_pImpl->cx, m_pImpl->cy);
}

const QImage *CVeskImageList::GetImage(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_pImpl->vImages.size())
        return nullptr;
    // Pointers into the vector become invalid when a later Add reallocates it.
    return &m_pImpl->vImages[index];
}
