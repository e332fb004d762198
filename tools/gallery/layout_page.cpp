// The layout widget as the main screen shows it: a projected floor plan with
// scan nodes of each type and colour, alert halves, linked nodes with their
// arrows, and wall marks of the three kinds (horizontal, vertical, slanted
// and steep) with their bars and end dots.
#include "gallery_page.h"
#include "layout/layout.h"

#include <QImage>
#include <QPainter>
#include <cstdio>

namespace
{

std::string MakeFloorPlan(int cx, int cy)
{
    QImage img(cx, cy, QImage::Format_RGB32);
    img.fill(QColor(18, 18, 22));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect rooms[] = {
        {60, 60, 420, 300}, {480, 60, 360, 300}, {60, 360, 300, 300}, {360, 360, 480, 300}, {840, 60, 360, 600}};
    for (const QRect &r : rooms) {
        p.fillRect(r, QColor(70, 74, 82));
        p.setPen(QPen(QColor(150, 150, 160), 4));
        p.drawRect(r);
    }
    p.end();
    const std::string strPath = GalleryScratchDir() + "/plan.png";
    img.save(QString::fromStdString(strPath));
    return strPath;
}

struct Node {
    int x, y, nType;
    COLORREF cr;
    DWORD dwMask;
    int nLink;
    const char *pszText;
};

const Node NODES[] = {
    {160, 160, 0, 0x000080FF, 0, 1, "1"},
    {330, 220, 1, 0x000080FF, 0, 2, "2"},
    {600, 170, 0, 0x0000C000, LAYOUT_MASK_ALERT, 3, "3"},
    {720, 290, 2, 0x0000C000, 0, 4, "4"},
    {620, 480, 1, 0x00C08000, LAYOUT_MASK_ALERT, 5, "5"},
    {450, 560, 0, 0x00C08000, 0, 6, "6"},
    {200, 500, 2, 0x00FF00FF, LAYOUT_MASK_ALERT, -1, "7"},
    {1000, 180, 0, 0x00808080, 0, 8, "8"},
    {1040, 420, 1, 0x000000FF, 0, 9, "9"},
    {960, 580, 2, 0x00FFFFFF, LAYOUT_MASK_ALERT, -1, "107"},
};

struct Mark {
    int nType, x1, y1, x2, y2;
};

const Mark MARKS[] = {
    {1, 120, 60, 260, 60},    // door in a horizontal wall
    {2, 480, 140, 480, 300},  // window in a vertical wall
    {3, 900, 660, 1140, 620}, // mirror, slanted
    {1, 360, 380, 380, 600},  // steep
};

} // namespace

std::unique_ptr<CGalleryPage> MakeLayoutPage(int cx, int cy)
{
    auto page = std::make_unique<CGalleryPage>();
    page->PreSetSize(0, 0, cx, cy);
    page->SetBackColor(0);
    // Declared as the main screen declares its plan: a record of the table.
    _VeskCtrl rec;
    rec.nKind = CTRLKIND_LAYOUT;
    rec.cx = cx;
    rec.cy = cy;
    rec.crBack = 0;
    page->PreInitCtrls({rec});
    page->Create(nullptr);
    auto *layout = static_cast<CVeskLayout *>(page->GetChild(0));
    if (!layout)
        return nullptr;
    layout->SetBackImage(MakeFloorPlan(cx, cy));
    layout->m_bDrawConnectionLine = TRUE;
    layout->EnableDisplayMark(TRUE);
    for (const Node &n : NODES) {
        _VeskLayoutItem item;
        item.x = n.x;
        item.y = n.y;
        item.nType = n.nType;
        item.crColor = n.cr;
        item.dwMask = n.dwMask;
        item.nLink = n.nLink;
        std::snprintf(item.szText, sizeof(item.szText), "%s", n.pszText);
        layout->AddItem(item, nullptr);
    }
    for (const Mark &m : MARKS) {
        _VeskLayoutItem mark;
        mark.nType = m.nType;
        mark.x = m.x1;
        mark.y = m.y1;
        mark.x2 = m.x2;
        mark.y2 = m.y2;
        layout->AddMark(mark, nullptr);
    }
    page->ShowWindow(SW_SHOW);
    return page;
}
