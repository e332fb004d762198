// CMainMenu: the left-hand menu (back, settings, device reboot and shutdown,
// versions, upgrades, quit).
// Its controls and handlers come with its own screen; the panel exists so
// that the start-up can place it.
#pragma once

#include "dialog/vesk_dialog.h"

class CMainMenu : public CVeskDialog
{
public:
    using CVeskDialog::CVeskDialog;

protected:
    // The window system's close never ends the program.
    void OnClose() override {}
};
