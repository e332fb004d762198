// The dialog behind VeskMessageBoxEX; internal to the library.
#pragma once

#include "dialog/vesk_round_dialog.h"

#include <string>
#include <vector>

class CVeskMessageBoxDlg : public CVeskRoundDialog
{
public:
    CVeskMessageBoxDlg(std::string text, UINT type, std::vector<HWND> *windows);
    // A box ended from outside (a quit cancels every modal run) gives the
    // windows back too.
    ~CVeskMessageBoxDlg() override { RestoreWindows(); }

protected:
    BOOL OnPreInitCtrls(CVeskCtrlArray &table) override;
    BOOL OnPostInitCtrls() override;
    void OnStnClicked(int id) override;
    // Only the buttons close the box.
    void OnClose() override {}

private:
    bool HasTwoButtons() const { return m_nType == 1 || m_nType == 3 || m_nType == 4; }
    void DisableWindows();
    void RestoreWindows();

    std::string m_strText;
    UINT m_nType;
    std::vector<HWND> *m_pWindows;
    std::vector<BOOL> m_wasEnabled;
};
