#pragma once

#include "core/async.h"

#include <QFuture>
#include <type_traits>

class QThreadPool;

// The API layer's own thread, for work on whole answers (decoding them), so
// the thread that sent a request never waits on it. Jobs run one at a time,
// in the order posted; the caller co_awaits the future and resumes on its
// own thread. Every job answers with a result or an exception.
namespace api_worker {

QThreadPool &pool();

template <typename F> auto run(F job) -> QFuture<std::invoke_result_t<F &>>
{
    return runOnPool(pool(), std::move(job));
}

} // namespace api_worker
