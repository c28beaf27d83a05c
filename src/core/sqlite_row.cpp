/*
 * Looks up a row's columns by name with a linear scan, so the first column of a repeated name
 * wins. The typed readers turn NULL or an absent column into nullopt, and turn any other stored
 * type into an exception.
 */
#include "core/sqlite_row.h"

bool SqliteRow::contains(const QString &column) const
{
    for (const Column &c : m_data)
        if (c.first == column)
            return true;
    return false;
}

QVariant SqliteRow::value(const QString &column) const
{
    for (const Column &c : m_data)
        if (c.first == column)
            return c.second;
    return {};
}

namespace {
// Never returns, so each typed reader's final return is reached only with an accepted type.
[[noreturn]] void wrongType(const QString &column, const QVariant &v, const char *wanted)
{
    throw std::runtime_error("column " + column.toStdString() + " holds " + (v.typeName() ? v.typeName() : "?")
                             + ", not " + wanted);
}
}

std::optional<qint64> SqliteRow::intValue(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    // Only qint64 passes: a double holding 3.0 throws rather than being narrowed.
    if (v.typeId() != QMetaType::LongLong)
        wrongType(column, v, "an integer");
    return v.toLongLong();
}

std::optional<double> SqliteRow::doubleValue(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    // SQLite keeps a REAL column's whole numbers as integers.
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::LongLong)
        wrongType(column, v, "a number");
    return v.toDouble();
}

std::optional<QString> SqliteRow::textValue(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        wrongType(column, v, "a text");
    return v.toString();
}
