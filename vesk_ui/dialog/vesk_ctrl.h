// One record of a dialog's control table: what the framework creates, where,
// with which id, font size and colours.
#pragma once

#include "window/win_types.h"

#include <vector>

class CWnd;

enum {
    CTRLKIND_EDIT = 2,
    CTRLKIND_EDIT_MULTILINE = 3,
    CTRLKIND_STATIC = 4,
    CTRLKIND_SWITCH = 5,
    CTRLKIND_LIST = 6,
    CTRLKIND_PROGRESS = 7,
    CTRLKIND_LAYOUT = 10,
    CTRLKIND_LISTCTRL = 11,
    CTRLKIND_IMAGE = 12,
    CTRLKIND_PIEBAR = 13,
    CTRLKIND_MULTIIMAGE = 14,
};

struct _VeskCtrl {
    int nKind = 0;
    int nID = -1;      // -1: the id becomes 1000 + the record's index
    int nReserved = 0; // never read by the library
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    int nFontSize = -1; // -1 keeps the control's font
    COLORREF crBack = VESK_TRANSPARENT;
    COLORREF crText = 0x00FFFFFF;
    COLORREF crLine = 0x00FFFFFF; // read only by the list kind
    CWnd *pWnd = nullptr;         // set by the framework at creation
};

using CVeskCtrlArray = std::vector<_VeskCtrl>;
