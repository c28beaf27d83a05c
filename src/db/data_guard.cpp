#include "db/data_guard.h"

#include "core/sqlite_row.h"
#include "db/db_logging.h"
#include "db/sqlite_database.h"
#include "db/sync_states.h"
#include "platform/database_file_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStorageInfo>
#include <exception>
#include <mutex>
#include <optional>
#include <sqlite3.h>

namespace {
struct UploadTable
{
    const char *name;
    // Counted in the table itself: the one answer that decides.
    const char *inTableSql;
    const char *index;
    // Counted through its index of waiting rows, which must agree.
    const char *inIndexSql;
};

// The waiting rows' count, and sums of their row ids and states: an index
// that lost a write can hold as many rows as its table and still the wrong
// ones (one sent since, another left out); the sums tell them apart.
#define WAITING_ROWS_FROM(t, how)                                                                                      \
    "SELECT count(*), total(rowid), total(SyncComplete) FROM " t " " how " WHERE " ROSTELA_SYNC_WAITING

// The tables whose rows go up to the server; a file from an older or another
// program may lack some of them.
constexpr UploadTable kUploadTables[] = {
#define UPLOAD_TABLE(t)                                                                                                \
    { t, WAITING_ROWS_FROM(t, "NOT INDEXED"), ROSTELA_WAITING_INDEX(t),                                                \
        WAITING_ROWS_FROM(t, "INDEXED BY " ROSTELA_WAITING_INDEX(t)) },
    ROSTELA_FOR_EACH_UPLOAD_TABLE(UPLOAD_TABLE)
#undef UPLOAD_TABLE
};
#undef WAITING_ROWS_FROM

struct Tally
{
    qint64 count = 0;
    double rowIds = 0;
    double states = 0;
    bool operator==(const Tally &) const = default;
};

Tally tally(SqliteDatabase &db, const char *sql)
{
    const QList<SqliteRow> rows = db.query(sql);
    if (rows.isEmpty() || rows.first().data().size() != 3)
        return {};
    const auto &columns = rows.first().data();
    return { columns.at(0).second.toLongLong(), columns.at(1).second.toDouble(), columns.at(2).second.toDouble() };
}

// Those of them the file holds with a SyncComplete column.
constexpr const char *kTrackedUploadTablesSql
    = "SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) c WHERE m.type = 'table' "
      "AND c.name = 'SyncComplete' AND m.name IN (''"
#define COMMA_NAME(t) ", '" t "'"
    ROSTELA_FOR_EACH_UPLOAD_TABLE(COMMA_NAME)
#undef COMMA_NAME
    ")";

// The sidecar files SQLite may keep beside a database, moved with it.
const QStringList kSidecars { QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm") };

// Where a copy of (or the unusable) database file is kept: beside it, with
// the date and time in its name ("varnrosteladb-kept-20261216-101500.db"),
// never over an existing file or its journals.
QString keptAsidePath(const QString &databasePath, const QDateTime &now)
{
    const QFileInfo info(databasePath);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral("-kept-")
                                             + now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const auto taken = [&](const QString &p) {
        if (QFileInfo::exists(p))
            return true;
        for (const QString &s : kSidecars)
            if (QFileInfo::exists(p + s))
                return true;
        return false;
    };
    QString path = stem + suffix;
    for (int n = 2; taken(path); ++n)
        path = stem + QStringLiteral("-%1").arg(n) + suffix;
    return path;
}

WaitingRows countIn(SqliteDatabase &db)
{
    const QStringList tracked = db.firstColumn(kTrackedUploadTablesSql);
    const QStringList indexes = db.firstColumn("SELECT name FROM sqlite_master WHERE type = 'index'");
    WaitingRows rows;
    for (const UploadTable &t : kUploadTables) {
        if (!tracked.contains(QString::fromLatin1(t.name)))
            continue;
        const Tally inTable = tally(db, t.inTableSql);
        rows.count += inTable.count;
        if (!indexes.contains(QString::fromLatin1(t.index)))
            continue;
        const Tally inIndex = tally(db, t.inIndexSql);
        if (inIndex.count != inTable.count)
            rows.disagreeing << QStringLiteral("its index %1 holds %2 of the %3 rows of %4 that wait for upload")
                                    .arg(QString::fromLatin1(t.index))
                                    .arg(inIndex.count)
                                    .arg(inTable.count)
                                    .arg(QString::fromLatin1(t.name));
        else if (inIndex != inTable)
            rows.disagreeing << QStringLiteral(
                "its index %1 holds as many rows of %3 as wait for upload (%2), but not the same ones")
                                    .arg(QString::fromLatin1(t.index))
                                    .arg(inIndex.count)
                                    .arg(QString::fromLatin1(t.name));
    }
    return rows;
}

QString damageOf(const WaitingRows &rows)
{
    if (rows.disagreeing.isEmpty())
        return QString();
    return QStringLiteral("The file is damaged: ") + rows.disagreeing.join(QStringLiteral("; "));
}

// A copy kept before with exactly these bytes (a step that ended before its
// destruction, by a crash or a failure, leaves one): it is used again, so a
// file that keeps failing is copied once, not once a try.
QString identicalKeptCopy(const QString &databasePath, const QByteArray &bytes)
{
    const QFileInfo info(databasePath);
    const QString pattern = info.completeBaseName() + QStringLiteral("-kept-*")
        + (info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix());
    for (const QFileInfo &kept : info.dir().entryInfoList({ pattern }, QDir::Files, QDir::Name)) {
        if (kept.size() != bytes.size())
            continue;
        QFile file(kept.filePath());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            return kept.filePath();
    }
    return QString();
}

// Why a copy of `needed` bytes could not be written to `file`'s folder.
QString whyNotWritten(const QFileDevice &file, const QString &path, qint64 needed)
{
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    if (file.error() == QFileDevice::ResourceError || (disk.isValid() && disk.bytesAvailable() < needed))
        return QStringLiteral("the disk is full");
    return file.errorString();
}

struct Copy
{
    QString path;
    bool written = false; // false: an identical copy kept before
    // What it keeps: the rows that waited (-1: unknown), or a damaged file.
    qint64 waiting = 0;
    QString damage;
    // The file when it was made (fileState).
    QByteArray fileState;
    // Said already: a copy kept for the next try is said to stay when it is kept.
    bool announced = false;
};

// Said once the copy stays: after the step it was made for, or as it is kept
// for the next try (which uses it, or leaves it beside a copy of newer data;
// the process may end first).
void announce(Copy &copy)
{
    if (copy.path.isEmpty() || copy.announced)
        return;
    copy.announced = true;
    if (!copy.damage.isEmpty())
        qCWarning(lcDb).noquote() << copy.damage + QStringLiteral("; the whole file was kept in ") + copy.path;
    else if (copy.waiting > 0)
        qCWarning(lcDb).noquote()
            << QStringLiteral("%1 rows waiting for upload were kept in %2").arg(copy.waiting).arg(copy.path);
    else
        qCWarning(lcDb).noquote() << QStringLiteral("The file was kept in %1").arg(copy.path);
}

// The file as it stands between its commits: its header, which every commit
// changes (its change counter), and its size. Read under the write lock, so
// nobody commits meanwhile. Empty when it cannot be read: then it matches
// nothing. So too for a file another program keeps in write-ahead mode
// (its header says so, or a -wal file lies beside it): its commits go to
// the -wal file and leave the file's header and size as they were.
QByteArray fileState(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(100);
    if (header.size() != 100)
        return {};
    // The write and read versions: 1 for a rollback journal, 2 for write-ahead.
    if (header.at(18) != 1 || header.at(19) != 1 || QFileInfo::exists(path + QStringLiteral("-wal")))
        return {};
    return header + QByteArray::number(file.size());
}

// The copy a destruction that failed was made with, for the next try: while
// the file has not changed and the copy is as it was written, that try uses
// it instead of writing the same data again. Per database file; the guard
// runs on the database worker, tests' guards on threads of their own.
struct Retained
{
    Copy copy;
    QByteArray fileState;
    qint64 size = -1;
    QDateTime modified;
};
std::mutex g_retainedMutex;
QHash<QString, Retained> g_retained;

void retain(const QString &databasePath, const Copy &copy, const QByteArray &state)
{
    const QFileInfo info(copy.path);
    std::lock_guard lock(g_retainedMutex);
    g_retained.insert(databasePath, { copy, state, info.size(), info.lastModified() });
}

std::optional<Retained> takeRetained(const QString &databasePath)
{
    std::lock_guard lock(g_retainedMutex);
    const auto it = g_retained.constFind(databasePath);
    if (it == g_retained.constEnd())
        return std::nullopt;
    Retained r = *it;
    g_retained.erase(it);
    return r;
}

// The room a destruction tried again last ran out of, and the file as it
// stood then: the same destruction of the same file needs that room again,
// so a try with no more of it would fail the same way, after writing its
// journal until the disk is full.
struct TooLittleRoom
{
    QByteArray fileState;
    qint64 free = -1;
};
QHash<QString, TooLittleRoom> g_tooLittleRoom;

// The room free in the folder of `path`; -1 when it cannot be told.
qint64 freeBytes(const QString &path)
{
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

// Before the destruction of a step tried again. A file or folder that takes
// no writes now is tried: that fails before a byte is written, and says so.
void refuseWithoutMoreRoom(const QString &databasePath, const QByteArray &state, qint64 free)
{
    const QFileInfo file(databasePath);
    if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable())
        return;
    std::lock_guard lock(g_retainedMutex);
    const auto last = g_tooLittleRoom.constFind(databasePath);
    if (last == g_tooLittleRoom.constEnd() || state.isEmpty() || state != last->fileState || free < 0
        || free > last->free)
        return;
    throw DatabaseError(QStringLiteral("database or disk is full: %1 bytes are free, no more than when the same "
                                       "emptying last ran out of room")
                            .arg(free),
        SQLITE_FULL);
}

bool ranOutOfRoom(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError &e) {
        return (e.code() & 0xff) == SQLITE_FULL;
    } catch (...) {
    }
    return false;
}

// After a try: the room it ran out of, or none (it ended otherwise).
void rememberRoom(const QString &databasePath, const QByteArray &state, qint64 free, bool full)
{
    std::lock_guard lock(g_retainedMutex);
    if (full && !state.isEmpty() && free >= 0)
        g_tooLittleRoom.insert(databasePath, { state, free });
    else
        g_tooLittleRoom.remove(databasePath);
}

Copy writeCopy(SqliteDatabase &db, const QDateTime &now)
{
    QByteArray bytes;
    try {
        bytes = db.serialize();
    } catch (const DatabaseError &e) {
        throw NothingDestroyed(
            QStringLiteral("The copy could not be made: %1").arg(QString::fromUtf8(e.what())), e.code());
    }
    if (const QString kept = identicalKeptCopy(db.path(), bytes); !kept.isEmpty()) {
        Copy earlier;
        earlier.path = kept;
        return earlier;
    }
    const QString path = keptAsidePath(db.path(), now);
    if (const qint64 free = freeBytes(path); free >= 0 && free < bytes.size())
        throw NothingDestroyed(QStringLiteral("The copy %1 could not be written: the disk is full (it needs %2 bytes, "
                                              "%3 are free)")
                                   .arg(path)
                                   .arg(bytes.size())
                                   .arg(free),
            SQLITE_FULL);
    QSaveFile file(path);
    // A folder that takes no new file is one that takes no writes, not a damaged file.
    if (!file.open(QIODevice::WriteOnly))
        throw NothingDestroyed(
            QStringLiteral("The copy %1 could not be made: %2").arg(path, file.errorString()), SQLITE_CANTOPEN);
    // Owner only before a byte is written: it holds the same personal data.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString why = whyNotWritten(file, path, bytes.size());
        throw NothingDestroyed(QStringLiteral("The copy %1 could not be written: %2").arg(path, why),
            why == QLatin1String("the disk is full") ? SQLITE_FULL : SQLITE_IOERR_WRITE);
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Copy written;
    written.path = path;
    written.written = true;
    return written;
}

// Inside the step's write transaction, before anything is destroyed;
// `state` is the file's (fileState) as the transaction found it.
Copy keepIfWaiting(SqliteDatabase &db, const QDateTime &now, const QByteArray &state)
{
    if (std::optional<Retained> earlier = takeRetained(db.path())) {
        // Nothing was committed since: the same rows wait, and the copy holds them.
        const QFileInfo copy(earlier->copy.path);
        if (!state.isEmpty() && state == earlier->fileState && copy.exists() && copy.size() == earlier->size
            && copy.lastModified() == earlier->modified)
            return earlier->copy;
        // The file changed since (or the copy did): the copy stays, like any
        // copy of other data kept before (said so when it was kept), and the
        // data is copied again.
    }
    const WaitingRows waiting = countWaitingRows(db);
    const QString damage = damageOf(waiting);
    if (waiting.count == 0 && damage.isEmpty())
        return {};
    Copy kept = writeCopy(db, now);
    kept.waiting = waiting.count;
    kept.damage = damage;
    kept.fileState = state;
    return kept;
}

// The steps tried again after they fail: the sign-in page's wipe, which
// also follows a failed log-out.
bool triedAgain(DestructiveStep step)
{
    return step == DestructiveStep::SignedOutWipe || step == DestructiveStep::LogOutClear;
}

// A destruction that failed after its copy: the file still holds everything.
// Where the step is tried again (the sign-in page's wipe, which also follows
// a failed log-out; a start that waits for another program), the copy is kept
// for that try; elsewhere (a damaged file waits for its own page) one written
// for it goes, as no one's only copy.
void afterFailure(const Destruction &d, Copy &copy, std::exception_ptr failure)
{
    if (copy.path.isEmpty())
        return;
    bool inUse = false;
    bool damaged = false;
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError &e) {
        inUse = e.fileInUse();
        damaged = e.damaged();
    } catch (...) {
    }
    if ((triedAgain(d.step) || inUse) && !damaged) {
        announce(copy);
        retain(d.db->path(), copy, copy.fileState);
    } else if (copy.written)
        QFile::remove(copy.path);
}

GuardOutcome moveFileAside(const QString &path, const QDateTime &now)
{
    QString why;
    // Held until every file has moved: no other program begins a transaction meanwhile.
    const std::unique_ptr<DatabaseFileLock> lock = DatabaseFileLock::tryAcquire(path, &why);
    if (!lock && !why.isEmpty()) {
        // Another program's lock is waited for; a file that cannot even be
        // opened for writing (a medium gone read-only) is not in use.
        const bool opens = QFile(path).open(QIODevice::ReadWrite);
        throw NothingDestroyed(
            QStringLiteral("The file %1 was not moved: %2").arg(path, why), opens ? SQLITE_BUSY : SQLITE_CANTOPEN);
    }
    if (!lock)
        return {}; // no file: nothing to keep
    const QString kept = keptAsidePath(path, now);
    QStringList moved;
    const auto undo = [&] {
        for (const QString &from : moved)
            QFile::rename(kept + from, path + from);
    };
    for (const QString &suffix : QStringList { QString() } + kSidecars) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        QFile file(path + suffix);
        if (!file.rename(kept + suffix)) {
            const QString reason = file.errorString();
            undo();
            throw NothingDestroyed(QStringLiteral("The file %1 could not be moved to %2: %3")
                                       .arg(path + suffix, kept + suffix, reason));
        }
        moved << suffix;
    }
    qCWarning(lcDb).noquote() << QStringLiteral("The database file was kept as ") + kept;
    return { kept, {} };
}
}

GuardOutcome guardedDestroy(const Destruction &d, const QDateTime &now)
{
    if (d.step == DestructiveStep::DamagedFile)
        return moveFileAside(d.path, now);
    SqliteDatabase &db = *d.db;
    Copy copy;
    if (d.step == DestructiveStep::SchemaSteps) {
        // The steps commit one by one (a failed step keeps those before it),
        // so the copy is made under the write lock first; it goes again only
        // when not one step was committed.
        QVariant schemaBefore;
        try {
            db.transaction([&] { copy = keepIfWaiting(db, now, fileState(db.path())); });
            schemaBefore = db.scalar("PRAGMA schema_version");
            d.destroy();
        } catch (...) {
            bool untouched = schemaBefore.isNull();
            try {
                untouched = untouched || db.scalar("PRAGMA schema_version") == schemaBefore;
            } catch (const DatabaseError &) {
            }
            // Steps were committed: the copy is the only one of what they changed.
            if (untouched)
                afterFailure(d, copy, std::current_exception());
            else
                announce(copy);
            throw;
        }
        announce(copy);
        return { copy.path, copy.damage };
    }
    // One write transaction: nothing of this or another process is written
    // between the count, the copy and the destruction.
    const bool again = triedAgain(d.step);
    QByteArray state;
    qint64 free = -1;
    try {
        db.transaction([&] {
            state = fileState(db.path());
            copy = keepIfWaiting(db, now, state);
            if (again) {
                free = freeBytes(db.path());
                refuseWithoutMoreRoom(db.path(), state, free);
            }
            d.destroy();
        });
    } catch (...) {
        // Rolled back: the file still holds everything.
        if (again)
            rememberRoom(db.path(), state, free, ranOutOfRoom(std::current_exception()));
        afterFailure(d, copy, std::current_exception());
        throw;
    }
    if (again)
        rememberRoom(db.path(), {}, -1, false);
    announce(copy);
    return { copy.path, copy.damage };
}

WaitingRows countWaitingRows(SqliteDatabase &db)
{
    try {
        return db.readTransaction([&] { return countIn(db); });
    } catch (const DatabaseError &e) {
        qCWarning(lcDb).noquote() << QStringLiteral("Rows waiting for upload cannot be counted: ")
                + QString::fromUtf8(e.what());
        return { -1, {} };
    }
}

void performCheckWaitingRows(SqliteDatabase &db)
{
    if (const QString damage = damageOf(db.readTransaction([&] { return countIn(db); })); !damage.isEmpty())
        db.failDamaged(damage);
}
