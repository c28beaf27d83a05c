#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

// Starts a task that nobody waits for. An exception it throws is reported
// with the tag "Production" and never ends the process.
void fireAndForget(QCoro::Task<void> task, const QString &label);

// Waits the given number of seconds on the event loop.
QCoro::Task<void> delay(double seconds);

// Completes when `object` emits `signal` or is destroyed, whichever comes
// first. qCoro(object, signal) resumes through a queued call that dies with
// `object`, so an object that deletes itself right after the signal (a page
// closed with Qt::WA_DeleteOnClose) would leave its awaiter suspended for ever.
template <typename T, typename Signal>
QCoro::Task<void> untilSignalOrGone(T *object, Signal signal)
{
    if (!object)
        co_return;
    QTimer relay; // lives with the awaiter, not with `object`
    relay.setSingleShot(true);
    const auto wake = [&relay] { relay.start(0); };
    QObject::connect(object, signal, &relay, wake, Qt::DirectConnection);
    QObject::connect(object, &QObject::destroyed, &relay, wake, Qt::DirectConnection);
    co_await qCoro(&relay, &QTimer::timeout);
}
