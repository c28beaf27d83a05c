#include "db/sqlite_database.h"

#include "db/database_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <utility>

namespace {
constexpr int kBusyTimeoutMs = 5000;
}

bool DatabaseError::fileInUse() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool DatabaseError::damaged() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

DatabaseTrouble troubleOf(const std::exception &e)
{
    if (dynamic_cast<const UnknownSchemaVersion *>(&e))
        return DatabaseTrouble::unknownVersion;
    const auto *db = dynamic_cast<const DatabaseError *>(&e);
    if (!db)
        return DatabaseTrouble::other;
    if (db->fileInUse())
        return DatabaseTrouble::inUse;
    if (db->damaged())
        return DatabaseTrouble::damaged;
    switch (db->code() & 0xff) {
    case SQLITE_FULL:
        return DatabaseTrouble::diskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return DatabaseTrouble::notWritable;
    default:
        break;
    }
    // A write the system refused (a file made immutable, a medium gone read-only).
    if (db->code() == SQLITE_IOERR_WRITE || db->code() == SQLITE_IOERR_FSYNC || db->code() == SQLITE_IOERR_TRUNCATE)
        return DatabaseTrouble::notWritable;
    return DatabaseTrouble::other;
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString &path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw DatabaseError(
            QStringLiteral("Cannot create the database folder %1").arg(info.absolutePath()), SQLITE_CANTOPEN);
    // Names, birth dates, phones and medical conditions: the owner's alone.
    // The file is made owner-only before SQLite writes to it; its journal
    // takes the file's mode.
    constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile::setPermissions(info.absolutePath(), kOwnerOnly | QFileDevice::ExeOwner);
    if (!info.exists()) {
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            throw DatabaseError(
                QStringLiteral("Cannot create the database %1: %2").arg(path, created.errorString()), SQLITE_CANTOPEN);
    } else {
        // Group and others lose their access; the owner's (a read-only file stays so) is kept.
        const QFileDevice::Permissions now = QFile::permissions(path);
        const QFileDevice::Permissions owner = now & (kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser);
        if (now != owner)
            QFile::setPermissions(path, owner);
    }

    sqlite3 *raw = nullptr;
    const QByteArray native = QDir::toNativeSeparators(path).toUtf8();
    const int rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(raw);
        throw DatabaseError(QStringLiteral("Cannot open the database %1: %2").arg(path, message), rc);
    }
    std::unique_ptr<SqliteDatabase> db(new SqliteDatabase(raw, path));
    sqlite3_extended_result_codes(raw, 1);
    // A second process (the background task) waits for the lock instead of failing.
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    if (sqlite3_db_readonly(raw, "main") == 1)
        throw DatabaseError(QStringLiteral("The database %1 is read-only").arg(path), SQLITE_READONLY);
    try {
        // Reading the catalogue first makes a file that is not a database fail here.
        db->scalar("SELECT count(*) FROM sqlite_master");
        // A written check-in must survive a crash or a power cut.
        const QVariant mode = db->scalar("PRAGMA journal_mode=DELETE");
        if (mode.toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            throw DatabaseError(QStringLiteral("journal_mode stays %1").arg(mode.toString()));
        db->execute("PRAGMA synchronous=FULL");
        // Up to 64 MiB of pages in memory (SQLite's default is 2 MiB): a large
        // school's database is about 100 MB, and with the default its lookups
        // went to the file for almost every page. Pages are taken as they are
        // read, so a small database costs no more than before.
        db->execute("PRAGMA cache_size=-65536");
    } catch (const DatabaseError &e) {
        throw DatabaseError(
            QStringLiteral("Cannot open the database %1: %2").arg(path, QString::fromStdString(e.what())), e.code());
    }
    return db;
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::openInMemory()
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(raw);
        throw DatabaseError(QStringLiteral("Cannot open a database in memory"), rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(raw, QStringLiteral(":memory:")));
}

SqliteDatabase::SqliteDatabase(sqlite3 *db, QString path)
    : m_db(db)
    , m_path(std::move(path))
{
}

SqliteDatabase::~SqliteDatabase()
{
    for (auto &[sql, cached] : m_cache)
        sqlite3_finalize(cached.stmt);
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::fail(std::string_view sql)
{
    raise(DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)), sqlite3_extended_errcode(m_db),
        QString::fromUtf8(sql.data(), qsizetype(sql.size()))));
}

void SqliteDatabase::raise(const DatabaseError &error)
{
    noteError(error);
    throw error;
}

void SqliteDatabase::noteError(const DatabaseError &error)
{
    if (error.damaged() && !m_damage)
        m_damage = QString::fromUtf8(error.what());
}

void SqliteDatabase::failDamaged(const QString &why)
{
    raise(DatabaseError(why, SQLITE_CORRUPT_INDEX));
}

std::optional<QString> SqliteDatabase::takeDamage()
{
    return std::exchange(m_damage, std::nullopt);
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            != SQLITE_OK)
            fail(sql);
        it = m_cache.emplace(std::string(sql), CachedStatement { stmt, false }).first;
    }
    // The same text used twice at once (a read inside a loop over another) gets its own statement.
    if (it->second.inUse)
        return prepareUncached(sql);
    it->second.inUse = true;
    CachedStatement *slot = &it->second; // node-based map: the address stays valid
    return SqliteStatement(*this, slot->stmt, [slot](sqlite3_stmt *) { slot->inUse = false; });
}

SqliteStatement SqliteDatabase::prepareUncached(std::string_view sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(sql);
    if (!stmt)
        raise(DatabaseError(
            QStringLiteral("empty statement"), SQLITE_MISUSE, QString::fromUtf8(sql.data(), qsizetype(sql.size()))));
    return SqliteStatement(*this, stmt, {});
}

void SqliteDatabase::execute(std::string_view sql, const QVariantList &values)
{
    SqliteStatement st = prepare(sql);
    st.bindAll(values);
    st.run();
}

QList<SqliteRow> SqliteDatabase::query(std::string_view sql, const QVariantList &values)
{
    SqliteStatement st = prepare(sql);
    st.bindAll(values);
    return st.readAll();
}

QVariant SqliteDatabase::scalar(std::string_view sql, const QVariantList &values)
{
    SqliteStatement st = prepare(sql);
    st.bindAll(values);
    if (!st.step())
        return {};
    const SqliteRow row = st.row();
    return row.data().isEmpty() ? QVariant() : row.data().first().second;
}

QStringList SqliteDatabase::firstColumn(std::string_view sql, const QVariantList &values)
{
    QStringList texts;
    for (const SqliteRow &row : query(sql, values))
        texts << row.data().first().second.toString();
    return texts;
}

void SqliteDatabase::executeBatch(std::string_view sql, const QList<QVariantList> &rows)
{
    transaction([&] {
        SqliteStatement st = prepare(sql);
        for (const QVariantList &values : rows) {
            st.bindAll(values);
            st.run();
            st.reset();
        }
    });
}

void SqliteDatabase::executeScript(std::string_view sql)
{
    const std::string text(sql);
    char *error = nullptr;
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_free(error);
        raise(DatabaseError(message, sqlite3_extended_errcode(m_db), QString::fromStdString(text)));
    }
}

void SqliteDatabase::begin(bool write)
{
    if (inTransaction()) {
        // Nested: a savepoint, so an inner failure undoes only the inner part.
        executeScript("SAVEPOINT nested");
        ++m_savepointDepth;
        return;
    }
    // IMMEDIATE takes the write lock up front: a busy file is waited for
    // here, never half-way through the work.
    execute(write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    if (!write) {
        try {
            // A deferred transaction takes the shared lock at its first read.
            scalar("SELECT count(*) FROM sqlite_master");
        } catch (...) {
            rollback();
            throw;
        }
    }
}

void SqliteDatabase::commit()
{
    if (m_savepointDepth > 0) {
        executeScript("RELEASE nested");
        --m_savepointDepth;
        return;
    }
    execute("COMMIT");
}

void SqliteDatabase::rollback() noexcept
{
    if (m_savepointDepth > 0) {
        sqlite3_exec(m_db, "ROLLBACK TO nested; RELEASE nested", nullptr, nullptr, nullptr);
        --m_savepointDepth;
        return;
    }
    // After some errors SQLite has already rolled back by itself.
    if (inTransaction())
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteDatabase::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

qint64 SqliteDatabase::changes() const
{
    return sqlite3_changes64(m_db);
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

QByteArray SqliteDatabase::serialize()
{
    sqlite3_int64 size = 0;
    unsigned char *data = sqlite3_serialize(m_db, "main", &size, 0);
    if (!data) {
        raise(DatabaseError(QStringLiteral("Cannot copy the database: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))),
            sqlite3_extended_errcode(m_db)));
    }
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    sqlite3_free(data);
    return bytes;
}
