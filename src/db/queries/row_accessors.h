#pragma once

#include "core/sqlite_row.h"

#include <QString>
#include <stdexcept>

// Readers for accessors of a non-null type: NULL, a missing column or a
// value of another type raise a type error naming the column.
inline qint64 requireInt(const SqliteRow &row, const QString &column)
{
    const auto v = row.intValue(column);
    if (!v)
        throw std::runtime_error("column " + column.toStdString() + " is null, not an integer");
    return *v;
}

inline QString requireText(const SqliteRow &row, const QString &column)
{
    const auto v = row.textValue(column);
    if (!v)
        throw std::runtime_error("column " + column.toStdString() + " is null, not a text");
    return *v;
}

inline double requireDouble(const SqliteRow &row, const QString &column)
{
    const auto v = row.doubleValue(column);
    if (!v)
        throw std::runtime_error("column " + column.toStdString() + " is null, not a number");
    return *v;
}
