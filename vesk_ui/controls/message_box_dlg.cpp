#include "controls/message_box_dlg.h"

#include "controls/vesk_static.h"
#include "dialog/ui_functions.h"

namespace
{

_VeskCtrl Record(int nID, int x, int y, int cx, int cy, int nFont, COLORREF crBack, COLORREF crText)
{
    _VeskCtrl r;
    r.nKind = CTRLKIND_STATIC;
    r.nID = nID;
    r.x = x;
    r.y = y;
    r.cx = cx;
    r.cy = cy;
    r.nFontSize = nFont;
    r.crBack = crBack;
    r.crText = crText;
    return r;
}

constexpr COLORREF kButtonBack = 0x282828;
constexpr COLORREF kWhite = 0xFFFFFF;

} // namespace

CVeskMessageBoxDlg::CVeskMessageBoxDlg(std::string text, UINT type, std::vector<HWND> *windows)
    : CVeskRoundDialog(nullptr), m_strText(std::move(text)), m_nType(type), m_pWindows(windows)
{
    SetBackColor(kWhite);
}

BOOL CVeskMessageBoxDlg::OnPreInitCtrls(CVeskCtrlArray &table)
{
    CRect rc;
    GetClientRect(&rc);
    int W = rc.Width();
    int H = rc.Height();
    if (m_nType == 0) {
        table.push_back(Record(1, 2, 20, W - 4, H - 56, -1, VESK_TRANSPARENT, 0));
        table.push_back(Record(2, 0, H - 36, W, 36, 24, kButtonBack, kWhite));
    } else if (HasTwoButtons()) {
        table.push_back(Record(1, 10, 20, W - 20, H - 56, -1, VESK_TRANSPARENT, 0));
        table.push_back(Record(2, 0, H - 36, W / 2, 36, 24, kButtonBack, kWhite));
        table.push_back(Record(3, W / 2 + 1, H - 36, W / 2 - 1, 36, 24, kButtonBack, kWhite));
        table.push_back(Record(4, W, 0, 1, 1, -1, VESK_TRANSPARENT, 0));
    }
    return TRUE;
}

BOOL CVeskMessageBoxDlg::OnPostInitCtrls()
{
    if (auto *pText = dynamic_cast<CVeskStatic *>(GetChild(CtrlId2Idx(1))))
        pText->SetWindowText(m_strText);
    const char *labels[] = {"确定", "取消"};
    for (int id : {2, 3}) {
        if (auto *pButton = dynamic_cast<CVeskStatic *>(GetChild(CtrlId2Idx(id)))) {
            VeskUI_FillStringCenterAligned(pButton, labels[id - 2]);
            pButton->m_bEnableStnClick = TRUE;
        }
    }
    DisableWindows();
    return TRUE;
}

void CVeskMessageBoxDlg::DisableWindows()
{
    if (!m_pWindows)
        return;
    m_wasEnabled.clear();
    for (HWND h : *m_pWindows)
        m_wasEnabled.push_back(::IsWindowEnabled(h));
    for (size_t i = 0; i < m_pWindows->size(); ++i) {
        if (!::IsWindowEnabled((*m_pWindows)[i]) && m_wasEnabled[i])
            ::EnableWindow((*m_pWindows)[i], TRUE);
    }
    for (HWND h : *m_pWindows)
        ::EnableWindow(h, FALSE);
}

void CVeskMessageBoxDlg::RestoreWindows()
{
    if (!m_pWindows)
        return;
    for (size_t i = 0; i < m_pWindows->size() && i < m_wasEnabled.size(); ++i) {
        HWND h = (*m_pWindows)[i];
        if (!::IsWindowEnabled(h) && m_wasEnabled[i])
            ::EnableWindow(h, TRUE);
    }
}

void CVeskMessageBoxDlg::OnStnClicked(int id)
{
    if (id != 2 && id != 3)
        return;
    RestoreWindows();
    if (m_nType == 0)
        EndDialog(IDOK);
    else
        EndDialog(id == 2 ? IDOK : IDCANCEL);
}
