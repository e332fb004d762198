/*
 * Keeps a row-major vector of pictures sized by SetLayout, and paints each non-null one stretched
 * into its equal cell.
 */
#include "controls/vesk_multi_image.h"

#include "controls/picture.h"

#include <QPainter>

BOOL CVeskMultiImage::SetLayout(UINT rows, UINT cols)
{
    if (rows == 0 || cols == 0)
        return FALSE;
    m_nRows = rows;
    m_nCols = cols;
    // Example: 2 x 3 gives 6 null cells, and cell (1, 2) sits at 1 * 3 + 2 = 5.
    m_cells.assign(static_cast<size_t>(rows) * cols, QImage());
    Invalidate();
    return TRUE;
}

BOOL CVeskMultiImage::SetItemImage(UINT row, UINT col, const char *path, int)
{
    if (row >= m_nRows || col >= m_nCols)
        return FALSE;
    QImage img = VeskLoadPicture(path);
    // A failed load leaves the cell's earlier picture in place.
    if (img.isNull())
        return FALSE;
    m_cells[static_cast<size_t>(row) * m_nCols + col] = img;
    Invalidate();
    return TRUE;
}

BOOL CVeskMultiImage::Clear()
{
    m_cells.clear();
    m_nRows = 0;
    m_nCols = 0;
    Invalidate();
    return TRUE;
}

void CVeskMultiImage::OnPaint(QPainter &dc)
{
    FillBack(dc);
    if (m_nRows == 0 || m_nCols == 0)
        return;
    CRect rc;
    GetClientRect(&rc);
    // Integer division: a width of 100 over 3 columns gives cells of 33, leaving 1 pixel of back
    // colour at the right.
    int cw = rc.Width() / static_cast<int>(m_nCols);
    int ch = rc.Height() / static_cast<int>(m_nRows);
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t k = 0; k < m_cells.size(); ++k) {
        if (m_cells[k].isNull())
            continue;
        int row = static_cast<int>(k / m_nCols);
        int col = static_cast<int>(k % m_nCols);
        // Each picture is stretched to its cell, so its aspect ratio is not kept.
        dc.drawImage(QRect(col * cw, row * ch, cw, ch), m_cells[k]);
    }
}
