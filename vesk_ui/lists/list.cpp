/*
 * Implements CVeskList on a child QListWidget. Each row keeps its text plus custom roles for
 * caller data, a pointer, an icon index and flags. RowDelegate measures and paints each row from
 * those roles and the colours in View. Selection changes reach the parent as UM_LIST_CLICKED only
 * when the user makes them, because program changes that can move the current row run under a
 * ProgramSelect guard. Methods that take an index go through View::Row, so an invalid index or a
 * destroyed list returns the error value.
 */
#include "lists/list.h"

#include "lists/image_list.h"
#include "window/qt_bridge.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

namespace
{

// The roles start at Qt::UserRole so they never collide with the display text role.
enum RowRole { ROLE_DATA = Qt::UserRole, ROLE_DATA_PTR, ROLE_IMAGE, ROLE_FLAGS };
constexpr DWORD ROW_DISABLED = 0x1;
constexpr int ICON_LEFT = 3;
constexpr int ICON_TOP = 2;

struct ListColors {
    COLORREF crText = RGB(255, 255, 255);
    COLORREF crBack = RGB(0, 0, 0);
    // OnCreate reapplies these defaults through SetDefaultColor, so the palette matches them.
    COLORREF crSelected = 0x808080;
    COLORREF crLine = RGB(255, 255, 255);
};

} // namespace

struct CVeskList::View {
    // Child of our widget: it dies with the window, which may go first.
    QPointer<QListWidget> pList;
    CVeskImageList *pImages = nullptr;
    ListColors colors;
    bool bProgramSelect = false;

    const QImage *IconOf(const QModelIndex &index) const
    {
        // Rows without an icon keep index -1, which GetImage turns into null.
        return pImages ? pImages->GetImage(index.data(ROLE_IMAGE).toInt()) : nullptr;
    }
    int TextLeft(const QModelIndex &index) const
    {
        const QImage *pIcon = IconOf(index);
        // Example: a 16-pixel icon puts the text at 3 + 16 + 3 = 22; without an icon the text
        // starts at 3.
        return pIcon ? ICON_LEFT + pIcon->width() + ICON_LEFT : ICON_LEFT;
    }
    QListWidgetItem *Row(int index) const
    {
        // The QPointer reads null once the list widget has been destroyed.
        return pList && index >= 0 && index < pList->count() ? pList->item(index) : nullptr;
    }
};

namespace
{

// The icon of a disabled row: grey, keeping its transparency.
QImage Greyed(const QImage &src)
{
    // Converting to unpremultiplied ARGB32 keeps each pixel's alpha as it is, while red, green and
    // blue become its grey value.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return img;
}

class RowDelegate : public QStyledItemDelegate
{
public:
    explicit RowDelegate(const CVeskList::View *pView, QObject *parent) : QStyledItemDelegate(parent), m_pView(pView) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The text is measured wrapped to the width right of the icon, at least 1 pixel. The
        // height is the larger of the text and the icon + 4, plus 4. Example: two 15-pixel lines
        // and a 16-pixel icon give max(30, 20) + 4 = 34.
        const int nWidth = std::max(1, option.rect.width() - m_pView->TextLeft(index));
        const QRect rcText = option.fontMetrics.boundingRect(QRect(0, 0, nWidth, 100000), Qt::TextWordWrap,
                                                             index.data(Qt::DisplayRole).toString());
        int nHeight = rcText.height();
        if (const QImage *pIcon = m_pView->IconOf(index))
            nHeight = std::max(nHeight, pIcon->height() + 4);
        return QSize(option.rect.width(), nHeight + 4);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ListColors &c = m_pView->colors;
        const bool bEnabled = !(index.data(ROLE_FLAGS).toUInt() & ROW_DISABLED);
        // A disabled row never paints as selected.
        const bool bSelected = (option.state & QStyle::State_Selected) && bEnabled;
        const QRect rc = option.rect;
        p->fillRect(rc, ToQColor(bSelected ? c.crSelected : c.crBack));
        if (const QImage *pIcon = m_pView->IconOf(index)) {
            const QImage img = bEnabled ? *pIcon : Greyed(*pIcon);
            p->drawImage(rc.left() + ICON_LEFT, rc.top() + ICON_TOP, img);
        }
        // Selected text uses the inverted colour, so white text becomes black. Disabled text takes
        // the palette's disabled colour instead.
        QColor text = ToQColor(bSelected ? (c.crText ^ 0xFFFFFFu) : c.crText);
        if (!bEnabled)
            text = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        p->setPen(text);
        // The text box stops one pixel short so the separator line on the bottom edge stays clear.
        const QRect rcText(rc.left() + m_pView->TextLeft(index), rc.top(), rc.width() - m_pView->TextLeft(index),
                           rc.height() - 1);
        p->drawText(rcText, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, index.data().toString());
        p->setPen(ToQColor(c.crLine));
        p->drawLine(rc.left(), rc.bottom(), rc.right(), rc.bottom());
    }

private:
    const CVeskList::View *m_pView;
};

// Program changes of the selection do not notify; only the user's do.
class ProgramSelect
{
public:
    // Keeping the previous value lets a nested guard restore the outer state instead of clearing
    // it.
    explicit ProgramSelect(bool &bFlag) : m_bFlag(bFlag), m_bOld(bFlag) { m_bFlag = true; }
    ~ProgramSelect() { m_bFlag = m_bOld; }

private:
    bool &m_bFlag;
    bool m_bOld;
};

} // namespace

CVeskList::CVeskList() : m_pView(std::make_unique<View>())
{
}

CVeskList::~CVeskList()
{
    DestroyWindow();
}

void CVeskList::OnCreate()
{
    QWidget *w = GetWidget();
    auto *pList = new QListWidget(w);
    pList->setSelectionMode(QAbstractItemView::SingleSelection);
    pList->setUniformItemSizes(false);
    pList->setWordWrap(true);
    pList->setFrameShape(QFrame::NoFrame);
    // The delegate holds a raw pointer to View, which this object owns for its whole lifetime.
    pList->setItemDelegate(new RowDelegate(m_pView.get(), pList));
    pList->setGeometry(0, 0, w->width(), w->height());
    // With the list as the connection context, the connection ends when the list is destroyed. row
    // is -1 when no row is current.
    QObject::connect(pList, &QListWidget::currentRowChanged, pList, [this](int row) {
        if (m_pView->bProgramSelect)
            return;
        if (CWnd *pParent = GetParent())
            pParent->SendMessage(UM_LIST_CLICKED, static_cast<WPARAM>(GetDlgCtrlID()), static_cast<LPARAM>(row));
    });
    m_pView->pList = pList;
    // Applies the stored colours to the list's palette now that the list exists.
    SetDefaultColor(m_pView->colors.crText, m_pView->colors.crBack, m_pView->colors.crSelected, m_pView->colors.crLine);
}

void CVeskList::OnSize(int cx, int cy)
{
    if (m_pView->pList)
        m_pView->pList->setGeometry(0, 0, cx, cy);
    CWnd::OnSize(cx, cy);
}

int CVeskList::AddString(const std::string &strText, int nImage)
{
    return InsertString(-1, strText, nImage);
}

int CVeskList::AddString(const std::string &strText, int nImage, DWORD dwData)
{
    // A failed insert returns LB_ERR. SetItemData on -1 then fails too, so LB_ERR passes through.
    const int index = AddString(strText, nImage);
    SetItemData(index, dwData);
    return index;
}

int CVeskList::InsertString(int index, const std::string &strText, int nImage)
{
    QListWidget *pList = m_pView->pList;
    // Valid positions are -1 and 0 to count inclusive. With 3 rows, both 3 and -1 append.
    if (!pList || index < -1 || index > pList->count())
        return LB_ERR;
    const int row = index == -1 ? pList->count() : index;
    auto *pRow = new QListWidgetItem(ToQString(strText));
    // Every role is set, so reads of a new row return zero, null or the given image.
    pRow->setData(ROLE_DATA, 0u);
    pRow->setData(ROLE_DATA_PTR, QVariant::fromValue<quintptr>(0));
    pRow->setData(ROLE_IMAGE, nImage);
    pRow->setData(ROLE_FLAGS, 0u);
    // Inserting can shift the current row, which would otherwise send a notification.
    ProgramSelect guard(m_pView->bProgramSelect);
    pList->insertItem(row, pRow);
    return row;
}

int CVeskList::DeleteString(int index)
{
    QListWidgetItem *pRow = m_pView->Row(index);
    if (!pRow)
        return LB_ERR;
    ProgramSelect guard(m_pView->bProgramSelect);
    delete pRow;
    return m_pView->pList->count();
}

BOOL CVeskList::ReplaceString(int index, const std::string &strText)
{
    QListWidgetItem *pRow = m_pView->Row(index);
    if (!pRow)
        return FALSE;
    pRow->setText(ToQString(strText));
    return TRUE;
}

void CVeskList::ResetContent()
{
    ProgramSelect guard(m_pView->bProgramSelect);
    if (m_pView->pList)
        m_pView->pList->clear();
}

int CVeskList::GetCount() const
{
    return m_pView->pList ? m_pView->pList->count() : 0;
}

std::string CVeskList::GetText(int index) const
{
    QListWidgetItem *pRow = m_pView->Row(index);
    return pRow ? ToStdString(pRow->text()) : std::string();
}

BOOL CVeskList::SetItemData(int index, DWORD dwData)
{
    QListWidgetItem *pRow = m_pView->Row(index);
    if (!pRow)
        return FALSE;
    pRow->setData(ROLE_DATA, static_cast<uint>(dwData));
    return TRUE;
}

DWORD CVeskList::GetItemData(int index) const
{
    QListWidgetItem *pRow = m_pView->Row(index);
    return pRow ? static_cast<DWORD>(pRow->data(ROLE_DATA).toUInt()) : 0;
}

BOOL CVeskList::SetItemDataPtr(int index, void *pData)
{
    QListWidgetItem *pRow = m_pView->Row(index);
    if (!pRow)
        return FALSE;
    pRow->setData(ROLE_DATA_PTR, QVariant::fromValue(reinterpret_cast<quintptr>(pData)));
    return TRUE;
}

void *CVeskList::GetItemDataPtr(int index) const
{
    QListWidgetItem *pRow = m_pView->Row(index);
    return pRow ? reinterpret_cast<void *>(pRow->data(ROLE_DATA_PTR).value<quintptr>()) : nullptr;
}

BOOL CVeskList::Move(int from, int to, BOOL bSelect)
{
    QListWidget *pList = m_pView->pList;
    // Both ends must be existing rows, so to can be at most count - 1. Example: with rows A B C D,
    // Move(0, 2) takes A out, leaving B C D, and inserts it at 2, giving B C A D.
    if (!m_pView->Row(from) || !m_pView->Row(to))
        return FALSE;
    ProgramSelect guard(m_pView->bProgramSelect);
    QListWidgetItem *pRow = pList->takeItem(from);
    pList->insertItem(to, pRow);
    if (bSelect)
        pList->setCurrentRow(to);
    return TRUE;
}

BOOL CVeskList::MoveUp(int index, BOOL bSelect)
{
    // At the first row, index - 1 is -1, so the move fails.
    return Move(index, index - 1, bSelect);
}
BOOL CVeskList::MoveDown(int index, BOOL bSelect)
{
    return Move(index, index + 1, bSelect);
}
BOOL CVeskList::MoveTop(int index, BOOL bSelect)
{
    return Move(index, 0, bSelect);
}
BOOL CVeskList::MoveBottom(int index, BOOL bSelect)
{
    // On an empty list the target is -1, so the move fails.
    return Move(index, GetCount() - 1, bSelect);
}

BOOL CVeskList::EnableItem(int index, BOOL bEnable, BOOL bRepaint)
{
    QListWidgetItem *pRow = m_pView->Row(index);
    if (!pRow)
        return FALSE;
    const uint flags = pRow->data(ROLE_FLAGS).toUInt();
    // The ROW_DISABLED bit is what makes RowDelegate paint the row greyed.
    pRow->setData(ROLE_FLAGS, bEnable ? (flags & ~ROW_DISABLED) : (flags | ROW_DISABLED));
    // A disabled row cannot be chosen by the user.
    Qt::ItemFlags itemFlags = pRow->flags();
    itemFlags.setFlag(Qt::ItemIsSelectable, bEnable != FALSE);
    itemFlags.setFlag(Qt::ItemIsEnabled, bEnable != FALSE);
    pRow->setFlags(itemFlags);
    if (bRepaint)
        m_pView->pList->viewport()->update();
    return TRUE;
}

BOOL CVeskList::IsItemEnabled(int index) const
{
    QListWidgetItem *pRow = m_pView->Row(index);
    return pRow && !(pRow->data(ROLE_FLAGS).toUInt() & ROW_DISABLED) ? TRUE : FALSE;
}

int CVeskList::GetCurSel() const
{
    return m_pView->pList ? m_pView->pList->currentRow() : LB_ERR;
}

int CVeskList::SetCurSel(int index)
{
    // Passing -1 clears the current row and returns -1, which is the same value as LB_ERR.
    if (!m_pView->pList || (index != -1 && !m_pView->Row(index)))
        return LB_ERR;
    SetRowSelect(index);
    return index;
}

void CVeskList::SetRowSelect(int index)
{
    ProgramSelect guard(m_pView->bProgramSelect);
    if (m_pView->pList)
        m_pView->pList->setCurrentRow(index);
}

void CVeskList::SetImageList(CVeskImageList *pImageList)
{
    m_pView->pImages = pImageList;
    // Row heights depend on the icons, so the rows are laid out again.
    if (m_pView->pList)
        m_pView->pList->doItemsLayout();
}

BOOL CVeskList::SetImage(int index, int nImage, BOOL bRepaint)
{
    QListWidgetItem *pRow = m_pView->Row(index);
    if (!pRow)
        return FALSE;
    pRow->setData(ROLE_IMAGE, nImage);
    if (bRepaint)
        m_pView->pList->viewport()->update();
    return TRUE;
}

int CVeskList::GetImage(int index) const
{
    QListWidgetItem *pRow = m_pView->Row(index);
    return pRow ? pRow->data(ROLE_IMAGE).toInt() : -1;
}

void CVeskList::SetDefaultColor(COLORREF crText, COLORREF crBack, COLORREF crSelected, COLORREF crLine)
{
    // The colours are stored even before OnCreate, and RowDelegate reads them on every paint.
    m_pView->colors = {crText, crBack, crSelected, crLine};
    QListWidget *pList = m_pView->pList;
    if (!pList)
        return;
    QPalette pal = pList->palette();
    // The palette's Base colour fills the list background; VESK_TRANSPARENT makes it transparent.
    pal.setColor(QPalette::Base, crBack == VESK_TRANSPARENT ? QColor(Qt::transparent) : ToQColor(crBack));
    pList->setPalette(pal);
    pList->viewport()->update();
}

int CVeskList::GetItemHeight(int index) const
{
    QListWidgetItem *pRow = m_pView->Row(index);
    // The rectangle comes from the current layout, so it reflects wrapping at the present width.
    return pRow ? m_pView->pList->visualItemRect(pRow).height() : LB_ERR;
}
