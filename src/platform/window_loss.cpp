/*
 * Emits WindowLossWatch::lost when the X11 server destroys a native window the application did not
 * end itself. The watch filters the window's platform-surface events to keep the native filter's
 * watched id current: it is set when Qt creates a native window and cleared before Qt ends it. The
 * native filter, installed on the whole application, looks for a DestroyNotify of that id and
 * queues lost. Without XCB support it matches nothing.
 */
#include "platform/window_loss.h"

#include "platform/platform_logging.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDebug>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#ifdef ROSTELA_HAVE_XCB
#include <xcb/xcb.h>
#endif

// The native side: the window system's own word that the window was destroyed.
class WindowLossWatch::NativeFilter : public QAbstractNativeEventFilter
{
public:
    explicit NativeFilter(WindowLossWatch *owner)
        : m_owner(owner)
    {
    }

    // The native window watched now; 0 while there is none of the application's making.
    WId watched = 0;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
#ifdef ROSTELA_HAVE_XCB
        if (watched == 0 || eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The high bit of response_type marks an event sent by a client; masking it makes such a
        // DestroyNotify count the same.
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto *destroyed = static_cast<const xcb_destroy_notify_event_t *>(message);
        if (destroyed->window != watched)
            return false;
        // Cleared before emitting, so a second DestroyNotify for the same id cannot signal twice;
        // the next SurfaceCreated sets it again.
        watched = 0;
        qCWarning(lcPlatform) << "The window system destroyed the application's window";
        // Queued, so lost runs from the event loop rather than inside native dispatch; returning
        // false lets Qt handle the event too.
        QMetaObject::invokeMethod(m_owner, &WindowLossWatch::lost, Qt::QueuedConnection);
#else
        Q_UNUSED(eventType);
        Q_UNUSED(message);
#endif
        return false;
    }

private:
    WindowLossWatch *m_owner;
};

WindowLossWatch::WindowLossWatch(QWindow *window)
    : QObject(window)
    , m_window(window)
    , m_native(new NativeFilter(this))
{
    // winId() would create a native window if none existed, so it is read only when one already
    // does.
    if (window->handle())
        m_native->watched = window->winId();
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(m_native);
}

WindowLossWatch::~WindowLossWatch()
{
    // The application object may already be gone when the watch is destroyed at the end of the
    // process.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(m_native);
    delete m_native;
}

bool WindowLossWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::PlatformSurface) {
        // The application's own making and ending of its native window is no loss.
        const auto *surface = static_cast<QPlatformSurfaceEvent *>(event);
        if (surface->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            m_native->watched = m_window->winId();
        else
            m_native->watched = 0;
    }
    return QObject::eventFilter(watched, event);
}
