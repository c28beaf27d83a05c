#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>

// Runs a task to its end in a nested event loop and rethrows what it threw
// (QCoro::waitFor alone hangs on a throwing task).
template<typename T>
T runSync(QCoro::Task<T> task)
{
    std::exception_ptr err;
    auto wrap = [](QCoro::Task<T> t, std::exception_ptr &e) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await t;
        } catch (...) {
            e = std::current_exception();
            co_return std::nullopt;
        }
    };
    auto r = QCoro::waitFor(wrap(std::move(task), err));
    if (err)
        std::rethrow_exception(err);
    return std::move(*r);
}

inline void runSync(QCoro::Task<void> task)
{
    std::exception_ptr err;
    auto wrap = [](QCoro::Task<void> t, std::exception_ptr &e) -> QCoro::Task<bool> {
        try {
            co_await t;
        } catch (...) {
            e = std::current_exception();
        }
        co_return true;
    };
    QCoro::waitFor(wrap(std::move(task), err));
    if (err)
        std::rethrow_exception(err);
}
