// CVeskList: an owner-drawn list box. Rows carry a text, an optional icon
// from an image list, an enabled state and the caller's data; their height
// follows the wrapped text or the icon. A selection by the user sends
// UM_LIST_CLICKED (control id, selected index) to the parent.
#pragma once

#include "window/wnd.h"

#include <memory>
#include <string>

class CVeskImageList;

class CVeskList : public CWnd
{
public:
    CVeskList();
    ~CVeskList() override;

    static constexpr int LB_ERR = -1;

    // Return the new row's index, or LB_ERR.
    int AddString(const std::string &strText, int nImage = -1);
    int AddString(const std::string &strText, int nImage, DWORD dwData);
    int InsertString(int index, const std::string &strText, int nImage = -1);
    // Return the number of rows left, or LB_ERR.
    int DeleteString(int index);
    BOOL ReplaceString(int index, const std::string &strText);
    void ResetContent();
    int GetCount() const;
    std::string GetText(int index) const;

    BOOL SetItemData(int index, DWORD dwData);
    DWORD GetItemData(int index) const;
    BOOL SetItemDataPtr(int index, void *pData);
    void *GetItemDataPtr(int index) const;

    // Row moves keep text, icon, state and data; bSelect selects the row at its new place.
    BOOL Move(int from, int to, BOOL bSelect);
    BOOL MoveUp(int index, BOOL bSelect = TRUE);
    BOOL MoveDown(int index, BOOL bSelect = TRUE);
    BOOL MoveTop(int index, BOOL bSelect = TRUE);
    BOOL MoveBottom(int index, BOOL bSelect = TRUE);

    BOOL EnableItem(int index, BOOL bEnable, BOOL bRepaint = TRUE);
    BOOL IsItemEnabled(int index) const;
    int GetCurSel() const;
    int SetCurSel(int index);
    // Selects a row without notifying, as a program selection does.
    void SetRowSelect(int index);

    // The list does not own the image list; it must outlive the list's use of it.
    void SetImageList(CVeskImageList *pImageList);
    BOOL SetImage(int index, int nImage, BOOL bRepaint = TRUE);
    int GetImage(int index) const;

    void SetDefaultColor(COLORREF crText, COLORREF crBack, COLORREF crSelected, COLORREF crLine);

    // Height of a row as laid out now (for tests and callers that size the list).
    int GetItemHeight(int index) const;

    // Internal state, shared with the row painter in the .cpp file.
    struct View;

protected:
    void OnCreate() override;
    void OnSize(int cx, int cy) override;

private:
    std::unique_ptr<View> m_pView;
};
