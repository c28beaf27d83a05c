#pragma once

#include "core/sqlite_row.h"
#include "db/sqlite_error_sink.h"
#include "db/sqlite_statement.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

class DatabaseError;
struct sqlite3;

// The one open connection of a process. It lives on the database worker and
// is only ever touched there, inside a job (see SQLiteManager::run).
class SqliteDatabase : private SqliteErrorSink
{
public:
    // Opens (creating the file and its missing folders) for reading and
    // writing, then sets journal_mode=DELETE, synchronous=FULL, a 5000 ms
    // busy timeout and a page cache of up to 64 MiB. A file that is not a database, a read-only file or a
    // folder that cannot be created throws DatabaseError.
    static std::unique_ptr<SqliteDatabase> open(const QString &path);
    // A private database in memory (for comparing a file against the schema).
    static std::unique_ptr<SqliteDatabase> openInMemory();
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    sqlite3 *handle() const { return m_db; }
    // The path the connection was opened with.
    const QString &path() const { return m_path; }

    // A prepared statement from the cache, keyed by its fixed text.
    SqliteStatement prepare(std::string_view sql);
    // For text that runs once (schema steps).
    SqliteStatement prepareUncached(std::string_view sql);

    // One statement with its values, run to its end.
    void execute(std::string_view sql, const QVariantList &values = {});
    // One statement with its values; every row in delivery order.
    QList<SqliteRow> query(std::string_view sql, const QVariantList &values = {});
    // The first column of the first row (a null QVariant when there is none).
    QVariant scalar(std::string_view sql, const QVariantList &values = {});
    // The first column of every row, as text (names read from the catalogue).
    QStringList firstColumn(std::string_view sql, const QVariantList &values = {});
    // The same statement once per value list, in one transaction.
    void executeBatch(std::string_view sql, const QList<QVariantList> &rows);
    // Statements without values, separated by ';' (schema text only).
    void executeScript(std::string_view sql);

    // Runs f inside BEGIN IMMEDIATE ... COMMIT (a savepoint when already in a
    // transaction); rolls back and rethrows when f or the commit throws.
    template <typename F> auto transaction(F &&f) -> std::invoke_result_t<F &>;
    // Runs f inside a read transaction that holds SQLite's shared lock, so no
    // writer (of this or another process) commits while f reads.
    template <typename F> auto readTransaction(F &&f) -> std::invoke_result_t<F &>;

    bool inTransaction() const;
    qint64 changes() const;
    qint64 lastInsertRowId() const;
    // A consistent image of the main database (call inside readTransaction).
    QByteArray serialize();

    // Damage found in the file by this layer, which SQLite itself does not see
    // (an index that leaves out rows its table holds): thrown as SQLite's own
    // damage is (SQLITE_CORRUPT_INDEX), and told as such (takeDamage).
    [[noreturn]] void failDamaged(const QString &why);

    // The first damage of the file (SQLITE_CORRUPT or SQLITE_NOTADB) that a
    // statement of this connection met since the last call, whoever caught
    // the error: a job may answer well after catching one.
    std::optional<QString> takeDamage();

private:
    explicit SqliteDatabase(sqlite3 *db, QString path);
    [[noreturn]] void fail(std::string_view sql);
    // Every error this connection raises passes here before it is thrown; its
    // statements are given it as their error sink.
    void noteError(const DatabaseError &error) override;
    [[noreturn]] void raise(const DatabaseError &error);
    // Runs f inside a write or a read transaction (see transaction, readTransaction).
    template <typename F> auto within(bool write, F &f) -> std::invoke_result_t<F &>;
    void begin(bool write);
    void commit();
    void rollback() noexcept;

    struct CachedStatement
    {
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
    };
    struct StringHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };

    sqlite3 *m_db;
    QString m_path;
    std::unordered_map<std::string, CachedStatement, StringHash, std::equal_to<>> m_cache;
    int m_savepointDepth = 0;
    std::optional<QString> m_damage;
};

template <typename F> auto SqliteDatabase::transaction(F &&f) -> std::invoke_result_t<F &>
{
    return within(true, f);
}

template <typename F> auto SqliteDatabase::readTransaction(F &&f) -> std::invoke_result_t<F &>
{
    return within(false, f);
}

template <typename F> auto SqliteDatabase::within(bool write, F &f) -> std::invoke_result_t<F &>
{
    begin(write);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F &>>) {
            f();
            commit();
        } else {
            auto result = f();
            commit();
            return result;
        }
    } catch (...) {
        rollback();
        throw;
    }
}
