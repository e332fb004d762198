// CVeskDialog: a screen declared as a table of control records. The
// framework creates the controls when the window is initialised and routes
// the controls' notifications (0x464-0x46F) to the virtual handlers.
//
// Initialisation order: move to the preset rectangle; create the records
// added through PreInitCtrls; OnPreInitCtrls (the screen appends its
// records); create those; OnPostInitCtrls. The dialog owns its control
// objects and destroys them with itself.
#pragma once

#include "dialog/vesk_ctrl.h"
#include "window/dialog.h"

#include <memory>
#include <vector>

class CVeskDialog : public CDialog
{
public:
    explicit CVeskDialog(CWnd *pParent = nullptr);
    ~CVeskDialog() override;

    BOOL Create(CWnd *pParent) override;
    BOOL PreSetSize(int x, int y, int cx, int cy);
    BOOL SetSize(int x, int y, int cx, int cy);
    BOOL SetBackColor(COLORREF cr);
    COLORREF GetBackColor() const { return m_crBack; }
    BOOL PreInitCtrls(const CVeskCtrlArray &records);
    CWnd *GetChild(int index) const;
    int CtrlId2Idx(int id) const;
    const CVeskCtrlArray &GetCtrlTable() const { return m_ctrls; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Escape and Return never close or confirm a dialog, nor reach its edits.
    BOOL PreTranslateMessage(MSG *pMsg) override;

    // Routing of the controls' notifications; each answers 0.
    LRESULT OnHandleStnClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandleSubctrlLButtionDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandleSubctrlLButtionUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandleListClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandleLayoutItemClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandleLayoutItemClickMoved(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandleLayoutMarkClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandleLayoutItemRClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandleLayoutItemHoldPressed(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandleMenuItemClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnHandleRbuttonClicked(WPARAM wParam, LPARAM lParam);

protected:
    // Screens override these, in this slot order.
    virtual BOOL OnPreInitCtrls(CVeskCtrlArray &table);
    virtual BOOL OnPostInitCtrls();
    virtual void OnStnClicked(int id);
    virtual void OnSubctrlLbuttionDown(UINT wParam, LPARAM lParam);
    virtual void OnSubctrlLbuttionUp(UINT wParam, LPARAM lParam);
    virtual void OnRbuttonClicked(int id);
    virtual void OnListClicked(int id, int index);
    virtual void OnLayoutClicked(int id, int item);
    virtual void OnLayoutClickMoved(int id, int item);
    virtual void OnLayoutMarkClicked(int id, int mark);
    virtual void OnLayoutRClicked(int id, int item);
    virtual void OnLayoutHoldPressed(int id, int item);
    virtual void OnMenuItemClicked(int item, long data);

    BOOL OnInitDialog() override;
    void OnPaint(QPainter &dc) override;
    // The dialog's own surface takes no mouse input; its controls do.
    BOOL TakesMouseInput() const override { return FALSE; }
    CRect InitialRect() const override;

private:
    void CreateChildren(size_t start);
    void ApplyBackground();

    CVeskCtrlArray m_ctrls;
    COLORREF m_crBack = RGB(32, 32, 32);
    CRect m_rcPreset;
    std::vector<std::unique_ptr<CWnd>> m_ownedCtrls;
};
