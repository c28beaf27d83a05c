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
