// CVeskEdit: an edit field in the given colours and font, single or
// multi-line, inside a thin frame (so a field on a background of its own
// colour still shows where to tap). Escape and Return never reach it inside
// a CVeskDialog.
#pragma once

#include "window/wnd.h"

#include <QPointer>

class QLineEdit;
class QPlainTextEdit;

class CVeskEdit : public CWnd
{
public:
    void SetTextColor(COLORREF cr);
    void SetBackColor(COLORREF cr);
    void SetFontSize(int nFontSize);
    // Switches between the single-line and the multi-line field, text kept.
    void EnableMultilineDiplay(BOOL bEnable);
    BOOL IsMultiline() const { return m_bMultiline; }
    void SetReadOnly(BOOL bReadOnly);
    void SetWindowText(const std::string &text) override;
    std::string GetWindowText() const override;
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetBackColor() const { return m_crBack; }

protected:
    void OnCreate() override;
    void OnPaint(QPainter &dc) override;
    void OnSize(int cx, int cy) override;
    void OnFontChanged() override;

private:
    QWidget *Field() const;
    void MakeField();
    void ApplyColors();

    COLORREF m_crText = 0;
    COLORREF m_crBack = 0x00FFFFFF;
    BOOL m_bMultiline = FALSE;
    BOOL m_bReadOnly = FALSE;
    // Children of the window's widget: they die with it, which may go first.
    QPointer<QLineEdit> m_pLine;
    QPointer<QPlainTextEdit> m_pMulti;
};
