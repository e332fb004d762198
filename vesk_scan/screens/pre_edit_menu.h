// CPreEditMenu: the left-hand menu for placing door, window and mirror marks on the layout.
// Its controls and handlers come with its own screen; the panel exists so
// that the start-up can place it.
#pragma once

#include "dialog/vesk_dialog.h"

class CPreEditMenu : public CVeskDialog
{
public:
    using CVeskDialog::CVeskDialog;
};
