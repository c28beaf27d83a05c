#pragma once

#include "core/sqlite_row.h"
#include "db/sqlite_database.h"

#include <QList>
#include <QVariant>
#include <string_view>
#include <type_traits>

// Runs one named read and makes each result row, in delivery order, into
// the operation's row class. Never null: no rows give an empty list.
template <typename Row> QList<Row> readQuery(SqliteDatabase &db, std::string_view sql, const QVariantList &values = {})
{
    static_assert(std::is_base_of_v<SqliteRow, Row>);
    SqliteStatement st = db.prepare(sql);
    st.bindAll(values);
    QList<Row> rows;
    // Each row is made as it is read: a long list (cross training lists most
    // of a school) is built once, not twice.
    st.forEachRow([&](SqliteRow &&r) { rows.append(Row(QList<SqliteRow::Column>(r.data()))); });
    return rows;
}

// A QVariant for a nullable argument: nullopt binds NULL.
template <typename T> QVariant dbValue(const std::optional<T> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}
