#pragma once

#include "core/sqlite_row.h"
#include "db/sqlite_error_sink.h"

#include <QList>
#include <QVariant>
#include <functional>

class DatabaseError;
struct sqlite3;
struct sqlite3_stmt;

// A prepared statement. Binds are 1-based, columns 0-based, as in the C API.
// A statement from the connection's cache goes back to it when this object
// dies (reset, bindings cleared); an uncached one is finalized.
class SqliteStatement
{
public:
    using Release = std::function<void(sqlite3_stmt *)>;

    // `errors` hears of every error the statement raises.
    SqliteStatement(SqliteErrorSink &errors, sqlite3_stmt *stmt, Release release);
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&) = delete;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    // Null or invalid -> NULL; bool and integers -> integer; double -> real;
    // QString -> text exactly as given; QByteArray -> blob. Anything else throws.
    void bind(int index, const QVariant &value);
    // Binds 1..n; the count must match the statement's parameters.
    void bindAll(const QVariantList &values);

    // One step: true while a row is available. Throws DatabaseError.
    bool step();
    // Steps until done (a write, or a read whose rows nobody wants).
    void run();
    // The current row, columns in select order with their SQLite types.
    SqliteRow row() const { return SqliteRow(columns()); }
    QList<SqliteRow::Column> columns() const;
    // Steps through every remaining row.
    QList<SqliteRow> readAll() { return readAllAs<SqliteRow>(); }
    // The same, each row made straight into a row class (no list in between).
    template <typename Row> QList<Row> readAllAs()
    {
        nameColumns();
        QList<Row> rows;
        while (step())
            rows.append(Row(columns()));
        return rows;
    }
    // Ready for the next set of values in a batch.
    void reset();

    int parameterCount() const;
    QString sql() const;
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    [[noreturn]] void fail(int rc) const;
    [[noreturn]] void raise(const DatabaseError &error) const;
    // Names are the same for every row of one run: read once.
    void nameColumns();

    SqliteErrorSink *m_errors;
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    Release m_release;
    QStringList m_columnNames;
};
