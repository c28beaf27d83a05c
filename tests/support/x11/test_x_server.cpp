#include "test_x_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

TestXServer::~TestXServer()
{
    stop();
}

bool TestXServer::answers(const QString &display)
{
    xcb_connection_t *c = xcb_connect(display.toUtf8().constData(), nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return ok;
}

QString TestXServer::numberLock(int number)
{
    return QDir::temp().filePath(QStringLiteral("rostela-tests-xvfb-%1.lock").arg(number));
}

bool TestXServer::start(int waitMs, QSize screen)
{
    const QDeadlineTimer deadline(waitMs);
    // A number another test holds is passed over at once; one an outside
    // server answers on is passed over too, and one an outside program takes
    // meanwhile makes Xvfb end at once, and the next number is tried.
    for (int number = kFirstDisplay; number <= kLastDisplay && !deadline.hasExpired(); ++number) {
        auto lock = std::make_unique<QLockFile>(numberLock(number));
        // Held as long as the server lives; a holder that died leaves a lock the next test takes.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0) || answers(QStringLiteral(":%1").arg(number)))
            continue;
        if (startOn(number, int(deadline.remainingTime()), screen)) {
            m_number = std::move(lock);
            return true;
        }
    }
    return false;
}

bool TestXServer::startOn(int number, int waitMs, QSize screen)
{
    const QString display = QStringLiteral(":%1").arg(number);
    // -displayfd with a number given prints that number once the server takes connections.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test process killed at its time limit takes its server with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(QStringLiteral("Xvfb"),
        { display, QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()) });
    const QDeadlineTimer deadline(waitMs);
    QByteArray printed;
    while (!printed.contains('\n') && m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
        printed += m_process.readAllStandardOutput();
    }
    if (printed.trimmed() != QByteArray::number(number)) {
        stop();
        return false;
    }
    m_display = display;
    return true;
}

void TestXServer::stop()
{
    m_display.clear();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(500);
    }
    m_number.reset(); // the number is free once its server has gone
}
