// CProjectMngr: the full-screen list of projects, shown first at start.
// Its controls and handlers come with its own screen; the panel exists so
// that the start-up can place it.
#pragma once

#include "dialog/vesk_dialog.h"

class CProjectMngr : public CVeskDialog
{
public:
    using CVeskDialog::CVeskDialog;
};
