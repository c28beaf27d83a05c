/*
 * Switches the screen between kept awake and free to blank, using SetThreadExecutionState on
 * Windows and the desktop ScreenSaver D-Bus service on Linux; nothing is done on other systems.
 * All calls share one process-wide KeepAwakeState. screenSleep records the wish in `wanted`; only
 * the first caller runs the apply loop, and later callers wait for its settled signal. On Linux
 * the cookie shows whether an inhibition is held. Once noService is set, every later switch
 * succeeds without a call.
 */
#include "platform/keep_awake.h"

#include "platform/platform_logging.h"

#include <QCoroSignal>
#include <QDebug>
#include <QObject>

#ifdef Q_OS_WIN
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {
// One switch at a time; a later wish waits for the running one, and the
// running one applies the latest wish before it settles.
class KeepAwakeState : public QObject
{
    Q_OBJECT

public:
    bool wanted = false;
    bool applied = false;
    bool busy = false;
#ifdef Q_OS_LINUX
    // Zero means no inhibition is held. The value Inhibit returns is the argument UnInhibit needs.
    uint cookie = 0;
    bool noService = false;
#endif

signals:
    void settled();
};

KeepAwakeState &state()
{
    static KeepAwakeState *s = new KeepAwakeState; // lives for the process
    return *s;
}

#ifdef Q_OS_LINUX
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QCoro::Task<QDBusMessage> callScreenSaver(const QString &method, const QVariantList &args)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    msg.setArguments(args);
    // The asynchronous call has a 5000 ms timeout, so a silent service ends as an error reply
    // rather than a hang.
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(msg, 5000));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return watcher.reply();
}

// True when the platform now is as `on` asks.
QCoro::Task<bool> apply(KeepAwakeState &s, bool on)
{
    if (s.noService)
        co_return true;
    if (!QDBusConnection::sessionBus().isConnected()) {
        qCDebug(lcPlatform) << "Keep-awake: no session bus; the screen follows the system's power settings";
        s.noService = true;
        co_return true;
    }
    if (on && s.cookie != 0)
        co_return true; // already inhibited
    if (on) {
        const QVariantList args{QStringLiteral("Rostela"), QStringLiteral("Kiosk keeps the screen on")};
        QCoro::Task<QDBusMessage> call = callScreenSaver(QStringLiteral("Inhibit"), args);
        const QDBusMessage reply = co_await call;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCDebug(lcPlatform).noquote()
                << "Keep-awake: the screensaver refused the inhibition:" << reply.errorMessage();
            // Only an unknown service is remembered; any other refusal is tried again on the next
            // switch.
            if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
                s.noService = true;
            co_return false;
        }
        s.cookie = reply.arguments().constFirst().toUInt();
        co_return true;
    }
    if (s.cookie == 0)
        co_return true; // never inhibited: nothing to release
    const QVariantList args{s.cookie};
    QCoro::Task<QDBusMessage> call = callScreenSaver(QStringLiteral("UnInhibit"), args);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage)
        qCDebug(lcPlatform).noquote() << "Keep-awake: releasing the inhibition failed:" << reply.errorMessage();
    // A failed release is not retried: the inhibition ends with the process anyway.
    s.cookie = 0;
    co_return true;
}
#else
QCoro::Task<bool> apply(KeepAwakeState &, bool on)
{
#ifdef Q_OS_WIN
    SetThreadExecutionState(on ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS);
#else
    Q_UNUSED(on)
#endif
    co_return true;
}
#endif
}

QCoro::Task<void> screenSleep(bool keepAwake)
{
    KeepAwakeState &s = state();
    s.wanted = keepAwake;
    if (s.busy) {
        // A caller that arrives while a switch runs returns when that loop settles. The loop
        // rereads `wanted` after each step, so this caller's wish is applied there.
        co_await qCoro(&s, &KeepAwakeState::settled);
        co_return;
    }
    s.busy = true;
    // Off is always applied, also when it was never on.
    bool first = true;
    // Example: a loop applying true sees `wanted` turn false meanwhile. After the first pass
    // `applied` is true and `wanted` is false, so it runs again with false.
    while (first || s.applied != s.wanted) {
        first = false;
        const bool target = s.wanted;
        QCoro::Task<bool> applying = apply(s, target);
        const bool ok = co_await applying;
        if (!ok)
            break;
        s.applied = target;
    }
    s.busy = false;
    emit s.settled();
}

bool screenKeptAwake()
{
    return state().wanted;
}

bool screenSleepInhibited()
{
#ifdef Q_OS_LINUX
    // On Linux the cookie decides, because `applied` is also set when the service is missing.
    return state().cookie != 0;
#else
    return state().applied;
#endif
}

#include "keep_awake.moc"
