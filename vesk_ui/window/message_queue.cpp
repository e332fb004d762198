#include "window/message_queue.h"

#include "window/vesk_widget.h"
#include "window/wnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <atomic>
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

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent
{
public:
    CallEvent(std::function<LRESULT()> fn, std::shared_ptr<Completion> done)
        : QEvent(kCallEvent), m_fn(std::move(fn)), m_done(std::move(done))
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
        if (e->type() != kCallEvent)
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
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        auto *w = qobject_cast<QWidget *>(obj);
        if (!w)
            return false;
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
};

std::atomic<Dispatcher *> g_pDispatcher{nullptr};

} // namespace

void EnsureLayer()
{
    if (g_pDispatcher.load() || !QCoreApplication::instance())
        return;
    auto *app = QCoreApplication::instance();
    auto *dispatcher = new Dispatcher; // both live with the application
    dispatcher->setParent(app);
    auto *filter = new KeyFilter;
    filter->setParent(app);
    app->installEventFilter(filter);
    g_pDispatcher.store(dispatcher);
    QObject::connect(app, &QObject::destroyed, [] { g_pDispatcher.store(nullptr); });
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
            QCoreApplication::postEvent(g_pDispatcher.load(), new CallEvent(std::move(fn), nullptr));
            return TRUE;
        }
        LRESULT r = fn();
        if (pResult)
            *pResult = r;
        return TRUE;
    }
    Dispatcher *dispatcher = g_pDispatcher.load();
    if (!dispatcher)
        return FALSE;
    auto done = bWait ? std::make_shared<Completion>() : nullptr;
    QCoreApplication::postEvent(dispatcher, new CallEvent(std::move(fn), done));
    if (done) {
        LRESULT r = done->Wait();
        if (pResult)
            *pResult = r;
    }
    return TRUE;
}

} // namespace vesk_window
