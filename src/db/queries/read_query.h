#pragma once

#include "core/sqlite_row.h"
#include "db/queries/bound_query.h"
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
    return st.readAllAs<Row>();
}

template <typename Row> QList<Row> readQuery(SqliteDatabase &db, const BoundQuery &query)
{
    return readQuery<Row>(db, query.sql, query.values);
}

// A QVariant for a nullable argument: nullopt binds NULL.
template <typename T> QVariant dbValue(const std::optional<T> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}
