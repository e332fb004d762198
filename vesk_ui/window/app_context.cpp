/*
 * Makes the QApplication only when none exists, and then also sets up and later shuts down the
 * window layer. ProcessMessages pumps queued events for a bounded time.
 */
#include "window/app_context.h"

#include "window/message_queue.h"

#include <QApplication>
#include <QElapsedTimer>

struct CVeskAppContext::Impl {
    std::unique_ptr<QApplication> app;
};

CVeskAppContext::CVeskAppContext(int &argc, char **argv) : m_pImpl(std::make_unique<Impl>())
{
    // A second context owns nothing, so its destructor leaves the layer alone.
    if (QApplication::instance())
        return;
    m_pImpl->app = std::make_unique<QApplication>(argc, argv);
    // Closing the last window never ends the program: only the quit run does.
    m_pImpl->app->setQuitOnLastWindowClosed(false);
    vesk_window::EnsureLayer();
}

CVeskAppContext::~CVeskAppContext()
{
    if (m_pImpl->app)
        vesk_window::ShutdownLayer();
}

BOOL CVeskAppContext::IsValid() const
{
    // True for any existing application, owned or not.
    return QApplication::instance() != nullptr;
}

void CVeskAppContext::ProcessMessages(int nMilliseconds)
{
    if (!QCoreApplication::instance())
        return;
    QElapsedTimer timer;
    timer.start();
    // do-while runs at least one pass, so 0 ms still handles what is queued.
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < nMilliseconds);
}
