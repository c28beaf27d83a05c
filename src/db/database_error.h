#pragma once

#include <QString>
#include <stdexcept>
#include <string>

// An error of the database layer: SQLite's own message as what(), with its
// extended result code and the statement that raised it.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message, int code = 1, QString sql = {})
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_sql(std::move(sql))
    {
    }

    // SQLite's extended result code (SQLITE_BUSY, SQLITE_FULL, ...); 1 when
    // the error is this layer's own.
    int code() const { return m_code; }
    const QString &sql() const { return m_sql; }
    // SQLITE_BUSY or SQLITE_LOCKED: another connection holds the file. It is
    // in use, not damaged; waiting for it is the answer.
    bool fileInUse() const;
    // SQLITE_CORRUPT or SQLITE_NOTADB: the file itself is damaged.
    bool damaged() const;

private:
    int m_code;
    QString m_sql;
};

// Any operation issued while no database is open.
class DatabaseNotInitialisedError : public DatabaseError
{
public:
    DatabaseNotInitialisedError()
        : DatabaseError(
            QStringLiteral("The database has not been initialised: await SQLiteManager::initialize() first"))
    {
    }
};

// A file of a version outside the ones this code knows that lacks a table or
// column this code reads: not damaged, and not this code's to change.
class UnknownSchemaVersion : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// What kind of trouble a failure of the database is, for the words a page
// uses: a file another program holds, a damaged file, a full disk, a file or
// folder that takes no writes, a file of a version this code does not know.
enum class DatabaseTrouble { inUse, damaged, diskFull, notWritable, unknownVersion, other };
DatabaseTrouble troubleOf(const std::exception &e);
