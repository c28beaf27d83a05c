/*
 * Read queries for one person's records and for the per-school pick lists: a student's or
 * prospect's details, packages, lessons, grades, tags, medical conditions, licences, contacts and
 * appointments, plus the next free negative ids. Each perform function hands its one id to
 * readQuery, which binds it to ?1, the only placeholder these statements use, and returns typed
 * rows. Display names are built in SQL by one shared macro spliced into the string literals, and
 * undefined at the end of the block so it goes no further.
 */
#include "db/queries/people_queries.h"

#include "db/queries/read_query.h"
#include "db/sqlite_database.h"

namespace {
// A NULL part becomes empty text, so a person with no surname shows as the first name with a
// trailing space.
#define DISPLAY_NAME "(COALESCE(FirstName, '') || ' ' || COALESCE(Surname, ''))"

// Any Status outside 1 to 18, NULL included, gives 'Unknown'.
constexpr const char *kGetStudent = "SELECT " DISPLAY_NAME R"sql( AS Name, DateOfBirth, Email, Phone, Source,
  DateAdded, ImageUrl, AgreementNo, Status, PhotoConsent,
  CASE Status
    WHEN 1 THEN 'Active'
    WHEN 2 THEN 'Cancelled'
    WHEN 3 THEN 'Suspended'
    WHEN 4 THEN 'Deleted'
    WHEN 5 THEN 'Matched'
    WHEN 6 THEN 'Pending'
    WHEN 7 THEN 'Pending Suspension'
    WHEN 8 THEN 'Retained'
    WHEN 9 THEN 'Moved'
    WHEN 10 THEN 'Replaced'
    WHEN 11 THEN 'Unconfirmed Cancellation'
    WHEN 12 THEN 'Converted'
    WHEN 13 THEN 'Agreement awaiting approval'
    WHEN 14 THEN 'Incomplete Agreement'
    WHEN 15 THEN 'Pending Cancellation'
    WHEN 16 THEN 'Archived'
    WHEN 17 THEN 'Merged'
    WHEN 18 THEN 'Lapsed'
    ELSE 'Unknown'
  END AS StatusText
FROM Person
WHERE PersonId = ?1
)sql";

// No DISTINCT: a package linked twice to the person is listed twice.
constexpr const char *kGetStudentPackages = R"sql(
SELECT pk.Name AS PackageName
FROM PackagePerson pp
JOIN Package pk ON pk.PackageId = pp.PackageId
WHERE pp.PersonId = ?1
ORDER BY pk.Name
)sql";

// DISTINCT runs over session, name, time and weekday, so a weekly session with many dated
// instances gives one row per weekday and time it falls on. DayNo is text '0' to '6', which sorts
// like the numbers, Sunday first; the outer query drops it after sorting.
constexpr const char *kGetStudentLessons = R"sql(
-- which reocurring lessons is the student registered for
SELECT SessionId, SessionName, Time, DayName FROM (
  SELECT DISTINCT si.SessionId, si.Name AS SessionName, si.Time, strftime('%w', si.SessionDate) AS DayNo,
    CASE strftime('%w', si.SessionDate)
      WHEN '0' THEN 'Sun' WHEN '1' THEN 'Mon' WHEN '2' THEN 'Tue' WHEN '3' THEN 'Wed'
      WHEN '4' THEN 'Thur' WHEN '5' THEN 'Fri' WHEN '6' THEN 'Sat'
    END AS DayName
  FROM SessionPerson sp
  JOIN SessionInstance si ON si.SessionId = sp.SessionId
  WHERE sp.PersonId = ?1
)
ORDER BY DayNo, Time, SessionName
)sql";

constexpr const char *kGetStudentGrades
    = "SELECT Description, Style FROM Grade WHERE PersonId = ?1 ORDER BY Style, Description";

constexpr const char *kGetStudentTags
    = "SELECT Description, Colour FROM Tag WHERE PersonId = ?1 ORDER BY Colour, Description";

// Matched on the condition id alone, whatever the lookup's school.
constexpr const char *kGetMedical = R"sql(
SELECT DISTINCT l.Description
FROM LookupMedicalCondition l
WHERE l.MedicalConditionId IN (SELECT m.MedicalId FROM MedicalCondition m WHERE m.PersonId = ?1)
ORDER BY l.Description
)sql";

// Only the given school's conditions, unlike kGetMedical, which ignores the school.
constexpr const char *kGetMedicalConditions = R"sql(
SELECT MedicalConditionId, Description FROM LookupMedicalCondition WHERE ClientId = ?1 ORDER BY Description
)sql";

constexpr const char *kGetLicences
    = "SELECT Description, ExpiryDate FROM Licence WHERE PersonId = ?1 ORDER BY Description";

// The payer stands in only when the person has no emergency contact at all.
constexpr const char *kGetEmergencyContact = R"sql(
SELECT ContactName AS Name, Phone, Relation FROM EmergencyContact WHERE PersonId = ?1
UNION ALL
SELECT ag.PayerFirstName || ' ' || ag.PayerLastName, ag.PayerMobile, 'Payer'
FROM Person p
JOIN Agreement ag ON ag.AgreementRef = p.AgreementNo
WHERE p.PersonId = ?1 AND NOT EXISTS (SELECT 1 FROM EmergencyContact e WHERE e.PersonId = ?1)
ORDER BY Name
)sql";

// Unlike kGetStudent, no status or agreement columns.
constexpr const char *kQryProspectRecord = "SELECT PersonId, " DISPLAY_NAME R"sql( AS Name, DateOfBirth, Email,
  Phone, Source, DateAdded, ImageUrl, PhotoConsent
FROM Person
WHERE PersonId = ?1
)sql";

// Attended appointments only, newest first; dates compare as text, so the order holds only for
// yyyy-MM-dd values.
constexpr const char *kGetProspectPastAppointments = R"sql(
SELECT SessionDate, AppointmentName FROM Appointment
WHERE PersonId = ?1 AND Attended = 1
ORDER BY SessionDate DESC
)sql";

// Today is SQLite's current (UTC) date here.
constexpr const char *kGetProspectUpcomingAppointments = R"sql(
SELECT SessionDate, AppointmentName FROM Appointment
WHERE PersonId = ?1 AND Attended = 0 AND SessionDate >= date('now')
ORDER BY SessionDate
)sql";

constexpr const char *kGetInterests = "SELECT Description FROM Interest WHERE PersonId = ?1 ORDER BY Description";

// No school filter and no ORDER BY: rows come in whatever order SQLite returns.
constexpr const char *kGetGenders = "SELECT GenderId, Description AS GenderName FROM LookupGender";

constexpr const char *kGetProspectStage
    = "SELECT StageId, StageName FROM ProspectStage WHERE ClientId = ?1 ORDER BY SortOrder, StageName";

// Sources with no school are shared by all schools and listed with the school's own.
constexpr const char *kGetProspectSource = R"sql(
SELECT SourceId, SourceName FROM ProspectSource
WHERE ClientId IS NULL OR ClientId = ?1
ORDER BY SourceName
)sql";

// Local ids are negative: -1 when none exists yet, else the lowest minus 1.
constexpr const char *kNextPersonId = R"sql(
SELECT CASE WHEN MIN(PersonId) < 0 THEN MIN(PersonId) - 1 ELSE -1 END AS NextPersonId FROM Person
)sql";

// Same rule as NextPersonId. On an empty table MIN is NULL, the comparison is not true, and -1 is
// given; with ids 12, -2 and -7 the next is -8.
constexpr const char *kNextContactId = R"sql(
SELECT CASE WHEN MIN(EmergencyContactId) < 0 THEN MIN(EmergencyContactId) - 1 ELSE -1 END AS NextId
FROM EmergencyContact
)sql";

#undef DISPLAY_NAME
}

// Each wrapper only binds personId to ?1 and returns readQuery's rows unchanged.
QList<GetStudentRow> performGetStudent(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetStudentRow>(db, kGetStudent, { personId });
}

QList<GetStudentPackagesRow> performGetStudentPackages(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetStudentPackagesRow>(db, kGetStudentPackages, { personId });
}

QList<GetStudentLessonsRow> performGetStudentLessons(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetStudentLessonsRow>(db, kGetStudentLessons, { personId });
}

QList<GetStudentGradesRow> performGetStudentGrades(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetStudentGradesRow>(db, kGetStudentGrades, { personId });
}

QList<GetStudentTagsRow> performGetStudentTags(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetStudentTagsRow>(db, kGetStudentTags, { personId });
}

QList<GetMedicalRow> performGetMedical(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetMedicalRow>(db, kGetMedical, { personId });
}

QList<GetLicencesRow> performGetLicences(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetLicencesRow>(db, kGetLicences, { personId });
}

QList<GetEmergencyContactRow> performGetEmergencyContact(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetEmergencyContactRow>(db, kGetEmergencyContact, { personId });
}

QList<QryProspectRecordRow> performQryProspectRecord(SqliteDatabase &db, qint64 personId)
{
    return readQuery<QryProspectRecordRow>(db, kQryProspectRecord, { personId });
}

QList<GetProspectPastAppointmentsRow> performGetProspectPastAppointments(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetProspectPastAppointmentsRow>(db, kGetProspectPastAppointments, { personId });
}

QList<GetProspectUpcomingAppointmentsRow> performGetProspectUpcomingAppointments(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetProspectUpcomingAppointmentsRow>(db, kGetProspectUpcomingAppointments, { personId });
}

QList<GetInterestsRow> performGetInterests(SqliteDatabase &db, qint64 personId)
{
    return readQuery<GetInterestsRow>(db, kGetInterests, { personId });
}

QList<GetMedicalConditionsRow> performGetMedicalConditions(SqliteDatabase &db, qint64 clientId)
{
    return readQuery<GetMedicalConditionsRow>(db, kGetMedicalConditions, { clientId });
}

QList<GetProspectStageRow> performGetProspectStage(SqliteDatabase &db, qint64 clientId)
{
    return readQuery<GetProspectStageRow>(db, kGetProspectStage, { clientId });
}

QList<GetProspectSourceRow> performGetProspectSource(SqliteDatabase &db, qint64 clientId)
{
    return readQuery<GetProspectSourceRow>(db, kGetProspectSource, { clientId });
}

// The only read here with no bound value.
QList<GetGendersRow> performGetGenders(SqliteDatabase &db)
{
    return readQuery<GetGendersRow>(db, kGetGenders);
}

// An aggregate with no GROUP BY, so it gives exactly one row even on an empty table; callers read
// value(0).
QList<NextPersonIdRow> performNextPersonId(SqliteDatabase &db)
{
    return readQuery<NextPersonIdRow>(db, kNextPersonId);
}

QList<NextContactIdRow> performNextContactId(SqliteDatabase &db)
{
    return readQuery<NextContactIdRow>(db, kNextContactId);
}
