#pragma once

#include "core/sqlite_row.h"
#include "db/queries/row_accessors.h"

#include <QList>
#include <QString>
#include <optional>

class SqliteDatabase;

// The tables that carry SyncComplete: the only identifiers ever placed in a
// statement's text.
enum class SyncTable {
    Attendance,
    Appointment,
    EmergencyContact,
    MedicalCondition,
    Person,
    SessionInstance,
    SessionNote,
    SessionPerson,
    StudentNote,
};
const char *syncTableName(SyncTable table);
// The enum value of a table name; nullopt for any other text.
std::optional<SyncTable> syncTableFromName(const QString &name);

class GetSyncLogRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    std::optional<QString> syncDate() const { return textValue(QStringLiteral("SyncDate")); }
};

class GetTableCountsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    QString tableName() const { return requireText(*this, QStringLiteral("TableName")); }
    qint64 recordCount() const { return requireInt(*this, QStringLiteral("RecordCount")); }
};

QList<GetSyncLogRow> performGetSyncLog(SqliteDatabase &db, qint64 syncTrack);
void performAddSyncLog(SqliteDatabase &db, std::optional<QString> syncDate, qint64 syncTrack);
void performSyncTable(SqliteDatabase &db, qint64 newState, qint64 oldState, SyncTable table);
QList<GetTableCountsRow> performGetTableCounts(SqliteDatabase &db);
// Rows with SyncComplete 0 or 2 in the eight upload tables.
qint64 performNeedingSyncCount(SqliteDatabase &db);
