/*
 * Drives windows in tests through Qt. It grabs their pixels, sends synthetic clicks straight to
 * their widgets, and pumps the application's event processing while waiting on timers, predicates
 * or worker threads.
 */
#include "window_test_util.h"

#include "window/app_context.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <thread>

QImage GrabWindow(CWnd &wnd)
{
    QWidget *w = wnd.GetWidget();
    return w ? w->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

void ClickWindow(CWnd &wnd, CPoint p)
{
    QWidget *w = wnd.GetWidget();
    if (!w)
        return;
    QPointF local(p.x, p.y);
    QPointF global = w->mapToGlobal(local);
    // The events are sent synchronously, so the widget has handled the click when this returns.
    // The release event carries no buttons still held.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

void PumpEvents(int nMilliseconds)
{
    CVeskAppContext::ProcessMessages(nMilliseconds);
}

void RunSoon(std::function<void()> fn, int nDelayMs)
{
    QTimer::singleShot(nDelayMs, std::move(fn));
}

bool WaitUntil(const std::function<bool()> &pred, int nTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > nTimeoutMs)
            return false;
        PumpEvents(5);
    }
    return true;
}

void RunInThread(const std::function<void()> &fn)
{
    // The loop keeps pumping this thread's events so that calls fn makes into windows here get
    // handled. bDone is atomic because the worker thread writes it.
    std::atomic<bool> bDone{false};
    std::thread worker([&] {
        fn();
        bDone = true;
    });
    while (!bDone)
        PumpEvents(2);
    worker.join();
}

unsigned PixelColor(const QImage &img, int x, int y)
{
    QRgb c = img.pixel(x, y);
    // Example: red 0x12, green 0x34 and blue 0x56 give 0x563412.
    return static_cast<unsigned>(qRed(c)) | (static_cast<unsigned>(qGreen(c)) << 8) |
           (static_cast<unsigned>(qBlue(c)) << 16);
}
