/*
 * Each operation of the manager becomes one job posted to the database worker. Slot jobs (SlotJob,
 * via runOnSlot) replace or empty the connection itself: open, close and moving a file aside.
 * Every other operation goes through run or call against the open connection. A job keeps its
 * result or exception from run() and hands it over in answer(). Damage a job meets is passed to
 * damageFound, which tells the listener at most once per opened file. clearDatabase repeats
 * guarded clearing rounds until no rows wait for upload.
 */
#include "db/sqlite_manager.h"

#include "db/queries/query_indexes.h"

#include "db/schema.h"

#include "core/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QThread>
#include <mutex>

// Called after every RunJob function returns. A job that leaves a transaction open has it rolled
// back here and fails, so the next queued job never starts inside another job's transaction.
void finishJob(SqliteDatabase &db)
{
    if (db.inTransaction()) {
        db.executeScript("ROLLBACK");
        throw DatabaseError(QStringLiteral("A database job ended with its transaction still open; it was rolled back"));
    }
}

// A job on the connection slot itself: open and close.
class SQLiteManager::SlotJob : public DatabaseWorker::Job
{
public:
    using Fn = std::function<void(std::unique_ptr<SqliteDatabase> &)>;
    explicit SlotJob(Fn fn)
        : m_fn(std::move(fn))
    {
    }
    QFuture<void> future() { return m_promise.future(); }

    // Unlike RunJob, this runs with an empty slot, because opening fills it; only a closed worker
    // fails it. Exceptions are kept rather than thrown so answer() can deliver them to the
    // awaiting caller.
    void run(std::unique_ptr<SqliteDatabase> &db, bool closed) override
    {
        try {
            if (closed)
                throw DatabaseError(QStringLiteral("The database is closed"));
            m_fn(db);
        } catch (...) {
            m_error = std::current_exception();
        }
    }

    // With an exception set, co_awaiting the future rethrows it; otherwise the void future simply
    // completes.
    void answer() override
    {
        m_promise.start();
        if (m_error)
            m_promise.setException(m_error);
        m_promise.finish();
    }

private:
    Fn m_fn;
    std::exception_ptr m_error;
    QPromise<void> m_promise;
};

template <typename F> QFuture<void> SQLiteManager::runOnSlot(F job)
{
    auto j = std::make_unique<SlotJob>(std::move(job));
    QFuture<void> f = j->future();
    m_worker->post(std::move(j));
    return f;
}

SQLiteManager &SQLiteManager::instance()
{
    // Made on the first call. The constructor records the calling thread as the one the damage
    // listener is told on.
    static SQLiteManager manager;
    return manager;
}

// The listener and whether this file's damage was told; shared with the
// answers posted to the manager's thread, which may outlive the manager.
struct SQLiteManager::Damage
{
    // Guards listener and told, which both the worker (damageFound) and callers of
    // setDamageListener reach.
    std::mutex mutex;
    std::function<void(const QString &)> listener;
    // Set by the first damage reported; each successful initialize clears it, so each opened file
    // is told about at most once.
    bool told = false;
    // The thread the listener is told on: the one that made the manager.
    QThread *thread = nullptr;
};

SQLiteManager::SQLiteManager()
    : m_damage(std::make_shared<Damage>())
    , m_worker(std::make_unique<DatabaseWorker>())
{
    m_damage->thread = QThread::currentThread();
}

void SQLiteManager::setDamageListener(std::function<void(const QString &reason)> listener)
{
    std::lock_guard lock(m_damage->mutex);
    m_damage->listener = std::move(listener);
}

// Runs on the worker. told is set under the lock before anything is posted, so a second damage of
// the same file is dropped even while the first call is still queued.
void SQLiteManager::damageFound(const QString &reason)
{
    {
        std::lock_guard lock(m_damage->mutex);
        if (m_damage->told || !m_damage->listener)
            return;
        m_damage->told = true;
    }
    QCoreApplication *app = QCoreApplication::instance();
    // The call is posted only when an application object exists and lives on the thread that made
    // the manager.
    if (!app || app->thread() != m_damage->thread)
        return;
    // The queued lambda may run after the manager is destroyed; the weak pointer then fails to
    // lock and nothing is called.
    std::weak_ptr<Damage> damage = m_damage;
    QMetaObject::invokeMethod(
        app,
        [damage, reason] {
            const std::shared_ptr<Damage> d = damage.lock();
            if (!d)
                return;
            // The listener is copied under the lock and called outside it, so a listener that
            // calls setDamageListener does not block on the same non-recursive mutex.
            std::function<void(const QString &)> listener;
            {
                std::lock_guard lock(d->mutex);
                listener = d->listener;
            }
            if (listener)
                listener(reason);
        },
        Qt::QueuedConnection);
}

SQLiteManager::~SQLiteManager() = default;

QString SQLiteManager::defaultDatabasePath()
{
    const QString relative = QStringLiteral("assets") + QDir::separator() + QStringLiteral("sqlite_db_files")
        + QDir::separator() + QStringLiteral("varnrosteladb.db");
    // Only the working directory gets native separators. For a working directory W the result is
    // W, then assets, sqlite_db_files and varnrosteladb.db, joined by the platform separator.
    return QDir::toNativeSeparators(QDir::currentPath()) + QDir::separator() + relative;
}

QCoro::Task<void> SQLiteManager::initialize()
{
    const QString path = defaultDatabasePath();
    QCoro::Task<void> opened = initialize(path);
    co_await opened;
}

QCoro::Task<void> SQLiteManager::initialize(const QString &path)
{
    // Futures are named, never temporaries of the co_await: GCC 12 destroys
    // such temporaries twice.
    QFuture<void> opened = runOnSlot([this, path](std::unique_ptr<SqliteDatabase> &db) {
        // The old connection is closed before the new open. m_initialized stays false if open
        // throws, leaving the slot empty and the error in the awaited future.
        db.reset();
        m_initialized = false;
        db = SqliteDatabase::open(path);
        m_initialized = true;
        std::lock_guard lock(m_damage->mutex);
        // A newly opened file may report its own damage once.
        m_damage->told = false;
    });
    co_await opened;
}

QCoro::Task<void> SQLiteManager::close()
{
    QFuture<void> closed = runOnSlot([this](std::unique_ptr<SqliteDatabase> &db) {
        // Jobs queued after this find an empty slot and fail with DatabaseNotInitialisedError.
        db.reset();
        m_initialized = false;
    });
    co_await closed;
}

QFuture<void> SQLiteManager::executeBatch(std::string sql, QList<QVariantList> rows)
{
    return run([sql = std::move(sql), rows = std::move(rows)](SqliteDatabase &db) { db.executeBatch(sql, rows); });
}

QCoro::Task<QList<GetSyncLogRow>> SQLiteManager::getSyncLog(qint64 syncTrack)
{
    auto rows = call(performGetSyncLog, syncTrack);
    co_return co_await rows;
}

QCoro::Task<void> SQLiteManager::addSyncLog(std::optional<QString> syncDate, qint64 syncTrack)
{
    QFuture<void> done = call(performAddSyncLog, std::move(syncDate), syncTrack);
    co_await done;
}

QCoro::Task<void> SQLiteManager::syncTable(qint64 newState, qint64 oldState, SyncTable table)
{
    QFuture<void> done = call(performSyncTable, newState, oldState, table);
    co_await done;
}

QCoro::Task<QList<GetTableCountsRow>> SQLiteManager::getTableCounts()
{
    auto rows = call(performGetTableCounts);
    co_return co_await rows;
}

QCoro::Task<GuardOutcome> SQLiteManager::setupDatabase()
{
    const QDateTime now = Clock::instance().nowLocal();
    QFuture<GuardOutcome> done = run([now](SqliteDatabase &db) { return performSetupDatabase(db, {}, now); });
    co_return co_await done;
}

QCoro::Task<bool> SQLiteManager::anyDataToUpload()
{
    QFuture<qint64> counted = call(performNeedingSyncCount);
    const qint64 count = co_await counted;
    co_return count > 0;
}

QCoro::Task<bool> SQLiteManager::anyDataWaitingInTables()
{
    QFuture<bool> counted = run([](SqliteDatabase &db) {
        // A count of zero is not enough: an index that disagrees with its table also means rows
        // may be waiting.
        const WaitingRows waiting = countWaitingRows(db);
        return waiting.count != 0 || !waiting.disagreeing.isEmpty();
    });
    co_return co_await counted;
}

QCoro::Task<void> SQLiteManager::checkWaitingRows()
{
    QFuture<void> checked = call(performCheckWaitingRows);
    co_await checked;
}

namespace {
// Each table is emptied by its own statement, in the listed order.
void clearAllTables(SqliteDatabase &db)
{
    static constexpr const char *kDeletes[] = {
        "DELETE FROM Agreement",
        "DELETE FROM Appointment",
        "DELETE FROM AppSetting",
        "DELETE FROM Attendance",
        "DELETE FROM Barcode",
        "DELETE FROM Client",
        "DELETE FROM ClientPerson",
        "DELETE FROM EmergencyContact",
        "DELETE FROM Grade",
        "DELETE FROM Interest",
        "DELETE FROM Licence",
        "DELETE FROM LookupGender",
        "DELETE FROM LookupMedicalCondition",
        "DELETE FROM MedicalCondition",
        "DELETE FROM Package",
        "DELETE FROM PackagePerson",
        "DELETE FROM PackageSession",
        "DELETE FROM Person",
        "DELETE FROM PersonNew",
        "DELETE FROM ProspectSource",
        "DELETE FROM ProspectStage",
        "DELETE FROM SessionInstance",
        "DELETE FROM SessionLocation",
        "DELETE FROM SessionNote",
        "DELETE FROM SessionPerson",
        "DELETE FROM StudentNote",
        "DELETE FROM SyncLog",
        "DELETE FROM Tag",
    };
    for (const char *sql : kDeletes)
        db.execute(sql);
    // What was noted of the old rows' creates would be taken for new rows under the same temporary ids.
    if (holdsUnansweredCreates(db))
        db.execute("DELETE FROM UnansweredCreate");
}
}

// Each round is one guarded job followed by a separate check job. Only outcomes with a kept path
// are collected. With kMaxClearRounds = 5, rows still waiting after the fifth check throw instead
// of returning.
QCoro::Task<QList<GuardOutcome>> SQLiteManager::clearDatabase(DestructiveStep why)
{
    QList<GuardOutcome> kept;
    const QDateTime now = Clock::instance().nowLocal();
    for (int round = 0; round < kMaxClearRounds; ++round) {
        QFuture<GuardOutcome> cleared = run([why, now](SqliteDatabase &db) {
            return guardedDestroy({ why, &db, db.path(), [&db] { clearAllTables(db); } }, now);
        });
        const GuardOutcome outcome = co_await cleared;
        if (!outcome.keptPath.isEmpty())
            kept << outcome;
        // A separate job: writes issued while the clearing ran are queued
        // before it, so it sees them.
        QCoro::Task<bool> check = anyDataWaitingInTables();
        if (!co_await check)
            co_return kept;
    }
    throw DatabaseError(QStringLiteral("The database could not be cleared: rows waiting for upload were still being "
                                       "written after %1 rounds")
                            .arg(kMaxClearRounds));
}

QCoro::Task<QString> SQLiteManager::moveFileAside(QString path)
{
    const QDateTime now = Clock::instance().nowLocal();
    // Shared because the slot job writes the kept path on the worker while the coroutine reads it
    // after the await.
    auto moved = std::make_shared<QString>();
    // On the connection slot: the file is closed before it moves.
    QFuture<void> done = runOnSlot([this, path, now, moved](std::unique_ptr<SqliteDatabase> &db) {
        // The connection is closed first so the file is not held open while it moves. Later jobs
        // then fail as not initialised until initialize runs again.
        db.reset();
        m_initialized = false;
        *moved = guardedDestroy({ DestructiveStep::DamagedFile, nullptr, path, {} }, now).keptPath;
    });
    co_await done;
    co_return *moved;
}

QCoro::Task<FFUploadedFile> SQLiteManager::getDatabaseBackupFile()
{
    // The existence check throws std::runtime_error rather than DatabaseError. The bytes come from
    // serialize inside a read transaction, not from copying the file.
    QFuture<QByteArray> copied = run([](SqliteDatabase &db) {
        if (!QFileInfo::exists(db.path()))
            throw std::runtime_error(("Database file not found at: " + db.path()).toStdString());
        // The shared lock keeps every writer, here or in another process, from committing mid-copy.
        return db.readTransaction([&] { return db.serialize(); });
    });
    const QByteArray bytes = co_await copied;
    FFUploadedFile file;
    file.name = QStringLiteral("rostela_backup.db");
    file.bytes = bytes;
    file.originalFilename = QString();
    co_return file;
}
