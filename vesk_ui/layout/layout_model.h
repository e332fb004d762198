// The layout widget's two ordered collections (items and marks), the current
// selection and the pan offset. Indexes are positions: removing a record
// shifts the later ones down and renumbers no nLink, as the screens expect.
#pragma once

#include "layout/layout_geometry.h"
#include "layout/layout_item.h"

#include <vector>

class CVeskLayoutModel
{
public:
    // Items.
    int AddItem(_VeskLayoutItem &item, void *data);
    BOOL RemoveItem(int index);
    void RemoveAllItem();
    int GetItemCount() const;
    void *GetItemData(int index) const;
    BOOL GetItemInfo(int index, _VeskLayoutItem &out) const;
    BOOL SetItemInfo(int index, _VeskLayoutItem &in);
    DWORD GetItemMask(int index) const;
    void SetItemMask(int index, DWORD mask);
    void SetItemColor(int index, const COLORREF &color);
    int GetFirstItemByData(void *data) const;
    int FindItem(void *key, bool (*match)(void *itemData, void *key)) const;
    void SetCurSel(int index);
    int GetCurSel() const;

    // Marks (the names of the record copies are the exported ones).
    int AddMark(_VeskLayoutItem &item, void *data);
    // FALSE (and a trace) for an invalid index rather than an exception.
    BOOL RemoveMark(int index);
    void RemoveAllMark();
    int GetMarkCount() const;
    void *GetMarkData(int index) const;
    BOOL GetMaskInfo(int index, _VeskLayoutItem &out) const;
    BOOL SetMaskInfo(int index, _VeskLayoutItem &in);
    DWORD GetMarkMask(int index) const;
    void SetMarkMask(int index, DWORD mask);
    void SetMarkColor(int index, const COLORREF &color);
    int GetFirstMarkByData(void *data) const;

    // The pan offset; setting it does not repaint.
    void SetItemCoordinateOffset(int x, int y);
    void GetItemCoordinateOffset(int &x, int &y) const;

    // Hit tests on the current records.
    int TestSelectedItem(VeskLayoutPoint pt) const;
    int TestSelectedMark(VeskLayoutPoint pt, int &nEnd) const;

    const std::vector<_VeskLayoutItem> &Items() const { return m_vItems; }
    const std::vector<_VeskLayoutItem> &Marks() const { return m_vMarks; }
    VeskLayoutPoint Offset() const { return {m_nOffsetX, m_nOffsetY}; }

protected:
    // Moves one end of a mark to a raw widget position (mark editing).
    void MoveMarkEnd(int index, int nEnd, VeskLayoutPoint pt);

private:
    std::vector<_VeskLayoutItem> m_vItems;
    std::vector<_VeskLayoutItem> m_vMarks;
    int m_nCurSel = -1;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
};
