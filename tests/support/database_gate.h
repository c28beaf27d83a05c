#pragma once

#include "db/sqlite_manager.h"
#include "support/run_sync.h"

#include <QFuture>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds the database worker until released: every job queued meanwhile
// waits behind it, so a test can look at a page before its data arrive,
// whatever the machine's speed. A gate never released opens by itself after
// 20 s, so a failing test cannot hang the worker for good.
class DatabaseGate
{
public:
    DatabaseGate()
        : m_state(std::make_shared<State>())
    {
        m_held = SQLiteManager::instance().run([state = m_state](SqliteDatabase &) {
            std::unique_lock lock(state->mutex);
            state->opened.wait_for(lock, std::chrono::seconds(20), [&] { return state->open; });
        });
    }
    ~DatabaseGate() { release(); }
    DatabaseGate(const DatabaseGate &) = delete;
    DatabaseGate &operator=(const DatabaseGate &) = delete;

    void release()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->open = true;
        }
        m_state->opened.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<State> m_state;
    QFuture<void> m_held;
};

// Returns once every database job queued so far has answered and the code
// awaiting those answers has run on to its next wait.
inline void settleDatabase()
{
    auto nothing = [](SQLiteManager &db) -> QCoro::Task<void> {
        QFuture<void> done = db.run([](SqliteDatabase &) {});
        co_await done;
    };
    runSync(nothing(SQLiteManager::instance()));
}
