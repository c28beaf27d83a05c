#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <type_traits>

// Starts a task that nobody waits for. An exception it throws is reported
// with the tag "Production" and never ends the process.
void fireAndForget(QCoro::Task<void> task, const QString &label);

// Waits the given number of seconds on the event loop.
QCoro::Task<void> delay(double seconds);

// Runs `job` on a thread of `pool` and answers with its result or its
// exception; the caller co_awaits the future and resumes on its own thread.
// What the job held is released there, on the pool's thread.
template <typename Job>
QFuture<std::invoke_result_t<Job &>> runOnPool(QThreadPool &pool, Job job)
{
    using Result = std::invoke_result_t<Job &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    auto shared = std::make_shared<Job>(std::move(job));
    pool.start([promise, shared]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                (*shared)();
            else
                promise->addResult((*shared)());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        shared.reset();
        promise->finish();
    });
    return future;
}

// For what waits for the disk or takes long on a large input, which the GUI
// thread must not wait for.
template <typename Job>
QFuture<std::invoke_result_t<Job &>> onPoolThread(Job job)
{
    return runOnPool(*QThreadPool::globalInstance(), std::move(job));
}

// Completes when `object` emits `signal` or is destroyed, whichever comes
// first. qCoro(object, signal) resumes through a queued call that dies with
// `object`, so an object that deletes itself right after the signal (a page
// closed with Qt::WA_DeleteOnClose) would leave its awaiter suspended for ever;
// and a signal emitted twice before that call arrives queues a second one,
// which then resumes an awaiter long gone. Here the calls die with the wait.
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

// Completes when `future` has finished or `most` has passed, whichever comes
// first; at once when it has finished already.
template <typename T>
QCoro::Task<void> untilFinishedOr(QFuture<T> future, std::chrono::milliseconds most)
{
    if (future.isFinished() || most <= std::chrono::milliseconds::zero())
        co_return;
    QTimer relay; // its timeout is the bound, or comes at once when the future ends
    relay.setSingleShot(true);
    relay.setTimerType(Qt::PreciseTimer);
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &relay, [&relay] { relay.start(0); });
    relay.start(most);
    watcher.setFuture(future);
    co_await qCoro(&relay, &QTimer::timeout);
}
