/*
 * Shows the library's message box. A call made off the GUI thread runs itself again on that thread
 * and waits for the answer. On the GUI thread the text is recorded first, and a queued answer is
 * returned at once. Otherwise a modal dialog is placed at the pointer or clear of the avoid area.
 */
#include "controls/vesk_message_box.h"

#include "controls/message_box_answer.h"
#include "controls/message_box_dlg.h"
#include "controls/message_box_place.h"
#include "window/message_queue.h"

#include <QCursor>

int VeskMessageBox(const char *text, const char *caption, UINT type, int atCursor, std::vector<HWND> *windows)
{
    // The default box size is 240 x 160.
    return VeskMessageBoxEX(text, caption, type, 240, 160, atCursor, windows);
}

int VeskMessageBoxEX(const char *text, const char *caption, UINT type, int width, int height, int atCursor,
                     std::vector<HWND> *windows)
{
    // Boxes belong to the GUI thread: another thread's box is shown there
    // while the caller waits for the answer. Without a GUI it is cancelled.
    if (!vesk_window::IsGuiThread()) {
        LRESULT nAnswer = IDCANCEL;
        auto show = [=] {
            return static_cast<LRESULT>(VeskMessageBoxEX(text, caption, type, width, height, atCursor, windows));
        };
        // A failed run, or any answer other than IDOK or IDCANCEL, becomes IDCANCEL.
        if (!vesk_window::RunOnGuiThread(show, true, &nAnswer) || (nAnswer != IDOK && nAnswer != IDCANCEL))
            nAnswer = IDCANCEL;
        return static_cast<int>(nAnswer);
    }
    std::string strText = text ? text : "";
    VeskMessageBox_RecordText(strText);
    // When an answer was queued, the box is never shown.
    if (std::optional<int> answer = VeskMessageBox_TakeNextAnswer())
        return *answer;
    CVeskMessageBoxDlg dlg(strText, type, windows);
    // The box's top-left corner goes at the pointer position.
    if (atCursor) {
        QPoint p = QCursor::pos();
        dlg.PreSetSize(p.x(), p.y(), width, height);
    } else {
        CRect rcArea, rcAvoid;
        CVeskMessageBoxAvoid::Current(rcArea, rcAvoid);
        const CRect rcScreen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        const CPoint pt = VeskMessageBoxPlace(rcScreen, CSize(width, height), rcArea, rcAvoid);
        dlg.PreSetSize(pt.x, pt.y, width, height);
    }
    return static_cast<int>(dlg.DoModal());
}
