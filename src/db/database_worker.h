#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QThread;
class SqliteDatabase;

// The thread that owns the process's connection and runs its jobs one at a
// time, in the order they were posted.
class DatabaseWorker
{
public:
    // A job gets the connection slot; only jobs ever touch it.
    class Job
    {
    public:
        virtual ~Job() = default;
        // `db` is the slot; `closed` is true when the worker has stopped and
        // the job must only report that.
        virtual void run(std::unique_ptr<SqliteDatabase> &db, bool closed) = 0;
    };

    DatabaseWorker();
    ~DatabaseWorker(); // runs what is queued, then closes the connection
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // Thread-safe; returns once the job is queued.
    void post(std::unique_ptr<Job> job);

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<Job>> m_queue;
    bool m_stopping = false;
    std::unique_ptr<SqliteDatabase> m_db;
    std::unique_ptr<QThread> m_thread;
};
