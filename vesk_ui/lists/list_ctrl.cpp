/*
 * Runs a thumbnail grid on a QListWidget in icon mode that fills the window's widget, one list
 * item per record in m_vItems, each icon composed by the thumbnail_cell functions. DrawThumbnails
 * rebuilds every icon. In background mode it first shows the decorated default picture, then
 * StartPictureLoad queues one pool job. That job reads the files into the shared mailbox and posts
 * UM_PICTURES_ARRIVED to this window. WindowProc drains the mailbox on the window thread and hands
 * each picture to OnPictureLoaded. The mailbox's fill counter ties each picture to the fill that
 * asked for it; DrawThumbnails and RemoveAllItems bump it, and anything tagged with an older
 * number is dropped.
 */
#include "lists/list_ctrl.h"

#include "lists/thumbnail_cell.h"
#include "window/qt_bridge.h"

#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

namespace
{

// Posted to the grid itself by its picture reader.
constexpr UINT UM_PICTURES_ARRIVED = WM_USER + 0x100;

// Where the reading thread leaves pictures for the window thread. Shared, so
// that a reader still running after the grid is gone has somewhere to write.
struct PictureMailbox {
    // A reader compares this with the value it captured at start; any change means its fill is
    // stale and it stops.
    std::atomic<int> nFill{0}; // the fill whose pictures are wanted
    std::mutex mutex;
    // Appended by the reader under the mutex and swapped out whole by WindowProc.
    std::vector<std::pair<int, QImage>> vArrived; // cell index, picture
};

} // namespace

// Qt-side state of the grid, kept out of the header.
struct CVeskListCtrl::View {
    // Child of our widget: it dies with the window, which may go first.
    QPointer<QListWidget> pList;
    // Default, check-mark and overlay pictures shared by every cell's composition.
    VeskThumbnailPictures pics;
    // Background pictures of the current fill: those read so far, and how many are still to come.
    std::vector<QImage> vBases;
    int nPending = 0;
    // Each reader job holds its own copy of this pointer, so the mailbox outlives the grid while a
    // job still runs.
    std::shared_ptr<PictureMailbox> pMailbox = std::make_shared<PictureMailbox>();
};

namespace
{

// A null path gives a null image; a null default later makes CellBase fall back to black.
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

// A click is reported by row, which equals the m_vItems index because DrawThumbnails adds one item
// per record in order.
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
    // The list is the context object, so the connection ends when the list is destroyed.
    QObject::connect(pList, &QListWidget::itemClicked, pList,
                     [this, pList](QListWidgetItem *item) { OnCellClicked(pList->row(item)); });
    m_pView->pList = pList;
    ApplyColors();
}

void CVeskListCtrl::OnSize(int cx, int cy)
{
    // The QPointer is null once the window has destroyed its child list.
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

// Null images from unreadable paths are kept, so entry k still lines up with bit k of dwOverlays.
void CVeskListCtrl::SetItemOverlappedImage(const std::vector<std::string> &vPaths)
{
    m_pView->pics.vOverlays.clear();
    for (const std::string &strPath : vPaths)
        m_pView->pics.vOverlays.push_back(LoadPicture(strPath.c_str()));
}

// Cell pictures already built keep their old pixel size until DrawThumbnails rebuilds them.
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
    // VESK_TRANSPARENT is mapped to Qt's transparent; Base and Window get the same colour so the
    // item area matches the background.
    const QColor back = m_crBack == VESK_TRANSPARENT ? QColor(Qt::transparent) : ToQColor(m_crBack);
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Text, ToQColor(m_crText));
    pList->setPalette(pal);
}

void CVeskListCtrl::AddItems(std::vector<_VeskListCtrlItem> &vItems)
{
    // Clearing vBases makes OnPictureLoaded drop any late arrival, through its size check, until
    // DrawThumbnails sizes it again.
    m_vItems = vItems;
    m_pView->vBases.clear();
    Invalidate();
}

void CVeskListCtrl::RemoveAllItems()
{
    m_vItems.clear();
    m_pView->vBases.clear();
    m_pView->nPending = 0;
    // Pictures already in the mailbox then fail the fill test in OnPictureLoaded.
    ++m_pView->pMailbox->nFill; // a reader of the last fill stops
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
    // && binds tighter than ?:, so the whole test picks TRUE or FALSE; an out-of-range index gives
    // FALSE.
    return Valid(index) && (m_vItems[index].dwFlags & LISTCTRL_FLAG_CHECKED) ? TRUE : FALSE;
}

BOOL CVeskListCtrl::SetItemChecked(int index, BOOL bChecked)
{
    // The flag changes but the icon does not; UpdateDrawItem must follow for the check mark to
    // show.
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

// Takes effect at the next DrawThumbnails.
void CVeskListCtrl::SetPicturesInBackground(BOOL bBackground)
{
    m_bBackground = bBackground;
}

void CVeskListCtrl::SetPicturePreparer(std::function<void(const std::string &strImage)> fnPrepare)
{
    // Each reader job copies the function at start, so a later change leaves a running job as it
    // was.
    m_fnPrepare = std::move(fnPrepare);
}

BOOL CVeskListCtrl::ArePicturesPending() const
{
    // Zero again after RemoveAllItems or a fill with no picture paths.
    return m_pView->nPending > 0 ? TRUE : FALSE;
}

// One job on the shared pool reads the cells' pictures in cell order; it gives
// up as soon as a newer fill has started.
void CVeskListCtrl::StartPictureLoad()
{
    std::vector<std::pair<int, std::string>> vJobs;
    // Only cells with a non-empty path get a job; the others keep the default picture.
    for (size_t i = 0; i < m_vItems.size(); ++i)
        if (m_vItems[i].szImage[0] != '\0')
            vJobs.emplace_back(
                static_cast<int>(i),
                std::string(m_vItems[i].szImage, strnlen(m_vItems[i].szImage, sizeof m_vItems[i].szImage)));
    // Example: 5 cells, 2 with empty paths, gives 3; each accepted arrival takes one off.
    m_pView->nPending = static_cast<int>(vJobs.size());
    if (vJobs.empty())
        return;
    // All captures are values. The handle replaces this so the job never touches the grid object,
    // and the cell size is fixed for the whole job.
    QThreadPool::globalInstance()->start([pMailbox = m_pView->pMailbox, nFill = m_pView->pMailbox->nFill.load(),
                                          vJobs = std::move(vJobs), fnPrepare = m_fnPrepare, hWnd = GetSafeHwnd(),
                                          cx = m_nCellWidth, cy = m_nCellHeight] {
        for (const auto &[index, strPath] : vJobs) {
            // Checked before each file, so a newer fill stops the job after at most the picture in
            // hand.
            if (pMailbox->nFill.load() != nFill)
                return;
            if (fnPrepare)
                fnPrepare(strPath);
            QImage img = LoadPictureScaled(strPath.c_str(), cx, cy);
            {
                std::lock_guard<std::mutex> lock(pMailbox->mutex);
                // DrawThumbnails bumps nFill and clears vArrived under this same lock, so no old
                // picture can be added after that clear.
                if (pMailbox->nFill.load() != nFill)
                    return;
                pMailbox->vArrived.emplace_back(index, std::move(img));
            }
            ::PostMessage(hWnd, UM_PICTURES_ARRIVED, static_cast<WPARAM>(nFill), 0);
        }
    });
}

// One message is posted per picture, but a single drain may take several, so some messages find
// the mailbox empty.
LRESULT CVeskListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != UM_PICTURES_ARRIVED)
        return CWnd::WindowProc(msg, wParam, lParam);
    std::vector<std::pair<int, QImage>> vArrived;
    {
        std::lock_guard<std::mutex> lock(m_pView->pMailbox->mutex);
        // Swapped out under the lock so the cells are redrawn without holding it and the reader is
        // not blocked meanwhile.
        vArrived.swap(m_pView->pMailbox->vArrived);
    }
    for (auto &[index, img] : vArrived)
        OnPictureLoaded(static_cast<int>(wParam), index, img);
    return 0;
}

void CVeskListCtrl::OnPictureLoaded(int nFill, int index, const QImage &img)
{
    // Drops a stale fill, an index beyond the records, or an index beyond vBases (records replaced
    // since the last DrawThumbnails).
    if (nFill != m_pView->pMailbox->nFill.load() || !Valid(index) ||
        static_cast<size_t>(index) >= m_pView->vBases.size())
        return;
    --m_pView->nPending;
    m_pView->vBases[static_cast<size_t>(index)] = img;
    UpdateDrawItem(index);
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
    {
        // Pictures a reader still brings for an earlier fill are dropped.
        std::lock_guard<std::mutex> lock(m_pView->pMailbox->mutex);
        // Bumped before the new reader starts, so StartPictureLoad captures the new number.
        ++m_pView->pMailbox->nFill;
        m_pView->pMailbox->vArrived.clear();
    }
    // One null per cell; null means the default picture when decorated.
    m_pView->vBases.assign(m_vItems.size(), QImage());
    m_pView->nPending = 0;
    for (const _VeskListCtrlItem &item : m_vItems) {
        // In background mode no file is read on the window thread; otherwise BuildThumbnailCell
        // reads each file here, one after another.
        const QImage img = m_bBackground
                               ? DecorateThumbnailCell(QImage(), item, m_pView->pics, m_nCellWidth, m_nCellHeight)
                               : BuildThumbnailCell(item, m_pView->pics, m_nCellWidth, m_nCellHeight);
        auto *pCell = new QListWidgetItem(QIcon(QPixmap::fromImage(img)),
                                          QString::fromUtf8(item.szText, strnlen(item.szText, sizeof(item.szText))));
        pList->addItem(pCell);
    }
    // No cell is chosen until the operator taps one.
    pList->setCurrentItem(nullptr);
    // Re-enabled only after every item is added, so the view paints the new fill once.
    pList->setUpdatesEnabled(true);
    if (m_bBackground)
        StartPictureLoad();
}

void CVeskListCtrl::UpdateDrawItem(int index)
{
    QListWidget *pList = m_pView->pList;
    // The count check is needed because AddItems can change the records without rebuilding the
    // list.
    if (!pList || !Valid(index) || index >= pList->count())
        return;
    const size_t k = static_cast<size_t>(index);
    // In the background mode the picture is the one read for this fill (none yet: the default).
    const QImage img =
        m_bBackground && k < m_pView->vBases.size()
            ? DecorateThumbnailCell(m_pView->vBases[k], m_vItems[k], m_pView->pics, m_nCellWidth, m_nCellHeight)
            : BuildThumbnailCell(m_vItems[k], m_pView->pics, m_nCellWidth, m_nCellHeight);
    pList->item(index)->setIcon(QIcon(QPixmap::fromImage(img)));
}
