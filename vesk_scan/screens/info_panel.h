// CInfoPanel: the information panel, a rounded child window of the main
// screen. Its log and texts come with its own screen.
#pragma once

#include "dialog/vesk_round_dialog.h"

class CInfoPanel : public CVeskRoundDialog
{
public:
    explicit CInfoPanel(CWnd *pParent = nullptr) : CVeskRoundDialog(pParent) { m_dwDialogStyle = WS_CHILD; }
};
