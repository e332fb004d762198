// CVeskImageList: a set of equally sized icons addressed by index, for the
// rows of CVeskList.
#pragma once

#include "window/win_types.h"

#include <memory>

class QImage;

class CVeskImageList
{
public:
    CVeskImageList(int cx, int cy);
    ~CVeskImageList();
    CVeskImageList(const CVeskImageList &) = delete;
    CVeskImageList &operator=(const CVeskImageList &) = delete;

    // Loads a picture, scaled to the icon size; the new index, or -1 when the
    // file cannot be read.
    int Add(const char *pszPath);
    int GetImageCount() const;
    CSize GetIconSize() const;
    // Null for an invalid index.
    const QImage *GetImage(int index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
