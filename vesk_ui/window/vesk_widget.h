// The toolkit widget behind a CWnd: forwards paint, mouse, size, close and
// timer events to its window object. Internal to the library.
#pragma once

#include "window/win_types.h"

#include <QWidget>
#include <map>

class CWnd;

class VeskWidget : public QWidget
{
public:
    VeskWidget(CWnd *pOwner, QWidget *parent, Qt::WindowFlags flags);
    ~VeskWidget() override;

    CWnd *Owner() const { return m_pOwner; }
    void Detach() { m_pOwner = nullptr; }

    void StartTimer(UINT_PTR nIDEvent, UINT uElapse);
    bool StopTimer(UINT_PTR nIDEvent);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void timerEvent(QTimerEvent *e) override;

private:
    bool ForwardMouse(QMouseEvent *e, UINT msg);

    CWnd *m_pOwner;
    std::map<UINT_PTR, int> m_timerIds; // window timer id -> toolkit timer id
};
