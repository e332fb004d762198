// CVeskListCtrl: the thumbnail grid of the project manager. Cells of equal
// size in rows, each a picture with its label under it; check marks and
// overlay badges are drawn into the cell pictures. A click on a cell sends
// UM_LIST_CLICKED (control id, cell index) to the parent.
#pragma once

#include "lists/list_ctrl_item.h"
#include "window/wnd.h"

class QImage;

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVeskListCtrl : public CWnd
{
public:
    CVeskListCtrl();
    ~CVeskListCtrl() override;

    void SetItemDefaultImage(const char *pszPath);
    void SetItemCheckedImage(const char *pszPath);
    // Overlay k is the k-th path.
    void SetItemOverlappedImage(const std::vector<std::string> &vPaths);
    // Spacing is stored only; the view's own spacing is used.
    void SetLayoutSize(int cx, int cy, int nSpacing);
    void SetBackColor(COLORREF color);
    void SetTextColor(COLORREF color);

    // Replaces every cell by copies; the pictures come with DrawThumbnails.
    void AddItems(std::vector<_VeskListCtrlItem> &vItems);
    void RemoveAllItems();
    void *GetItemUserData(int index) const;
    int GetItemCount() const;

    BOOL IsCheckedItem(int index) const;
    BOOL SetItemChecked(int index, BOOL bChecked);
    void SelectAllChecked(BOOL bChecked);
    int GetCheckedItemCount() const;
    // Indexes of the checked cells, ascending.
    void GetCheckedItem(std::vector<UINT> &vOut) const;

    // With pictures in the background, DrawThumbnails shows every cell at once
    // with the default picture and reads the cells' picture files on another
    // thread; each picture replaces the default as it arrives. A new fill drops
    // what an earlier one still had to read.
    void SetPicturesInBackground(BOOL bBackground);
    // Called on the reading thread with a cell's picture path before the file
    // is read (for example to make the file first).
    void SetPicturePreparer(std::function<void(const std::string &strImage)> fnPrepare);
    // Whether background reading of the current fill is still going on.
    BOOL ArePicturesPending() const;

    // Rebuilds every cell's picture and the view.
    void DrawThumbnails();
    // Rebuilds one cell's picture.
    void UpdateDrawItem(int index);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCreate() override;
    void OnSize(int cx, int cy) override;

private:
    bool Valid(int index) const;
    void ApplyColors();
    void OnCellClicked(int index);
    void StartPictureLoad();
    void OnPictureLoaded(int nFill, int index, const QImage &img);

    std::vector<_VeskListCtrlItem> m_vItems;
    COLORREF m_crBack = 0;
    COLORREF m_crText = RGB(255, 255, 255);
    int m_nCellWidth = 160;
    int m_nCellHeight = 128;
    int m_nSpacing = 6;
    BOOL m_bBackground = FALSE;
    std::function<void(const std::string &)> m_fnPrepare;

    struct View;
    std::unique_ptr<View> m_pView;
};
