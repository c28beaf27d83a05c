/*
 * Turns the system's request to end into a call of the stored quit action on the application's
 * event loop. On Unix, a socket pair watched by a QSocketNotifier carries one byte from a SIGTERM
 * or SIGINT handler to the GUI thread, which then runs the action. On Windows, a console control
 * handler posts the action to the application object as a queued call.
 */
#include "platform/termination_request.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {
std::function<void()> &quitAction()
{
    static std::function<void()> action;
    return action;
}

void runQuit()
{
    if (quitAction())
        quitAction()();
}

#ifdef Q_OS_UNIX
// A signal handler may only write to a descriptor; the notifier reads it on
// the GUI thread.
int s_pipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &byte, 1);
}
#elif defined(Q_OS_WIN)
BOOL WINAPI onConsoleEvent(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT && type != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { runQuit(); }, Qt::QueuedConnection);
    return TRUE;
}
#endif
} // namespace

void installTerminationRequestHandler(std::function<void()> quit)
{
    quitAction() = std::move(quit);
#ifdef Q_OS_UNIX
    // A second call only replaces the action; the socket pair, notifier and signal handlers stay
    // as first installed.
    if (s_pipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(s_pipe[1], &byte, 1);
        runQuit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls the signal interrupts resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
#elif defined(Q_OS_WIN)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}
