/*
 * Collects everything a child process prints into three buffers as it arrives. take() drains
 * whichever channels the channel mode leaves readable, and every reader calls it first, so bytes
 * that have not yet been signalled are still seen. nextLine() walks standard output by an offset
 * instead of removing bytes, so rest() and standardOutput() still see all of it. On destruction a
 * child that is still running is killed, and if the test failed, its output is printed.
 */
#include "child_process.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <iostream>

ChildProcess::ChildProcess()
{
    // Taken as it comes, so that nothing is lost when the test stops reading.
    QObject::connect(this, &QProcess::readyReadStandardOutput, this, [this] { take(); });
    QObject::connect(this, &QProcess::readyReadStandardError, this, [this] { take(); });
}

ChildProcess::~ChildProcess()
{
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(5000);
        m_killed = true;
    }
    take();
    if (::testing::Test::HasFailure())
        showWhatItPrinted();
}

void ChildProcess::take()
{
    // With merged channels the errors arrive on standard output, so only that channel is read.
    // Forwarded channels go to this process's own output and are not read at all.
    const ProcessChannelMode mode = processChannelMode();
    const QByteArray out
        = mode == ForwardedChannels || mode == ForwardedOutputChannel ? QByteArray() : readAllStandardOutput();
    const QByteArray err = mode == SeparateChannels || mode == ForwardedOutputChannel ? readAllStandardError()
                                                                                      : QByteArray();
    m_out += out;
    m_err += err;
    // Order is kept only per call: within one take(), the new standard output comes before the new
    // errors.
    m_all += out + err;
}

QByteArray ChildProcess::output()
{
    take();
    return m_all;
}

QByteArray ChildProcess::standardOutput()
{
    take();
    return m_out;
}

QByteArray ChildProcess::standardError()
{
    take();
    return m_err;
}

std::optional<QByteArray> ChildProcess::nextLine(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        take();
        // Searching from m_linesTaken finds the end of the first line that no earlier call gave.
        const qsizetype end = m_out.indexOf('\n', m_linesTaken);
        if (end >= 0) {
            QByteArray line = m_out.mid(m_linesTaken, end - m_linesTaken);
            m_linesTaken = end + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        // A last line with no line end is not returned once the process has ended; rest() holds
        // it.
        if (state() == QProcess::NotRunning || deadline.hasExpired())
            return std::nullopt;
        // At least one millisecond, so a nearly spent deadline never passes 0 or -1, which
        // waitForReadyRead takes as no wait or as waiting forever.
        waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QByteArray ChildProcess::rest()
{
    take();
    return m_out.mid(m_linesTaken);
}

bool ChildProcess::endWithin(int waitMs)
{
    // A process that never started is not marked killed, but still answers false.
    if (state() != QProcess::NotRunning && !waitForFinished(waitMs) && error() != QProcess::FailedToStart) {
        kill();
        waitForFinished(5000);
        m_killed = true;
        take();
        return false;
    }
    take();
    return error() != QProcess::FailedToStart;
}

void ChildProcess::showWhatItPrinted()
{
    QString how;
    // The cause is named in the header line above the output.
    if (m_killed)
        how = QStringLiteral("killed: it had not ended");
    else if (error() == QProcess::FailedToStart)
        how = QStringLiteral("it did not start: ") + errorString();
    else if (exitStatus() == QProcess::CrashExit)
        how = QStringLiteral("it ended by a signal");
    else
        how = QStringLiteral("exit code %1").arg(exitCode());
    const QString name = QFileInfo(program()).fileName();
    std::cout << "--- What " << name.toStdString() << ' ' << arguments().join(QLatin1Char(' ')).toStdString()
              << " printed (" << how.toStdString() << "):\n"
              << m_all.toStdString() << (m_all.endsWith('\n') || m_all.isEmpty() ? "" : "\n")
              << "--- End of what " << name.toStdString() << " printed." << std::endl;
}
