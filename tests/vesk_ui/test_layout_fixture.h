// A dialog-like parent that records the layout widget's notifications, and
// mouse input synthesized as the window system would deliver it.
#pragma once

#include "layout/layout.h"
#include "window/tick_count.h"
#include "window_test_util.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

// Provides a fixture for layout widget tests: a RecordingParent popup, 400 by 300, holding a
// layout child with id 1234 over its whole area on a black background. RecordingParent stores each
// message numbered from UM_STN_CLICKED to UM_LAYOUT_ITEM_CLICKMOVED as a LayoutNote before normal
// handling. The mouse helpers send events straight to the layout's widget in its own coordinates,
// and the tick source reads dwNow, so Tap controls hold times.
struct LayoutNote {
    UINT msg = 0;
    WPARAM id = 0;
    LPARAM index = 0;
    // The defaulted comparison lets a test compare whole note vectors.
    bool operator==(const LayoutNote &) const = default;
};

class RecordingParent : public CWnd
{
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg >= UM_STN_CLICKED && msg <= UM_LAYOUT_ITEM_CLICKMOVED)
            vNotes.push_back({msg, wParam, lParam});
        return CWnd::WindowProc(msg, wParam, lParam);
    }
    std::vector<LayoutNote> vNotes;
};

class LayoutWidgetTest : public ::testing::Test
{
protected:
    static constexpr int LAYOUT_ID = 1234;

    void SetUp() override
    {
        VeskUI_SetTickSource([this] { return dwNow; });
        ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 400, 300), 0, WS_POPUP | WS_VISIBLE));
        ASSERT_TRUE(layout.CreateWnd(&parent, CRect(0, 0, 400, 300), LAYOUT_ID, WS_CHILD | WS_VISIBLE));
        layout.SetBackColor(RGB(0, 0, 0));
    }
    void TearDown() override { VeskUI_SetTickSource({}); }

    void Mouse(QEvent::Type type, CPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget *w = layout.GetWidget();
        const QPointF local(p.x, p.y);
        QMouseEvent ev(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &ev);
    }
    void Press(CPoint p) { Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void Release(CPoint p) { Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    // MoveHeld reports the left button down during the move; MoveFree reports no button.
    void MoveHeld(CPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void MoveFree(CPoint p) { Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void RightPress(CPoint p) { Mouse(QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton); }
    // A press at p, held for nHeldMs on the test clock, released at q.
    void Tap(CPoint p, CPoint q, DWORD nHeldMs = 0)
    {
        Press(p);
        dwNow += nHeldMs;
        Release(q);
    }

    int AddItem(int x, int y, COLORREF cr = 0, const char *pszText = "")
    {
        _VeskLayoutItem item;
        item.x = x;
        item.y = y;
        item.crColor = cr;
        // snprintf truncates to the buffer and always ends the text with a terminator.
        std::snprintf(item.szText, sizeof(item.szText), "%s", pszText);
        // Returns the new item's index.
        return layout.AddItem(item, nullptr);
    }
    int AddMark(int nType, int x1, int y1, int x2, int y2)
    {
        _VeskLayoutItem mark;
        mark.nType = nType;
        mark.x = x1;
        mark.y = y1;
        mark.x2 = x2;
        mark.y2 = y2;
        return layout.AddMark(mark, nullptr);
    }
    QImage Grab() { return GrabWindow(layout); }

    DWORD dwNow = 100000;
    RecordingParent parent;
    CVeskLayout layout;
};
