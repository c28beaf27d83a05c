/*
 * Wraps detached tasks so that any escaping exception becomes a reported error tagged
 * "Production", and waits on the event loop with a single-shot timer.
 */
#include "core/async.h"

#include "core/error_reporting.h"

#include <QCoroTimer>
#include <QTimer>
#include <chrono>

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task, QString label)
{
    try {
        co_await task;
    } catch (...) {
        reportError(reportFromCurrentException({QStringLiteral("Production")}, label));
    }
}
}

void fireAndForget(QCoro::Task<void> task, const QString &label)
{
    // The guard catches everything, so dropping its task loses nothing.
    guarded(std::move(task), label);
}

QCoro::Task<void> delay(double seconds)
{
    QTimer timer;
    timer.setSingleShot(true);
    // Negative seconds wait zero; 1.5 rounds to 1500 ms.
    timer.start(std::chrono::milliseconds(qRound64(qMax(0.0, seconds) * 1000)));
    co_await timer;
}
