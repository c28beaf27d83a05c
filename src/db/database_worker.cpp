#include "db/database_worker.h"

#include "db/database_worker_stats.h"
#include "db/sqlite_database.h"

#include <QObject>
#include <QThread>
#include <atomic>

namespace {
std::atomic<quint64> s_jobsPosted { 0 };
std::atomic<quint64> s_answersResumed { 0 };
}

quint64 databaseJobsPosted()
{
    return s_jobsPosted.load(std::memory_order_relaxed);
}

quint64 databaseAnswersResumed()
{
    return s_answersResumed.load(std::memory_order_relaxed);
}

DatabaseWorker::DatabaseWorker()
    : m_owner(std::make_unique<QObject>())
{
    m_thread.reset(QThread::create([this] { loop(); }));
    m_thread->setObjectName(QStringLiteral("SQLiteWorker"));
    m_thread->start();
}

DatabaseWorker::~DatabaseWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread->wait();
    m_db.reset();
    m_owner.reset();
    // Answers not yet handed over (the event loop has ended): hand them over now.
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::lock_guard lock(m_answersMutex);
            if (m_answers.empty())
                break;
            job = std::move(m_answers.front());
            m_answers.pop_front();
        }
        job->answer();
    }
}

void DatabaseWorker::post(std::unique_ptr<Job> job)
{
    s_jobsPosted.fetch_add(1, std::memory_order_relaxed);
    job->m_answerOnOwner = QThread::currentThread() == m_owner->thread();
    bool queued = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(std::move(job));
            queued = true;
        }
    }
    // Woken with the lock let go: woken under it, the worker would run only to wait for the
    // lock, and take the poster's processor twice.
    if (queued) {
        m_wake.notify_one();
        return;
    }
    // Too late to run: the job still answers its awaiter.
    std::unique_ptr<SqliteDatabase> none;
    job->run(none, true);
    reply(std::move(job));
}

void DatabaseWorker::reply(std::unique_ptr<Job> job)
{
    if (!job->m_answerOnOwner) {
        job->answer();
        return;
    }
    {
        std::lock_guard lock(m_answersMutex);
        m_answers.push_back(std::move(job));
    }
    QMetaObject::invokeMethod(
        m_owner.get(), [this] { answerNext(); }, Qt::QueuedConnection);
}

void DatabaseWorker::answerNext()
{
    std::unique_ptr<Job> job;
    {
        std::lock_guard lock(m_answersMutex);
        if (m_answers.empty())
            return;
        job = std::move(m_answers.front());
        m_answers.pop_front();
    }
    s_answersResumed.fetch_add(1, std::memory_order_relaxed);
    job->answer();
}

void DatabaseWorker::loop()
{
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Drains the queue before it stops: every awaiter gets its answer.
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job->run(m_db, false);
        reply(std::move(job));
    }
}
