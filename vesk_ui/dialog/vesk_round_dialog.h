// CVeskRoundDialog: a CVeskDialog whose window has rounded corners (5 x 5
// corner ellipses). The parent given to the constructor is not kept; give
// it again to Create.
#pragma once

#include "dialog/vesk_dialog.h"

class CVeskRoundDialog : public CVeskDialog
{
public:
    explicit CVeskRoundDialog(CWnd *pParent = nullptr);

protected:
    void OnCreate() override;
    void OnSize(int cx, int cy) override;

private:
    void ApplyRoundRegion(int cx, int cy);
};
