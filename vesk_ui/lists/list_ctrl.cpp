#include "lists/list_ctrl.h"

#include "lists/thumbnail_cell.h"
#include "window/qt_bridge.h"

#include <QListWidget>
#include <QPixmap>
#include <QPointer>

struct CVeskListCtrl::View {
    // Child of our widget: it dies with the window, which may go first.
    QPointer<QListWidget> pList;
    VeskThumbnailPictures pics;
};

namespace
{

QImage LoadPicture(const char *pszPath)
{
    return pszPath ? QImage(QString::fromUtf8(pszPath)) : QImage();
}

} // namespace

CVeskListCtrl::CVeskListCtrl() : m_pView(std::make_unique<View>())
{
}

CVeskListCtrl::~CVeskListCtrl()
{
    DestroyWindow();
}

void CVeskListCtrl::OnCreate()
{
    QWidget *w = GetWidget();
    auto *pList = new QListWidget(w);
    pList->setViewMode(QListView::IconMode);
    pList->setMovement(QListView::Static);
    pList->setResizeMode(QListView::Adjust);
    pList->setWrapping(true);
    pList->setUniformItemSizes(true);
    pList->setSelectionMode(QAbstractItemView::SingleSelection);
    pList->setFrameShape(QFrame::NoFrame);
    pList->setFocusPolicy(Qt::NoFocus);
    pList->setGeometry(0, 0, w->width(), w->height());
    pList->setIconSize(QSize(m_nCellWidth, m_nCellHeight));
    QObject::connect(pList, &QListWidget::itemClicked, pList,
                     [this, pList](QListWidgetItem *item) { OnCellClicked(pList->row(item)); });
    m_pView->pList = pList;
    ApplyColors();
}

void CVeskListCtrl::OnSize(int cx, int cy)
{
    if (m_pView->pList && GetWidget())
        m_pView->pList->setGeometry(0, 0, cx, cy);
    CWnd::OnSize(cx, cy);
}

void CVeskListCtrl::OnCellClicked(int index)
{
    if (CWnd *pParent = GetParent())
        pParent->SendMessage(UM_LIST_CLICKED, static_cast<WPARAM>(GetDlgCtrlID()), static_cast<LPARAM>(index));
}

void CVeskListCtrl::SetItemDefaultImage(const char *pszPath)
{
    m_pView->pics.imgDefault = LoadPicture(pszPath);
}

void CVeskListCtrl::SetItemCheckedImage(const char *pszPath)
{
    m_pView->pics.imgChecked = LoadPicture(pszPath);
}

void CVeskListCtrl::SetItemOverlappedImage(const std::vector<std::string> &vPaths)
{
    m_pView->pics.vOverlays.clear();
    for (const std::string &strPath : vPaths)
        m_pView->pics.vOverlays.push_back(LoadPicture(strPath.c_str()));
}

void CVeskListCtrl::SetLayoutSize(int cx, int cy, int nSpacing)
{
    m_nCellWidth = cx;
    m_nCellHeight = cy;
    m_nSpacing = nSpacing;
    if (m_pView->pList)
        m_pView->pList->setIconSize(QSize(cx, cy));
}

void CVeskListCtrl::SetBackColor(COLORREF color)
{
    m_crBack = color;
    ApplyColors();
}

void CVeskListCtrl::SetTextColor(COLORREF color)
{
    m_crText = color;
    ApplyColors();
}

void CVeskListCtrl::ApplyColors()
{
    QListWidget *pList = m_pView->pList;
    if (!pList)
        return;
    QPalette pal = pList->palette();
    const QColor back = m_crBack == VESK_TRANSPARENT ? QColor(Qt::transparent) : ToQColor(m_crBack);
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Text, ToQColor(m_crText));
    pList->setPalette(pal);
}

void CVeskListCtrl::AddItems(std::vector<_VeskListCtrlItem> &vItems)
{
    m_vItems = vItems;
    Invalidate();
}

void CVeskListCtrl::RemoveAllItems()
{
    m_vItems.clear();
    if (m_pView->pList)
        m_pView->pList->clear();
}

bool CVeskListCtrl::Valid(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_vItems.size();
}

int CVeskListCtrl::GetItemCount() const
{
    return static_cast<int>(m_vItems.size());
}

void *CVeskListCtrl::GetItemUserData(int index) const
{
    return Valid(index) ? m_vItems[index].pUserData : nullptr;
}

BOOL CVeskListCtrl::IsCheckedItem(int index) const
{
    return Valid(index) && (m_vItems[index].dwFlags & LISTCTRL_FLAG_CHECKED) ? TRUE : FALSE;
}

BOOL CVeskListCtrl::SetItemChecked(int index, BOOL bChecked)
{
    if (!Valid(index))
        return FALSE;
    DWORD &dwFlags = m_vItems[index].dwFlags;
    dwFlags = bChecked ? (dwFlags | LISTCTRL_FLAG_CHECKED) : (dwFlags & ~LISTCTRL_FLAG_CHECKED);
    return TRUE;
}

void CVeskListCtrl::SelectAllChecked(BOOL bChecked)
{
    for (size_t i = 0; i < m_vItems.size(); ++i)
        SetItemChecked(static_cast<int>(i), bChecked);
}

int CVeskListCtrl::GetCheckedItemCount() const
{
    int n = 0;
    for (const _VeskListCtrlItem &item : m_vItems)
        n += (item.dwFlags & LISTCTRL_FLAG_CHECKED) ? 1 : 0;
    return n;
}

void CVeskListCtrl::GetCheckedItem(std::vector<UINT> &vOut) const
{
    vOut.clear();
    for (size_t i = 0; i < m_vItems.size(); ++i)
        if (m_vItems[i].dwFlags & LISTCTRL_FLAG_CHECKED)
            vOut.push_back(static_cast<UINT>(i));
}

void CVeskListCtrl::DrawThumbnails()
{
    QListWidget *pList = m_pView->pList;
    if (!pList)
        return;
    // With no cells the view must not keep showing the cells of the last fill.
    pList->setUpdatesEnabled(false);
    pList->clear();
    pList->setIconSize(QSize(m_nCellWidth, m_nCellHeight));
    ApplyColors();
    for (const _VeskListCtrlItem &item : m_vItems) {
        const QImage img = BuildThumbnailCell(item, m_pView->pics, m_nCellWidth, m_nCellHeight);
        auto *pCell = new QListWidgetItem(QIcon(QPixmap::fromImage(img)),
                                          QString::fromUtf8(item.szText, strnlen(item.szText, sizeof(item.szText))));
        pList->addItem(pCell);
    }
    // No cell is chosen until the operator taps one.
    pList->setCurrentItem(nullptr);
    pList->setUpdatesEnabled(true);
}

void CVeskListCtrl::UpdateDrawItem(int index)
{
    QListWidget *pList = m_pView->pList;
    if (!pList || !Valid(index) || index >= pList->count())
        return;
    const QImage img = BuildThumbnailCell(m_vItems[index], m_pView->pics, m_nCellWidth, m_nCellHeight);
    pList->item(index)->setIcon(QIcon(QPixmap::fromImage(img)));
}
