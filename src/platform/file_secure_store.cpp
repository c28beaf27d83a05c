/*
 * Implements a SecureStore whose data is one JSON object, loaded and saved whole through a
 * SecureStoreFile. Calls to read, write and remove only queue a Job carrying a QPromise and await
 * its future. A worker thread started by the constructor takes jobs off the deque under m_mutex. A
 * read is served alone from a fresh load, while consecutive changes are applied to one load and
 * saved once. m_busy and m_idle let waitUntilWritten block until the queue is drained and no batch
 * is running.
 */
#include "platform/file_secure_store.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonDocument>
#include <QPromise>
#include <QSaveFile>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class DiskFile final : public SecureStoreFile
{
public:
    explicit DiskFile(QString path) : m_path(std::move(path)) { }

    // A missing file is an empty store; an unreadable or damaged one is an error.
    QJsonObject load() override
    {
        QFile file(m_path);
        // Only a missing file counts as empty. An existing but empty file does not parse as an
        // object and is reported as damaged.
        if (!file.exists())
            return {};
        if (!file.open(QIODevice::ReadOnly))
            throw SecureStoreError("secure store unreadable: " + file.errorString().toStdString());
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
        if (!doc.isObject())
            throw SecureStoreError("secure store damaged: " + err.errorString().toStdString());
        return doc.object();
    }

    void save(const QJsonObject &all) override
    {
        // QSaveFile writes to a temporary file and renames it over m_path on commit, so a failed
        // save leaves the old content in place.
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            throw SecureStoreError("secure store not writable: " + file.errorString().toStdString());
        // Owner only, before any secret is written.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
        if (!file.commit())
            throw SecureStoreError("secure store not written: " + file.errorString().toStdString());
        // Set again on the final path after the rename.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

private:
    QString m_path;
};

// Reads and changes in the order called, carried out on the store's own
// thread: each read alone, and the changes queued one after another
// (up to the next read) in one load and one save.
class FileSecureStore final : public SecureStore
{
public:
    explicit FileSecureStore(std::shared_ptr<SecureStoreFile> file)
        : m_file(std::move(file))
        , m_thread([this] { run(); })
    {
    }

    ~FileSecureStore() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        // run returns only once the queue is empty and m_stopping is set, so every job queued
        // before destruction is carried out first.
        m_thread.join(); // after the jobs already given
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        Job job;
        job.key = std::move(key);
        job.read = std::make_shared<QPromise<std::optional<QString>>>();
        QFuture<std::optional<QString>> done = job.read->future();
        post(std::move(job));
        co_return co_await done;
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        co_await change(std::move(key), std::move(value));
    }

    QCoro::Task<void> remove(QString key) override { co_await change(std::move(key), std::nullopt); }

    void waitUntilWritten() override
    {
        std::unique_lock lock(m_mutex);
        // Waits for both an empty queue and no running batch, since a batch leaves the queue
        // before it is written.
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

private:
    struct Job
    {
        QString key;
        std::optional<QString> value; // a change: nullopt removes the key
        std::shared_ptr<QPromise<std::optional<QString>>> read; // set for a read
        std::shared_ptr<QPromise<void>> changed; // set for a change
    };

    // Queued here, at the call: the order of the calls is the order on disk.
    QFuture<void> change(QString key, std::optional<QString> value)
    {
        Job job;
        job.key = std::move(key);
        job.value = std::move(value);
        job.changed = std::make_shared<QPromise<void>>();
        QFuture<void> done = job.changed->future();
        post(std::move(job));
        return done;
    }

    void post(Job job)
    {
        // The promise is started here, on the caller's thread, before the worker can finish it.
        if (job.read)
            job.read->start();
        else
            job.changed->start();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // The queue can be empty here only when stopping. Pending jobs keep the loop going
            // even after m_stopping is set.
            if (m_jobs.empty())
                return;
            std::vector<Job> batch;
            do {
                batch.push_back(std::move(m_jobs.front()));
                m_jobs.pop_front();
            } while (!batch.front().read && !m_jobs.empty() && !m_jobs.front().read);
            m_busy = true;
            // The disk work runs without the mutex, so callers can keep queueing meanwhile.
            lock.unlock();
            carryOut(batch);
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
    }

    void carryOut(std::vector<Job> &batch)
    {
        try {
            QJsonObject all = m_file->load();
            if (const auto &read = batch.front().read) {
                const QString &key = batch.front().key;
                std::optional<QString> value;
                if (all.contains(key)) {
                    // Every value is written as text: anything else is damage, not absence.
                    if (!all.value(key).isString())
                        throw SecureStoreError(
                            "secure store damaged: the value of " + key.toStdString() + " is not text");
                    value = all.value(key).toString();
                }
                read->addResult(value);
                read->finish();
                return;
            }
            // Removing an absent key changes nothing, so a batch made only of such removals skips
            // the save.
            bool changed = false;
            for (const Job &job : batch) {
                if (job.value) {
                    // Jobs are applied in queue order, so the last one wins. Writing k=a and then
                    // removing k in one batch leaves k absent.
                    all.insert(job.key, *job.value);
                    changed = true;
                } else if (all.contains(job.key)) {
                    all.remove(job.key);
                    changed = true;
                }
            }
            if (changed)
                m_file->save(all);
            for (const Job &job : batch)
                job.changed->finish();
        } catch (...) {
            // Each change of a failed write fails with it.
            const std::exception_ptr error = std::current_exception();
            for (const Job &job : batch) {
                if (job.read) {
                    job.read->setException(error);
                    job.read->finish();
                } else {
                    job.changed->setException(error);
                    job.changed->finish();
                }
            }
        }
    }

    const std::shared_ptr<SecureStoreFile> m_file;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once everything above exists
};

} // namespace

std::shared_ptr<SecureStoreFile> secureStoreFileAt(const QString &path)
{
    return std::make_shared<DiskFile>(path);
}

std::unique_ptr<SecureStore> makeFileSecureStore(std::shared_ptr<SecureStoreFile> file)
{
    return std::make_unique<FileSecureStore>(std::move(file));
}

std::unique_ptr<SecureStore> makeFileSecureStore(const QString &path)
{
    return makeFileSecureStore(secureStoreFileAt(path));
}
