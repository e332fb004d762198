#include "window/message_queue.h"

#include "window/vesk_widget.h"
#include "window/wnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vesk_window
{
namespace
{

// Completion of one blocking call; released whether or not the call ran.
struct Completion {
    std::mutex mutex;
    std::condition_variable cv;
    bool bDone = false;
    LRESULT result = 0;

    void Finish(LRESULT r)
    {
        std::lock_guard lock(mutex);
        if (!bDone) {
            bDone = true;
            result = r;
        }
        cv.notify_all();
    }
    LRESULT Wait()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return bDone; });
        return result;
    }
};

// Sent (blocking) and posted calls are separate types, so that a wait can
// handle the sent ones alone, as a Windows thread does.
const QEvent::Type kSendEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kPostEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent
{
public:
    CallEvent(std::function<LRESULT()> fn, std::shared_ptr<Completion> done)
        : QEvent(done ? kSendEvent : kPostEvent), m_fn(std::move(fn)), m_done(std::move(done))
    {
    }
    ~CallEvent() override
    {
        if (m_done)
            m_done->Finish(0);
    }
    void Run()
    {
        LRESULT r = m_fn ? m_fn() : 0;
        if (m_done)
            m_done->Finish(r);
    }

private:
    std::function<LRESULT()> m_fn;
    std::shared_ptr<Completion> m_done;
};

class Dispatcher : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != kSendEvent && e->type() != kPostEvent)
            return QObject::event(e);
        static_cast<CallEvent *>(e)->Run();
        return true;
    }
};

UINT VirtualKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    default:
        return (key >= 0x20 && key <= 0x5A) ? static_cast<UINT>(key) : 0;
    }
}

// Walks from the focused widget up to its top-level window and lets every
// window object pre-translate the key, as Windows' message pump does.
class KeyFilter : public QObject
{
public:
    bool eventFilter(QObject *obj, QEvent *e) override
    {
        // Only the key press: the shortcut check that precedes it is the same
        // key, and the program uses no shortcuts that could take it.
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *w = qobject_cast<QWidget *>(obj);
        if (!w)
            return false;
        // A key no widget took goes on to the parents, through this filter
        // again: their walk is part of the one already done.
        if (e == m_pLastEvent && m_pLastTarget && w != m_pLastTarget && w->isAncestorOf(m_pLastTarget))
            return false;
        m_pLastEvent = e;
        m_pLastTarget = w;
        MSG msg;
        msg.message = WM_KEYDOWN;
        msg.wParam = VirtualKey(static_cast<QKeyEvent *>(e)->key());
        for (; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            auto *vw = dynamic_cast<VeskWidget *>(w);
            CWnd *pWnd = vw ? vw->Owner() : nullptr;
            if (!pWnd)
                continue;
            msg.hwnd = pWnd->GetSafeHwnd();
            if (pWnd->PreTranslateMessage(&msg))
                return true;
        }
        return false;
    }

private:
    const QEvent *m_pLastEvent = nullptr;
    QPointer<QWidget> m_pLastTarget;
};

// Other threads post to the dispatcher only under this lock, and the
// shutdown takes the dispatcher away under it: no post can reach a
// dispatcher being destroyed.
std::mutex g_dispatcherMutex;
Dispatcher *g_pDispatcher = nullptr;

// Wakes a thread that waits while handling sent messages.
std::mutex g_sendMutex;
std::condition_variable g_sendCv;
unsigned long g_nSends = 0;

Dispatcher *CurrentDispatcher()
{
    std::lock_guard lock(g_dispatcherMutex);
    return g_pDispatcher;
}

} // namespace

void EnsureLayer()
{
    if (CurrentDispatcher() || !QCoreApplication::instance())
        return;
    auto *app = QCoreApplication::instance();
    auto *dispatcher = new Dispatcher; // both live with the application
    dispatcher->setParent(app);
    auto *filter = new KeyFilter;
    filter->setParent(app);
    app->installEventFilter(filter);
    {
        std::lock_guard lock(g_dispatcherMutex);
        g_pDispatcher = dispatcher;
    }
    // An application not ended through ShutdownLayer: its destroyed() comes
    // before its children, the dispatcher among them, are deleted.
    QObject::connect(app, &QObject::destroyed, [] {
        std::lock_guard lock(g_dispatcherMutex);
        g_pDispatcher = nullptr;
    });
}

void ShutdownLayer()
{
    std::lock_guard lock(g_dispatcherMutex);
    // Deleting it drops its waiting calls, which releases their senders.
    delete g_pDispatcher;
    g_pDispatcher = nullptr;
}

bool IsGuiThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

BOOL RunOnGuiThread(std::function<LRESULT()> fn, bool bWait, LRESULT *pResult)
{
    if (IsGuiThread()) {
        EnsureLayer();
        if (!bWait) {
            std::lock_guard lock(g_dispatcherMutex);
            if (!g_pDispatcher)
                return FALSE;
            QCoreApplication::postEvent(g_pDispatcher, new CallEvent(std::move(fn), nullptr));
            return TRUE;
        }
        LRESULT r = fn();
        if (pResult)
            *pResult = r;
        return TRUE;
    }
    auto done = bWait ? std::make_shared<Completion>() : nullptr;
    {
        std::lock_guard lock(g_dispatcherMutex);
        if (!g_pDispatcher)
            return FALSE;
        QCoreApplication::postEvent(g_pDispatcher, new CallEvent(std::move(fn), done));
    }
    if (done) {
        {
            std::lock_guard lock(g_sendMutex);
            ++g_nSends;
        }
        g_sendCv.notify_all();
        LRESULT r = done->Wait();
        if (pResult)
            *pResult = r;
    }
    return TRUE;
}

BOOL WaitHandlingSentMessages(const std::function<bool()> &fnDone, int nTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto tDeadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs < 0 ? 0 : nTimeoutMs);
    // The wait for fnDone is polled this often; a new send wakes it sooner.
    constexpr auto kPoll = std::chrono::milliseconds(5);
    const bool bGui = IsGuiThread();
    for (;;) {
        unsigned long nSeen = 0;
        {
            std::lock_guard lock(g_sendMutex);
            nSeen = g_nSends;
        }
        if (bGui) {
            if (Dispatcher *dispatcher = CurrentDispatcher())
                QCoreApplication::sendPostedEvents(dispatcher, kSendEvent);
        }
        if (fnDone())
            return TRUE;
        const auto tNow = Clock::now();
        if (nTimeoutMs >= 0 && tNow >= tDeadline)
            return FALSE;
        auto tWait = kPoll;
        if (nTimeoutMs >= 0)
            tWait = std::min(tWait, std::chrono::ceil<std::chrono::milliseconds>(tDeadline - tNow));
        std::unique_lock lock(g_sendMutex);
        g_sendCv.wait_for(lock, tWait, [&] { return g_nSends != nSeen; });
    }
}

} // namespace vesk_window
