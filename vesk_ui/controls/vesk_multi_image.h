// CVeskMultiImage: a rows x columns grid of pictures, one per cell.
#pragma once

#include "controls/stn_ctrl.h"

#include <QImage>
#include <vector>

class CVeskMultiImage : public CVeskStnCtrl
{
public:
    // Clears every picture and makes an empty grid; FALSE when either is 0.
    BOOL SetLayout(UINT rows, UINT cols);
    BOOL SetItemImage(UINT row, UINT col, const char *path, int reserved = 0);
    BOOL Clear();
    UINT GetRows() const { return m_nRows; }
    UINT GetCols() const { return m_nCols; }

protected:
    void OnPaint(QPainter &dc) override;

private:
    UINT m_nRows = 0;
    UINT m_nCols = 0;
    std::vector<QImage> m_cells; // row-major
};
