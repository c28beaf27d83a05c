/*
 * Wraps one prepared sqlite3_stmt: binds QVariant parameters by their type, steps the statement,
 * and turns the current row into QVariant columns, reporting each failure to the error sink before
 * throwing a DatabaseError. readAllAs first has nameColumns read the column names once, then
 * columns reuses them for every row it builds. On destruction a statement that has a release
 * callback is reset, unbound and passed to that callback; one without a callback is finalized.
 */
#include "db/sqlite_statement.h"

#include "db/database_error.h"

#include <limits>
#include <sqlite3.h>

SqliteStatement::SqliteStatement(SqliteErrorSink &errors, sqlite3_stmt *stmt, Release release)
    : m_errors(&errors)
    , m_db(sqlite3_db_handle(stmt))
    , m_stmt(stmt)
    , m_release(std::move(release))
{
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_errors(other.m_errors)
    , m_db(other.m_db)
    , m_stmt(other.m_stmt)
    , m_release(std::move(other.m_release))
    , m_columnNames(std::move(other.m_columnNames))
{
    // With a null handle the moved-from object's destructor returns early, so the statement is
    // released or finalized exactly once.
    other.m_stmt = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    if (!m_stmt)
        return;
    if (m_release) {
        // Reset and cleared first, so the next user of the handle finds no pending row and no old
        // values.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_release(m_stmt);
    } else {
        sqlite3_finalize(m_stmt);
    }
}

void SqliteStatement::fail(int rc) const
{
    // sqlite3_errmsg belongs to the connection; read it before anything else runs.
    const DatabaseError error(QString::fromUtf8(sqlite3_errmsg(m_db)),
        sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc, sql());
    raise(error);
}

void SqliteStatement::raise(const DatabaseError &error) const
{
    // The sink hears of the error before it is thrown, so it is recorded even if a caller catches
    // the exception.
    m_errors->noteError(error);
    throw error;
}

void SqliteStatement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // An empty QVariant and a typed null both bind SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            // A bool is stored as the integer 0 or 1.
            rc = sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong u = value.toULongLong();
            // Values above the signed maximum are refused rather than wrapped: 9223372036854775808
            // would otherwise bind as a negative number.
            if (u > qulonglong(std::numeric_limits<qint64>::max()))
                raise(DatabaseError(
                    QStringLiteral("value %1 for parameter %2 does not fit a 64-bit integer").arg(u).arg(index),
                    SQLITE_RANGE, sql()));
            rc = sqlite3_bind_int64(m_stmt, index, qint64(u));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QString: {
            const QString s = value.toString();
            // UTF-16 as Qt holds it; SQLite converts once and copies.
            rc = sqlite3_bind_text16(m_stmt, index, s.utf16(), int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            // The blob is copied by SQLite because b is destroyed when this case ends.
            rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            raise(DatabaseError(QStringLiteral("cannot bind a value of type %1 to parameter %2")
                                    .arg(QString::fromLatin1(value.typeName()))
                                    .arg(index),
                SQLITE_MISMATCH, sql()));
        }
    }
    // raise throws, so this check only sees codes returned by the sqlite3_bind calls.
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqliteStatement::bindAll(const QVariantList &values)
{
    // A wrong count throws before anything is bound: three parameters and two values fail here
    // with SQLITE_RANGE.
    if (values.size() != parameterCount())
        raise(DatabaseError(
            QStringLiteral("the statement takes %1 values, %2 given").arg(parameterCount()).arg(values.size()),
            SQLITE_RANGE, sql()));
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail never returns, so no value is needed after it.
    fail(rc);
}

void SqliteStatement::run()
{
    // Any rows produced are stepped past and dropped.
    while (step()) { }
}

QList<SqliteRow::Column> SqliteStatement::columns() const
{
    const int n = sqlite3_column_count(m_stmt);
    QList<SqliteRow::Column> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString name
            = i < m_columnNames.size() ? m_columnNames.at(i) : QString::fromUtf8(sqlite3_column_name(m_stmt, i));
        QVariant v;
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            v = QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
            break;
        case SQLITE_FLOAT:
            v = QVariant(sqlite3_column_double(m_stmt, i));
            break;
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            // The byte count is read after sqlite3_column_text, so it is the length of that UTF-8
            // text.
            v = QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i)));
            break;
        }
        case SQLITE_BLOB: {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
            v = QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, i)));
            break;
        }
        default:
            break; // NULL stays a null QVariant
        }
        out.append({ name, std::move(v) });
    }
    return out;
}

void SqliteStatement::nameColumns()
{
    // A second readAllAs on the same statement keeps the names already read instead of appending
    // them again.
    if (!m_columnNames.isEmpty())
        return;
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i)
        m_columnNames.append(QString::fromUtf8(sqlite3_column_name(m_stmt, i)));
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

QString SqliteStatement::sql() const
{
    // A moved-from statement has no handle and gives an empty string.
    return m_stmt ? QString::fromUtf8(sqlite3_sql(m_stmt)) : QString();
}
