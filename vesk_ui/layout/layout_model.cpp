/*
 * Keeps the items and the marks as two separate vectors of whole records, addressed by position,
 * with the same small helpers serving both. Every access by index is bounds-checked: a bad index
 * gives FALSE, 0, nullptr or -1, or does nothing. Removing a record shifts every later index down
 * by one. The selection index and the pan offset are the only other state; the offset affects only
 * item hit tests.
 */
#include "layout/layout_model.h"

#include <cstdio>

namespace
{

using Records = std::vector<_VeskLayoutItem>;

// Rejects negative indices and any index at or past the end.
bool Valid(const Records &v, int index)
{
    return index >= 0 && static_cast<size_t>(index) < v.size();
}

// The data pointer is written into the caller's own record before the copy is stored. The return
// value is the new position, so the first record added gets 0.
int Append(Records &v, _VeskLayoutItem &item, void *data)
{
    item.pData = data;
    v.push_back(item);
    return static_cast<int>(v.size()) - 1;
}

BOOL Remove(Records &v, int index)
{
    if (!Valid(v, index))
        return FALSE;
    // Later records move down, so an index held for record 5 now names what was record 6.
    v.erase(v.begin() + index);
    return TRUE;
}

void *DataOf(const Records &v, int index)
{
    // An invalid index and a stored null pointer both give nullptr.
    return Valid(v, index) ? v[index].pData : nullptr;
}

BOOL CopyOut(const Records &v, int index, _VeskLayoutItem &out)
{
    if (!Valid(v, index))
        return FALSE;
    out = v[index];
    return TRUE;
}

BOOL CopyIn(Records &v, int index, const _VeskLayoutItem &in)
{
    if (!Valid(v, index))
        return FALSE;
    v[index] = in;
    return TRUE;
}

int FirstByData(const Records &v, void *data)
{
    // Pointers are compared for equality, and the first match in index order is returned.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].pData == data)
            return static_cast<int>(i);
    return -1;
}

} // namespace

int CVeskLayoutModel::AddItem(_VeskLayoutItem &item, void *data)
{
    return Append(m_vItems, item, data);
}
BOOL CVeskLayoutModel::RemoveItem(int index)
{
    // m_nCurSel is not adjusted here; SetCurSel only clears the old flag while that index is still
    // in range.
    return Remove(m_vItems, index);
}

void CVeskLayoutModel::RemoveAllItem()
{
    m_vItems.clear();
    // With no items left, nothing can be selected.
    m_nCurSel = -1;
}

int CVeskLayoutModel::GetItemCount() const
{
    return static_cast<int>(m_vItems.size());
}
void *CVeskLayoutModel::GetItemData(int index) const
{
    return DataOf(m_vItems, index);
}
BOOL CVeskLayoutModel::GetItemInfo(int index, _VeskLayoutItem &out) const
{
    return CopyOut(m_vItems, index, out);
}
BOOL CVeskLayoutModel::SetItemInfo(int index, _VeskLayoutItem &in)
{
    return CopyIn(m_vItems, index, in);
}
DWORD CVeskLayoutModel::GetItemMask(int index) const
{
    // An invalid index reads as 0, the same as a record with no flags.
    return Valid(m_vItems, index) ? m_vItems[index].dwMask : 0;
}

void CVeskLayoutModel::SetItemMask(int index, DWORD mask)
{
    if (Valid(m_vItems, index))
        m_vItems[index].dwMask = mask;
}

void CVeskLayoutModel::SetItemColor(int index, const COLORREF &color)
{
    if (Valid(m_vItems, index))
        m_vItems[index].crColor = color;
}

int CVeskLayoutModel::GetFirstItemByData(void *data) const
{
    return FirstByData(m_vItems, data);
}

int CVeskLayoutModel::FindItem(void *key, bool (*match)(void *itemData, void *key)) const
{
    // With a null key or callback, match is never called. Otherwise match gets each item's data
    // pointer in index order.
    if (key == nullptr || match == nullptr)
        return -1;
    for (size_t i = 0; i < m_vItems.size(); ++i)
        if (match(m_vItems[i].pData, key))
            return static_cast<int>(i);
    return -1;
}

void CVeskLayoutModel::SetCurSel(int index)
{
    // An out-of-range index leaves both the selection and every flag unchanged.
    if (!Valid(m_vItems, index))
        return;
    // The previous selection may have been removed since; only clear it if it is still there.
    if (Valid(m_vItems, m_nCurSel))
        m_vItems[m_nCurSel].dwMask &= ~LAYOUT_MASK_SELECTED;
    // With 2 selected, SetCurSel(4) clears the flag on item 2, sets it on item 4, and stores 4.
    m_vItems[index].dwMask |= LAYOUT_MASK_SELECTED;
    m_nCurSel = index;
}

int CVeskLayoutModel::GetCurSel() const
{
    return m_nCurSel;
}

int CVeskLayoutModel::AddMark(_VeskLayoutItem &item, void *data)
{
    return Append(m_vMarks, item, data);
}

BOOL CVeskLayoutModel::RemoveMark(int index)
{
    if (Remove(m_vMarks, index))
        return TRUE;
    // Of the removals, only the one for marks reports an invalid index, on stderr.
    std::fprintf(stderr, "CVeskLayout::RemoveMark: invalid index %d of %zu\n", index, m_vMarks.size());
    return FALSE;
}

void CVeskLayoutModel::RemoveAllMark()
{
    m_vMarks.clear();
}
int CVeskLayoutModel::GetMarkCount() const
{
    return static_cast<int>(m_vMarks.size());
}
void *CVeskLayoutModel::GetMarkData(int index) const
{
    return DataOf(m_vMarks, index);
}
// Despite its name, this reads a mark record.
BOOL CVeskLayoutModel::GetMaskInfo(int index, _VeskLayoutItem &out) const
{
    return CopyOut(m_vMarks, index, out);
}
BOOL CVeskLayoutModel::SetMaskInfo(int index, _VeskLayoutItem &in)
{
    return CopyIn(m_vMarks, index, in);
}
DWORD CVeskLayoutModel::GetMarkMask(int index) const
{
    return Valid(m_vMarks, index) ? m_vMarks[index].dwMask : 0;
}

void CVeskLayoutModel::SetMarkMask(int index, DWORD mask)
{
    if (Valid(m_vMarks, index))
        m_vMarks[index].dwMask = mask;
}

void CVeskLayoutModel::SetMarkColor(int index, const COLORREF &color)
{
    if (Valid(m_vMarks, index))
        m_vMarks[index].crColor = color;
}

int CVeskLayoutModel::GetFirstMarkByData(void *data) const
{
    return FirstByData(m_vMarks, data);
}

void CVeskLayoutModel::SetItemCoordinateOffset(int x, int y)
{
    // The offset is added to item centres for drawing and hit tests; marks are tested without it.
    m_nOffsetX = x;
    m_nOffsetY = y;
}

void CVeskLayoutModel::GetItemCoordinateOffset(int &x, int &y) const
{
    x = m_nOffsetX;
    y = m_nOffsetY;
}

int CVeskLayoutModel::TestSelectedItem(VeskLayoutPoint pt) const
{
    return LayoutHitItem(m_vItems, Offset(), pt);
}

int CVeskLayoutModel::TestSelectedMark(VeskLayoutPoint pt, int &nEnd) const
{
    return LayoutHitMark(m_vMarks, pt, nEnd);
}

void CVeskLayoutModel::MoveMarkEnd(int index, int nEnd, VeskLayoutPoint pt)
{
    if (!Valid(m_vMarks, index))
        return;
    // nEnd 0 moves the first end, and any other value moves the second; the point is stored as
    // given.
    _VeskLayoutItem &mark = m_vMarks[index];
    (nEnd == 0 ? mark.x : mark.x2) = pt.x;
    (nEnd == 0 ? mark.y : mark.y2) = pt.y;
}
