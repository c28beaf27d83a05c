#include "db/schema.h"

#include "db/data_guard.h"
#include "db/database_error.h"
#include "db/queries/query_indexes.h"
#include "db/sqlite_database.h"

#include <QMap>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <sqlite3.h>
#include <string>

namespace {
constexpr const char *kOvertrainingView = R"sql(
CREATE VIEW vwPeopleOvertraining AS
SELECT PersonId, PackageId, MonthlySessions, WeeklySessions, AttendancesPerMonth, AttendancesPerWeek
FROM (
  SELECT PersonId, PackageId, MonthlySessions, WeeklySessions,
         CASE WHEN MonthlySessions > 0 AND MonthCount > MonthlySessions THEN MonthCount END AS AttendancesPerMonth,
         CASE WHEN WeeklySessions > 0 AND WeekCount > WeeklySessions THEN WeekCount END AS AttendancesPerWeek
  FROM (
    SELECT DISTINCT a.PersonId AS PersonId, p.PackageId AS PackageId,
           p.MonthlySessions AS MonthlySessions, p.WeeklySessions AS WeeklySessions,
           (SELECT COUNT(*) FROM Attendance wa
              JOIN PackageSession wps ON wps.SessionId = wa.SessionId AND wps.PackageId = p.PackageId
              JOIN PackagePerson wpp ON wpp.PersonId = wa.PersonId AND wpp.PackageId = p.PackageId
             WHERE wa.PersonId = a.PersonId AND wa.Attended = 1
               AND wa.SessionDate BETWEEN date('now', 'weekday 0', '-6 days') AND date('now', 'weekday 0')) AS WeekCount,
           (SELECT COUNT(*) FROM Attendance ma
              JOIN PackageSession mps ON mps.SessionId = ma.SessionId AND mps.PackageId = p.PackageId
              JOIN PackagePerson mpp ON mpp.PersonId = ma.PersonId AND mpp.PackageId = p.PackageId
             WHERE ma.PersonId = a.PersonId AND ma.Attended = 1
               AND ma.SessionDate BETWEEN date('now', 'start of month')
                                      AND date('now', 'start of month', '1 months', '-1 days')) AS MonthCount
    FROM Package p
    JOIN PackageSession ps ON ps.PackageId = p.PackageId
    JOIN Attendance a ON a.SessionId = ps.SessionId
    WHERE p.WeeklySessions > 0 OR p.MonthlySessions > 0
  )
)
WHERE AttendancesPerMonth IS NOT NULL OR AttendancesPerWeek IS NOT NULL
)sql";

// The nine columns of an appointment, in table order.
#define APPOINTMENT_COLUMNS                                                                                            \
    "AppointmentId, ClientId, PersonId, SessionId, AppointmentName, SessionDate, SessionTime, Attended, SyncComplete"

const std::vector<MigrationStep> kSteps = {
    { 0,
        {
            "CREATE TABLE Attendance (PersonId integer not null, SessionId integer not null, SessionDate text not "
            "null, "
            "Attended integer not null, Booked integer not null, SyncComplete integer not null, "
            "UNIQUE (PersonId, SessionId, SessionDate))",
            "CREATE TABLE Client (ClientId integer primary key, ClientName text not null)",
            "CREATE TABLE EmergencyContact (EmergencyContactId integer primary key, PersonId integer not null, "
            "ContactName text not null, Relation text, Phone text not null, SyncComplete integer not null)",
            "CREATE TABLE Grade (PersonId integer not null, Description text not null, UNIQUE (PersonId, Description))",
            "CREATE TABLE Interest (PersonId integer not null, Description text not null, UNIQUE (PersonId, "
            "Description))",
            "CREATE TABLE Licence (PersonId integer not null, Description text not null, ExpiryDate text, "
            "UNIQUE (PersonId, Description))",
            "CREATE TABLE LookupGender (GenderId integer primary key, Description text not null)",
            "CREATE TABLE LookupMedicalCondition (ClientId integer not null, MedicalConditionId integer not null, "
            "Description text not null, UNIQUE (ClientId, MedicalConditionId))",
            "CREATE TABLE MedicalCondition (PersonId integer not null, MedicalId integer not null, "
            "SyncComplete integer not null, UNIQUE (PersonId, MedicalId))",
            "CREATE TABLE SessionInstance (SessionId integer not null, SessionDate text not null, "
            "SessionType integer not null, LocationId integer, Time text, Name text, UNIQUE (SessionId, SessionDate))",
            "CREATE TABLE SessionLocation (LocationId integer not null, ClientId integer not null, "
            "LocationName text not null, UNIQUE (LocationId, ClientId))",
            "CREATE TABLE SessionNote (SessionId integer not null, CreatedDate text not null, Note text not null, "
            "UserName text not null, SyncComplete integer not null)",
            "CREATE TABLE SessionPerson (SessionId integer not null, PersonId integer not null, "
            "SyncComplete integer not null, UNIQUE (SessionId, PersonId))",
            "CREATE TABLE StudentNote (PersonId integer not null, ClientId integer not null, CreatedDate text not "
            "null, "
            "Note text not null, UserName text not null, SyncComplete integer not null)",
        } },
    { 1, { "ALTER TABLE SessionInstance ADD COLUMN ClientId integer not null default 0" } },
    { 2, { "CREATE TABLE SyncLog (SyncTrack integer not null unique, SyncDate text)" } },
    { 3, { "CREATE TABLE Barcode (PersonId integer not null, Barcode text not null, UNIQUE (PersonId, Barcode))" } },
    { 4,
        {
            "CREATE TABLE PackagePerson (PersonId integer not null, PackageId integer not null, "
            "UNIQUE (PersonId, PackageId))",
            "CREATE TABLE PackageSession (SessionId integer not null, PackageId integer not null, "
            "UNIQUE (SessionId, PackageId))",
            "DROP TABLE IF EXISTS Package",
            "CREATE TABLE Package (PackageId integer primary key, Name text, WeeklySessions integer, "
            "MonthlySessions integer)",
        } },
    { 5, { "ALTER TABLE SessionInstance ADD COLUMN Capacity integer" } },
    { 6,
        {
            "DROP TABLE Grade",
            "CREATE TABLE Grade (PersonId integer not null, GradeId integer not null, Description text not null, "
            "Style text not null, UNIQUE (PersonId, GradeId))",
        } },
    { 7,
        {
            "DROP TABLE IF EXISTS Appointment",
            "CREATE TABLE ProspectStage (StageId integer not null, ClientId integer not null, StageName text not null, "
            "SortOrder integer not null, UNIQUE (StageId, ClientId))",
            "CREATE TABLE ProspectSource (SourceId integer primary key, ClientId integer, SourceName text not null)",
            "CREATE TABLE PersonNew (PersonId integer primary key, ClientId integer not null, SourceId integer, "
            "StageId integer)",
            "DROP TABLE IF EXISTS Person",
            "CREATE TABLE Person (PersonId integer primary key, RoleId integer not null, GenderId integer not null, "
            "FirstName text not null, Surname text not null, AgreementNo integer, DateOfBirth text, DateAdded text, "
            "Email text, Status integer not null, EmailOptIn integer not null, Phone text, PhoneOptIn integer not "
            "null, "
            "Source text, ImageUrl text, PhotoConsent integer not null default 0, SyncComplete integer not null)",
        } },
    { 8, { "ALTER TABLE SessionInstance ADD COLUMN IsOpen integer not null default 1" } },
    { 9, { "ALTER TABLE Client ADD COLUMN AllowOvertraining integer not null default 0" } },
    { 10,
        {
            "DROP TABLE IF EXISTS Appointment",
            "CREATE TABLE Appointment (AppointmentId integer primary key, ClientId integer not null, "
            "PersonId integer not null, SessionId integer, AppointmentName text not null, SessionDate text not null, "
            "SessionTime text not null, Attended integer not null, SyncComplete integer not null)",
        } },
    { 11,
        { "CREATE TABLE AppSetting (ClientId integer not null, Key text not null, Value text not null, "
          "UNIQUE (ClientId, Key))" } },
    { 12,
        {
            "DROP TABLE IF EXISTS Tag",
            "CREATE TABLE Tag (PersonId integer not null, Description text not null, Colour text not null, "
            "UNIQUE (PersonId, Description))",
        } },
    { 13,
        {
            "ALTER TABLE Person ADD COLUMN MissedPayment integer not null default 0",
            "CREATE TABLE ClientPerson (ClientId integer not null, PersonId integer not null, RoleId integer not null, "
            "UNIQUE (ClientId, PersonId, RoleId))",
        } },
    { 14, { "DROP VIEW IF EXISTS vwPeopleOvertraining", kOvertrainingView } },
    { 15,
        {
            "DELETE FROM EmergencyContact WHERE Relation = 'Payer'",
            "DROP TABLE IF EXISTS Agreement",
            "CREATE TABLE Agreement (AgreementRef text primary key, StartDate text not null, PayerFirstName text not "
            "null, "
            "PayerLastName text not null, PayerMobile text not null, PayerEmail text not null)",
        } },
    { 16, { "ALTER TABLE SessionInstance ADD COLUMN SyncComplete integer not null default 1" } },
    { 17, { "ALTER TABLE SessionInstance ADD COLUMN BookingCondition integer not null default 1" } },
    { 18, { "ALTER TABLE Person ADD COLUMN DateLeft text" } },
    { 19,
        {
            "CREATE TABLE Appointment_v2 (AppointmentId integer not null, ClientId integer not null, "
            "PersonId integer not null, SessionId integer, AppointmentName text not null, SessionDate text not null, "
            "SessionTime text not null, Attended integer not null, SyncComplete integer not null, "
            "PRIMARY KEY (AppointmentId, PersonId))",
            "INSERT INTO Appointment_v2 (" APPOINTMENT_COLUMNS ") SELECT " APPOINTMENT_COLUMNS " FROM Appointment",
            "DROP TABLE Appointment",
            "ALTER TABLE Appointment_v2 RENAME TO Appointment",
        } },
};

#undef APPOINTMENT_COLUMNS

// A catalogue name as an identifier: double quotes, inner quotes doubled.
std::string quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return ('"' + q + '"').toStdString();
}

QStringList columnsOf(SqliteDatabase &db, const QString &table)
{
    return db.firstColumn("SELECT name FROM pragma_table_info(?)", { table });
}

constexpr int kLastStepThatDropsUploadRows = 15;

// What the entry check needs to know, read without the write lock: a file
// that needs no step must not wait for (or block) a writer elsewhere.
struct FileState
{
    bool usableVersion = false;
    std::optional<int> version;
    // The version as the file holds it, for what is said of one this code does not know.
    QString versionText;
};

// The highest DBVersion as stored (null when Version is missing or empty).
QVariant storedVersion(SqliteDatabase &db)
{
    if (db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Version'").toLongLong() == 0)
        return {};
    return db.scalar("SELECT MAX(DBVersion) FROM Version");
}

// Only a whole number stored as one is a version; any other value (a
// fraction, a text, one past an int) is one this code does not know.
std::optional<int> versionOf(const QVariant &stored)
{
    if (stored.isNull())
        return std::nullopt;
    if (stored.typeId() != QMetaType::LongLong || stored.toLongLong() < std::numeric_limits<int>::min()
        || stored.toLongLong() > std::numeric_limits<int>::max())
        return kNotAWholeVersion;
    return int(stored.toLongLong());
}

FileState readFileState(SqliteDatabase &db)
{
    return db.readTransaction([&] {
        FileState s;
        s.usableVersion
            = db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Version'").toLongLong() != 0
            && db.scalar("SELECT count(*) FROM Version").toLongLong() != 0;
        if (s.usableVersion) {
            const QVariant stored = storedVersion(db);
            s.version = versionOf(stored);
            s.versionText = stored.toString();
        }
        return s;
    });
}

// No Version table: the file is new, from before version tracking or from
// another program. Its tables and views go (a foreign view would block later
// steps), then Version starts at 0. An empty Version counts as 0 as well, so
// the tables beside it go the same way (step 0 would find them in its way).
// Rows of it waiting for upload are kept in a copy first.
GuardOutcome entryCheck(SqliteDatabase &db, const QDateTime &now)
{
    return guardedDestroy({ DestructiveStep::ForeignTables, &db, db.path(), [&] {
        for (const QString &view : db.firstColumn("SELECT name FROM sqlite_master WHERE type = 'view'"))
            db.executeScript("DROP VIEW IF EXISTS " + quoteIdentifier(view));
        // SQLite's own tables (sqlite_sequence, sqlite_stat1) cannot or need not be dropped.
        const QStringList tables = db.firstColumn(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'android_metadata' "
            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        for (const QString &table : tables)
            db.executeScript("DROP TABLE IF EXISTS " + quoteIdentifier(table));
        db.executeScript("CREATE TABLE Version (DBVersion integer primary key)");
        db.execute("INSERT INTO Version (DBVersion) VALUES (0)");
    } },
        now);
}

// The columns of every table at kSchemaVersion, built once in memory by the steps themselves.
const QMap<QString, QStringList> &currentTables();

// A file of a version this code does not know (a later one, or one below
// the first) runs no step and gets no write; it is used as long as it still
// holds every table and column this code reads.
void checkUnknownVersionIsUsable(SqliteDatabase &db, int version, const QString &versionText)
{
    const QString which = version > kSchemaVersion
        ? QStringLiteral("newer than this kiosk's %1").arg(kSchemaVersion)
        : QStringLiteral("which this kiosk does not know (it knows 0 to %1)").arg(kSchemaVersion);
    for (auto it = currentTables().begin(); it != currentTables().end(); ++it) {
        const QStringList have = columnsOf(db, it.key());
        for (const QString &column : it.value())
            if (!have.contains(column))
                throw UnknownSchemaVersion(QStringLiteral("The database is of version %1, %2, and lacks %3.%4")
                                               .arg(versionText, which, it.key(), column));
    }
}
}

const std::vector<MigrationStep> &migrationSteps()
{
    return kSteps;
}

std::optional<int> readSchemaVersion(SqliteDatabase &db)
{
    return versionOf(storedVersion(db));
}

void performMigrationStep(SqliteDatabase &db, int step, const MigrationFaultHook &beforeVersionUpdate)
{
    const MigrationStep &s = kSteps.at(size_t(step));
    try {
        db.transaction([&] {
            for (const char *sql : s.statements)
                db.executeScript(sql);
            if (beforeVersionUpdate)
                beforeVersionUpdate(step);
            // The highest row carries the version; a stray lower row must not collide with it.
            db.execute("UPDATE Version SET DBVersion = ? WHERE DBVersion = (SELECT MAX(DBVersion) FROM Version)",
                { qint64(step + 1) });
        });
    } catch (const DatabaseError &e) {
        throw DatabaseError(QStringLiteral("Schema step %1 failed; the database stays at version %1: %2")
                                .arg(step)
                                .arg(QString::fromStdString(e.what())),
            e.code(), e.sql());
    } catch (const std::exception &e) {
        throw DatabaseError(QStringLiteral("Schema step %1 failed; the database stays at version %1: %2")
                                .arg(step)
                                .arg(QString::fromStdString(e.what())));
    }
}

namespace {
GuardOutcome setUp(SqliteDatabase &db, const MigrationFaultHook &beforeVersionUpdate, const QDateTime &now)
{
    GuardOutcome outcome;
    FileState state = readFileState(db);
    if (!state.usableVersion) {
        outcome = entryCheck(db, now);
        state.version = 0;
    }
    if (state.version && (*state.version > kSchemaVersion || *state.version < 0)) {
        checkUnknownVersionIsUsable(db, *state.version, state.versionText);
        return outcome;
    }
    if (state.version && *state.version < kSchemaVersion) {
        const auto runSteps = [&] {
            std::optional<int> version = state.version;
            for (int n = 0; n < kSchemaVersion; ++n) {
                if (version != n)
                    continue;
                performMigrationStep(db, n, beforeVersionUpdate);
                version = readSchemaVersion(db);
            }
            state.version = version;
        };
        // Steps 7 and 10 drop Appointment (7 Person too) and step 15 deletes
        // payer contacts: a file that still has them to run goes under the guard.
        if (*state.version <= kLastStepThatDropsUploadRows) {
            const GuardOutcome steps = guardedDestroy({ DestructiveStep::SchemaSteps, &db, db.path(), runSteps }, now);
            if (outcome.keptPath.isEmpty())
                outcome = steps;
        } else {
            runSteps();
        }
    }
    if (state.version == kSchemaVersion)
        performCreateQueryIndexes(db);
    return outcome;
}

const QMap<QString, QStringList> &currentTables()
{
    static const QMap<QString, QStringList> tables = [] {
        std::unique_ptr<SqliteDatabase> memory = SqliteDatabase::openInMemory();
        setUp(*memory, {}, QDateTime());
        QMap<QString, QStringList> t;
        for (const QString &name : memory->firstColumn(
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))
            // The device's own bookkeeping, which the code does without.
            if (name != QLatin1String(kUnansweredCreateTable))
                t.insert(name, columnsOf(*memory, name));
        return t;
    }();
    return tables;
}
}

GuardOutcome performSetupDatabase(
    SqliteDatabase &db, const MigrationFaultHook &beforeVersionUpdate, const QDateTime &now)
{
    // A new file takes the whole schema in one transaction (the steps nest
    // in it as savepoints): one wait for the disk at the first start instead
    // of several per step. Should it fail, nothing of it stays and the steps
    // run again one by one, so the steps before the failing one are kept and
    // the error names its step, as for any other file.
    if (db.scalar("SELECT count(*) FROM sqlite_master").toLongLong() == 0) {
        try {
            return db.transaction([&] { return setUp(db, beforeVersionUpdate, now); });
        } catch (const std::exception &) {
        }
    }
    return setUp(db, beforeVersionUpdate, now);
}
