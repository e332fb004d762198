// CProjectCtrlMenu: the left-hand menu of an open project (scan, stop, new
// node, delete node, upload, disk usage).
// Its controls and handlers come with its own screen; the panel exists so
// that the start-up can place it.
#pragma once

#include "dialog/vesk_dialog.h"

class CProjectCtrlMenu : public CVeskDialog
{
public:
    using CVeskDialog::CVeskDialog;

protected:
    // The window system's close never ends the program.
    void OnClose() override {}
};
