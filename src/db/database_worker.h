#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class QObject;
class QThread;
class SqliteDatabase;

// The thread that owns the process's connection and runs its jobs one at a
// time, in the order they were posted.
//
// A job posted from the thread that made the worker (the GUI thread) is
// answered through that thread's event loop, never inside the poster's own
// statement: an awaiting coroutine always suspends and resumes later, so a
// page is built the same way however fast the worker is.
class DatabaseWorker
{
public:
    // A job gets the connection slot; only jobs ever touch it.
    class Job
    {
    public:
        virtual ~Job() = default;
        // On the worker: `db` is the slot; `closed` is true when the worker
        // has stopped and the job must only report that.
        virtual void run(std::unique_ptr<SqliteDatabase> &db, bool closed) = 0;
        // Hands the outcome of run() to the awaiter.
        virtual void answer() = 0;

    private:
        friend class DatabaseWorker;
        bool m_answerOnOwner = false;
    };

    DatabaseWorker();
    ~DatabaseWorker(); // runs what is queued, then closes the connection
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // Thread-safe; returns once the job is queued.
    void post(std::unique_ptr<Job> job);

private:
    void loop();
    void reply(std::unique_ptr<Job> job);
    void answerNext();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<Job>> m_queue;
    bool m_stopping = false;
    std::unique_ptr<SqliteDatabase> m_db;
    // Lives in the thread that made the worker; answers are posted to it.
    // The posted event only says "answer the next one": the jobs wait here,
    // so an event dropped when the application ends destroys nothing (a
    // promise destroyed in there would post while Qt holds its event lock).
    std::unique_ptr<QObject> m_owner;
    std::mutex m_answersMutex;
    std::deque<std::unique_ptr<Job>> m_answers;
    std::unique_ptr<QThread> m_thread;
};
