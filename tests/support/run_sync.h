#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

// The longest one runSync may wait, set by the test mains: a task that hangs
// ends the test's process with a message well inside ctest's limit, rather
// than running into it. Unset (a benchmark), a task takes as long as it takes.
inline std::optional<std::chrono::milliseconds> &runSyncBound()
{
    static std::optional<std::chrono::milliseconds> bound;
    return bound;
}

namespace run_sync_detail {

template<typename T>
struct State
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;
};

template<>
struct State<void>
{
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;
};

// Owns its state, so a task that ends after its runSync gave up writes into
// nothing that is gone.
template<typename T>
QCoro::Task<void> track(QCoro::Task<T> task, std::shared_ptr<State<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            state->value.emplace(co_await task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

template<typename T>
void wait(QCoro::Task<T> task, const std::shared_ptr<State<T>> &state)
{
    QCoro::Task<void> tracked = track(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (runSyncBound())
            bound.start(*runSyncBound());
        loop.exec();
    }
    if (!state->done) {
        // A task cannot be cancelled, and one given up goes on: whatever it
        // still does would land in a later test of this process (a log-out
        // emptying that test's database). So the process ends here; the
        // test it was in is the last one gtest named.
        std::fflush(stdout);
        std::fprintf(stderr,
            "runSync: the task had not ended after %lld ms; something it waits for never comes. "
            "Ending the process so that no later test meets the task.\n",
            static_cast<long long>(runSyncBound()->count()));
        std::fflush(stderr);
        std::_Exit(3);
    }
    if (state->error)
        std::rethrow_exception(state->error);
}

} // namespace run_sync_detail

// Runs a task to its end in a nested event loop and rethrows what it threw
// (QCoro::waitFor alone hangs on a throwing task, and has no bound).
template<typename T>
T runSync(QCoro::Task<T> task)
{
    auto state = std::make_shared<run_sync_detail::State<T>>();
    run_sync_detail::wait(std::move(task), state);
    return std::move(*state->value);
}

inline void runSync(QCoro::Task<void> task)
{
    run_sync_detail::wait(std::move(task), std::make_shared<run_sync_detail::State<void>>());
}
