#include "db/queries/query_indexes.h"

#include "db/queries/person_name.h"
#include "db/sqlite_database.h"
#include "db/sync_states.h"

#include <QStringList>
#include <algorithm>
#include <iterator>
#include <string>

void performCreateQueryIndexes(SqliteDatabase &db)
{
    static constexpr const char *kIndexes[] = {
        "CREATE INDEX IF NOT EXISTS ixSessionInstanceDate ON SessionInstance (SessionDate)",
        // An occurrence's rows with the values the session list and the register read, so they are
        // read from the index alone.
        "CREATE INDEX IF NOT EXISTS ixAttendanceOccurrenceRows ON Attendance "
        "(SessionId, SessionDate, PersonId, Attended, Booked)",
        "CREATE INDEX IF NOT EXISTS ixAppointmentOccurrenceRows ON Appointment "
        "(SessionId, SessionDate, PersonId, Attended)",
        "CREATE INDEX IF NOT EXISTS ixAppointmentPersonOccurrence ON Appointment (PersonId, SessionId, SessionDate)",
        // A person's sessions, read from the index alone.
        "CREATE INDEX IF NOT EXISTS ixSessionPersonPersonSession ON SessionPerson (PersonId, SessionId)",
        "CREATE INDEX IF NOT EXISTS ixBarcodeCode ON Barcode (Barcode)",
        "CREATE INDEX IF NOT EXISTS ixClientPersonRole ON ClientPerson (PersonId, RoleId)",
        "CREATE INDEX IF NOT EXISTS ixPackageSessionPackage ON PackageSession (PackageId)",
        "CREATE INDEX IF NOT EXISTS ixMedicalConditionId ON LookupMedicalCondition (MedicalConditionId)",
        "CREATE INDEX IF NOT EXISTS ixEmergencyContactPerson ON EmergencyContact (PersonId)",
        // A person's id alone: the checks that a linked person is on the device read this small index,
        // not the person's row.
        "CREATE INDEX IF NOT EXISTS ixPersonHeld ON Person (PersonId)",
        // Cross training walks people in name order and shows only these columns; it searches and shows
        // the display name, which is kept here so that it is not built for every person.
        "CREATE INDEX IF NOT EXISTS ixPersonNameList ON Person (FirstName, Surname, PersonId, ImageUrl, Status, "
        "AgreementNo, " PERSON_DISPLAY_NAME("FirstName", "Surname") ")",
        // The kiosk's day and profile pickers look people up by birth month and day; the date itself is
        // in it too, so the people who do not qualify are passed over without reading their rows.
        "CREATE INDEX IF NOT EXISTS ixPersonBirthday ON Person (CAST(substr(DateOfBirth, 6, 2) AS INTEGER), "
        "CAST(substr(DateOfBirth, 9, 2) AS INTEGER), DateOfBirth)",
    // The rows of an upload table that wait for upload, a handful among all it holds: an upload takes,
    // reads and counts them through this without reading the table. Rows written as sent are not in it.
#define WAITING_ROWS_OF(table)                                                                                         \
    "CREATE INDEX IF NOT EXISTS " ROSTELA_WAITING_INDEX(table) " ON " table " (SyncComplete) "                        \
    "WHERE " ROSTELA_SYNC_WAITING,
        ROSTELA_FOR_EACH_UPLOAD_TABLE(WAITING_ROWS_OF)
#undef WAITING_ROWS_OF
    };
    static constexpr const char *kTables[] = {
        "CREATE TABLE IF NOT EXISTS UnansweredCreate (Kind text not null, RowKey text not null, "
        "SentAt text not null, KnownIds text not null, PRIMARY KEY (Kind, RowKey))",
    };
    // Indexes of the occurrence's keys alone, the people's list without the display name and a
    // person's session rows without the session, which the ones above replace.
    static constexpr const char *kReplaced[]
        = { "ixAttendanceOccurrence", "ixAppointmentOccurrence", "ixPersonList", "ixSessionPersonPerson" };
    // A file that has them all, and none of those replaced, is only read: another program may be writing it.
    const QStringList held = db.firstColumn("SELECT name FROM sqlite_master WHERE type IN ('index', 'table')");
    // CREATE INDEX IF NOT EXISTS <name>, CREATE TABLE IF NOT EXISTS <name>
    const auto lacks
        = [&](const char *sql) { return !held.contains(QString::fromLatin1(sql).section(QLatin1Char(' '), 5, 5)); };
    const auto holds = [&](const char *name) { return held.contains(QString::fromLatin1(name)); };
    if (std::none_of(std::begin(kIndexes), std::end(kIndexes), lacks)
        && std::none_of(std::begin(kTables), std::end(kTables), lacks)
        && std::none_of(std::begin(kReplaced), std::end(kReplaced), holds))
        return;
    db.transaction([&] {
        for (const char *sql : kTables)
            db.executeScript(sql);
        for (const char *sql : kIndexes)
            db.executeScript(sql);
        for (const char *name : kReplaced)
            db.executeScript("DROP INDEX IF EXISTS " + std::string(name));
    });
}

bool holdsUnansweredCreates(SqliteDatabase &db)
{
    return db.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
               { QString::fromLatin1(kUnansweredCreateTable) })
               .toLongLong()
        != 0;
}
