#include "controls/vesk_message_box.h"

#include "controls/message_box_answer.h"
#include "controls/message_box_dlg.h"

#include <QCursor>

int VeskMessageBox(const char *text, const char *caption, UINT type, int atCursor, std::vector<HWND> *windows)
{
    return VeskMessageBoxEX(text, caption, type, 240, 160, atCursor, windows);
}

int VeskMessageBoxEX(const char *text, const char *, UINT type, int width, int height, int atCursor,
                     std::vector<HWND> *windows)
{
    std::string strText = text ? text : "";
    VeskMessageBox_RecordText(strText);
    if (std::optional<int> answer = VeskMessageBox_TakeNextAnswer())
        return *answer;
    CVeskMessageBoxDlg dlg(strText, type, windows);
    if (atCursor) {
        QPoint p = QCursor::pos();
        dlg.PreSetSize(p.x(), p.y(), width, height);
    } else {
        int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
        dlg.PreSetSize(x, y, width, height);
    }
    return static_cast<int>(dlg.DoModal());
}
