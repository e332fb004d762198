// Makes the control object of a record's kind and creates its window;
// internal to the dialog framework.
#pragma once

#include "dialog/vesk_ctrl.h"

#include <memory>

class CWnd;

// The created control (window made, record's colours and font applied), or
// null for a kind that creates nothing.
std::unique_ptr<CWnd> VeskCreateCtrl(const _VeskCtrl &record, int nID, CWnd *pParent);
