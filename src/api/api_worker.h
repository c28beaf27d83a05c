#pragma once

#include <QFuture>
#include <QPromise>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

// The API layer's own thread, for work on whole answers (decoding them), so
// the thread that sent a request never waits on it. Jobs run one at a time,
// in the order posted; the caller co_awaits the future and resumes on its
// own thread. Every job answers with a result or an exception.
namespace api_worker {

// Queues `job` on the thread; thread-safe.
void post(std::function<void()> job);

template <typename F> auto run(F job) -> QFuture<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    auto shared = std::make_shared<F>(std::move(job));
    post([promise, shared]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                (*shared)();
            else
                promise->addResult((*shared)());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // What the job held goes here, on the worker, not where the answer is read.
        shared.reset();
        promise->finish();
    });
    return future;
}

} // namespace api_worker
