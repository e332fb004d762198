// The thumbnail grid as the project manager shows it (pictures, a missing
// picture shown as the default, overlay badges, check marks, labels) and
// the owner-drawn list (icons, a disabled row, the selected row).
#include "gallery_page.h"
#include "lists/image_list.h"
#include "lists/list.h"
#include "lists/list_ctrl.h"

#include <QImage>
#include <QPainter>
#include <cstdio>

namespace
{

// Draws a 512x256 scene whose sky hue moves 47 degrees per index, so each thumbnail looks
// different. For example, i = 2 starts at hue 94 and fades to hue 124. Each image is saved as a
// JPEG named by its index.
std::string Panorama(int i)
{
    QImage img(512, 256, QImage::Format_RGB32);
    QLinearGradient sky(0, 0, 0, 256);
    sky.setColorAt(0, QColor::fromHsv((i * 47) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((i * 47 + 30) % 360, 160, 90));
    QPainter p(&img);
    p.fillRect(img.rect(), sky);
    p.fillRect(0, 170, 512, 86, QColor(60, 55, 50));
    // Five blocks are placed 95 pixels apart, with their tops offset by k*13 % 40. For example, k
    // = 3 gives 39, so that block's top is at y 129.
    for (int k = 0; k < 5; ++k)
        p.fillRect(40 + k * 95, 90 + (k * 13 % 40), 60, 80, QColor(200, 190, 170));
    p.end();
    const std::string strPath = GalleryScratchDir() + "/pano" + std::to_string(i) + ".jpg";
    img.save(QString::fromStdString(strPath), "JPEG", 90);
    return strPath;
}

void FillGrid(CVeskListCtrl &grid)
{
    // This picture is asked for at 240 pixels, while the badges below use the default of 48.
    grid.SetItemDefaultImage(GalleryPicture("default.png", 0x5A5A6E, 240).c_str());
    grid.SetItemCheckedImage(GalleryPicture("checked2.png", 0x28C85A).c_str());
    grid.SetItemOverlappedImage({GalleryPicture("upload.png", 0x288CF0), GalleryPicture("upload_err.png", 0xE63C28),
                                 GalleryPicture("scene.png", 0xF0C828)});
    grid.SetLayoutSize(240, 180, 12);
    // dwFlags and dwOverlays go straight into the item. When bPicture is false, the cell points at
    // none.jpg in the scratch folder, which nothing here writes.
    struct Cell {
        const char *pszText;
        DWORD dwFlags, dwOverlays;
        bool bPicture;
    } cells[] = {{"创建新模型", 0, 0, false},   {"office-2f", 0x1, 0x1, true},
                 {"warehouse", 0x3, 0x5, true}, {"missing picture", 0x3, 0x2, false},
                 {"lobby", 0x0, 0x7, true},     {"stairs (checked)", 0x2, 0, true}};
    std::vector<_VeskListCtrlItem> vItems;
    // i counts every cell, including those without a picture, so the file names skip those
    // indices: only pano1, pano2, pano4 and pano5 are written.
    int i = 0;
    for (const Cell &c : cells) {
        _VeskListCtrlItem item;
        item.dwFlags = c.dwFlags;
        item.dwOverlays = c.dwOverlays;
        std::snprintf(item.szText, sizeof(item.szText), "%s", c.pszText);
        const std::string strImage = c.bPicture ? Panorama(i) : GalleryScratchDir() + "/none.jpg";
        std::snprintf(item.szImage, sizeof(item.szImage), "%s", strImage.c_str());
        vItems.push_back(item);
        ++i;
    }
    grid.AddItems(vItems);
    grid.DrawThumbnails();
}

void FillList(CVeskList &list, CVeskImageList &images)
{
    images.Add(GalleryPicture("dev.png", 0x288CF0).c_str());
    images.Add(GalleryPicture("setting.png", 0xF0C828).c_str());
    list.SetImageList(&images);
    // The second argument indexes the image list set just above: 0 is dev.png and 1 is
    // setting.png.
    list.AddString("设备 192.168.0.118", 0);
    list.AddString("设置", 1);
    list.AddString("A row whose text is long enough to wrap onto a second line of the list");
    list.AddString("disabled row", 1);
    // Index 3 is the fourth string added, "disabled row".
    list.EnableItem(3, FALSE);
    list.AddString("plain row");
    list.SetCurSel(1);
}

// Builds one control record for PreInitCtrls, with the text colour always white.
_VeskCtrl Record(int nKind, int x, int y, int cx, int cy, COLORREF crBack, COLORREF crLine)
{
    _VeskCtrl r;
    r.nKind = nKind;
    r.x = x;
    r.y = y;
    r.cx = cx;
    r.cy = cy;
    r.crBack = crBack;
    r.crText = 0xFFFFFF;
    r.crLine = crLine;
    return r;
}

} // namespace

std::unique_ptr<CGalleryPage> MakeListsPage(int cx, int cy)
{
    auto page = std::make_unique<CGalleryPage>();
    page->PreSetSize(0, 0, cx, cy);
    // The grid as the project manager declares it, and a list beside it.
    page->PreInitCtrls({Record(CTRLKIND_LISTCTRL, 0, 0, cx - 320, cy, 0x500000, 0xFFFFFF),
                        Record(CTRLKIND_LIST, cx - 300, 20, 280, cy - 40, RGB(40, 40, 40), RGB(90, 90, 90))});
    page->Create(nullptr);
    auto *grid = static_cast<CVeskListCtrl *>(page->GetChild(0));
    auto *list = static_cast<CVeskList *>(page->GetChild(1));
    // If either child is missing, the page is destroyed here and the caller gets null.
    if (!grid || !list)
        return nullptr;
    FillGrid(*grid);
    // The list only receives a pointer to the image list, so the page keeps it alive through Own.
    FillList(*list, *page->Own(std::make_unique<CVeskImageList>(32, 32)));
    page->ShowWindow(SW_SHOW);
    return page;
}
