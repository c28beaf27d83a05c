/*
 * Builds the read queries of the admin pages and runs them on a SqliteDatabase: the day's sessions
 * with their counts, one session's attendance list narrowed by twelve flags, pages of people who
 * could cross-train into a session, the day's appointments, and the next local appointment id.
 * Each SQL text is joined at compile time from string literals and macros. A qry...Query function
 * pairs the text with its parameters as a BoundQuery, in the order of the ?N placeholders. The
 * perform... functions hand text and parameters to readQuery for typed rows. The cross-training
 * list is paged by key: CrossTrainingKey::of takes the last row's name parts and id, and passing
 * that key back selects the SQL variant that starts after it.
 */
#include "db/queries/admin_queries.h"

#include "db/queries/person_name.h"
#include "db/queries/read_query.h"
#include "db/sqlite_database.h"

#include <string>

namespace {
// The alias is pasted before ".FirstName" and ".Surname" by literal concatenation, so
// DISPLAY_NAME("p") reads p.FirstName and p.Surname. The same expression is both shown as the name
// and matched by the LIKE searches. It is undefined after the last query, so no other code sees
// it.
#define DISPLAY_NAME(p) PERSON_DISPLAY_NAME(p ".FirstName", p ".Surname")

// The day's occurrences: ?1 client (0 all), ?2 location (0 all), ?3 date.
#define DAY_OCCURRENCES "si.SessionDate = ?3 AND (?2 = 0 OR si.LocationId = ?2) AND (?1 = 0 OR si.ClientId = ?1)"

// Counts are of people (each linked person once, whatever rows link them),
// and only of people the device holds. The location name prefers the
// occurrence's own school when two schools share a location id, so each
// occurrence gives one row. A finished day holds an attendance row for most
// of its people, so no step sorts or groups them: each count walks one
// index in order. A person has at most one attendance row per occurrence,
// so those rows are counted as they are; the few with appointments are
// folded per person. The linked people are those of the attendance rows,
// the regular places without one (a merge of two indexes in id order), and
// the appointments with neither.
constexpr const char *kQrySessionSelect = R"sql(
WITH Occ AS MATERIALIZED (
  SELECT si.rowid AS Occurrence, si.ClientId, si.SessionId, si.Name, si.Time, si.SessionType, si.IsOpen,
    si.BookingCondition,
    COALESCE(
      (SELECT sl.LocationName FROM SessionLocation sl WHERE sl.LocationId = si.LocationId AND sl.ClientId = si.ClientId),
      (SELECT sl.LocationName FROM SessionLocation sl WHERE sl.LocationId = si.LocationId
        ORDER BY sl.ClientId LIMIT 1)) AS LocationName
  FROM SessionInstance si
  WHERE )sql" DAY_OCCURRENCES R"sql(
),
-- Grouped in the order the occurrences are read, so nothing is sorted.
FromAttendance AS MATERIALIZED (
  SELECT si.rowid AS Occurrence, COUNT(*) AS People, SUM(a.Attended = 1) AS Attended, SUM(a.Booked = 1) AS Booked
  FROM SessionInstance si
  JOIN Attendance a ON a.SessionId = si.SessionId AND a.SessionDate = si.SessionDate
  JOIN Person p ON p.PersonId = a.PersonId
  WHERE )sql" DAY_OCCURRENCES R"sql(
  GROUP BY si.rowid
),
-- One per person with appointments: the highest of their rows.
Appointed AS (
  SELECT o.Occurrence, ap.PersonId, MAX(ap.Attended) AS ApAttended
  FROM Occ o
  CROSS JOIN Appointment ap ON ap.SessionId = o.SessionId AND ap.SessionDate = ?3
  JOIN Person p ON p.PersonId = ap.PersonId
  GROUP BY o.Occurrence, ap.PersonId
),
-- What their appointments add to what their attendance row counted.
FromAppointments AS MATERIALIZED (
  SELECT q.Occurrence,
    SUM(q.ApAttended = 1 AND COALESCE(a.Attended, 0) <> 1) AS Attended,
    SUM(COALESCE(a.Booked, 0) <> 1) AS Booked,
    SUM(a.PersonId IS NULL
      AND NOT EXISTS (SELECT 1 FROM SessionPerson sp WHERE sp.SessionId = o.SessionId AND sp.PersonId = q.PersonId))
      AS Unplaced
  FROM Appointed q
  JOIN Occ o ON o.Occurrence = q.Occurrence
  LEFT JOIN Attendance a ON a.PersonId = q.PersonId AND a.SessionId = o.SessionId AND a.SessionDate = ?3
  GROUP BY q.Occurrence
),
Counts AS MATERIALIZED (
  SELECT o.Occurrence,
    COALESCE(fa.Attended, 0) + COALESCE(fp.Attended, 0) AS Attended,
    COALESCE(fa.Booked, 0) + COALESCE(fp.Booked, 0) AS Booked,
    COALESCE(fa.People, 0)
      -- ORDER BY with LIMIT keeps the compound a merge of the two indexes; CROSS JOIN reads the
      -- merge as it comes rather than storing it first
      + (SELECT COUNT(*)
         FROM (SELECT sp.PersonId FROM SessionPerson sp WHERE sp.SessionId = o.SessionId
               EXCEPT SELECT a.PersonId FROM Attendance a WHERE a.SessionId = o.SessionId AND a.SessionDate = ?3
               ORDER BY 1 LIMIT -1) r
         CROSS JOIN Person p ON p.PersonId = r.PersonId)
      + COALESCE(fp.Unplaced, 0) AS Linked
  FROM Occ o
  LEFT JOIN FromAttendance fa ON fa.Occurrence = o.Occurrence
  LEFT JOIN FromAppointments fp ON fp.Occurrence = o.Occurrence
)
SELECT o.ClientId, o.SessionId, o.Name AS SessionName, o.Time AS SessionTime, o.LocationName, o.SessionType,
  c.Attended, c.Booked,
  -- every linked person who has not attended
  c.Linked - c.Attended AS Registered,
  o.IsOpen, o.BookingCondition
FROM Occ o
JOIN Counts c ON c.Occurrence = o.Occurrence
-- every occurrence is paired with the people on the device
WHERE EXISTS (SELECT 1 FROM Person)
ORDER BY SessionTime, SessionName
)sql";

#undef DAY_OCCURRENCES

// ?1 search, ?2 date, ?3 session, ?4 .. ?15 the twelve flags in order.
constexpr const char *kQryAdminAttendance = R"sql(
WITH Links AS (
  SELECT PersonId FROM SessionPerson WHERE SessionId = ?3
  UNION SELECT PersonId FROM Attendance WHERE SessionId = ?3 AND SessionDate = ?2
  UNION SELECT PersonId FROM Appointment WHERE SessionId = ?3 AND SessionDate = ?2
),
-- The rows of vwPeopleOvertraining for the linked people only: the view itself
-- counts for everyone. Same rule: a held package with a weekly or monthly
-- allowance above 0 whose attended lessons this week or month exceed it.
Over AS (
  SELECT pp.PersonId
  FROM PackagePerson pp
  JOIN Package pk ON pk.PackageId = pp.PackageId
  WHERE pp.PersonId IN (SELECT PersonId FROM Links)
    AND ((pk.WeeklySessions > 0
          AND (SELECT COUNT(*) FROM Attendance a
                 JOIN PackageSession ps ON ps.SessionId = a.SessionId AND ps.PackageId = pk.PackageId
                WHERE a.PersonId = pp.PersonId AND a.Attended = 1
                  AND a.SessionDate BETWEEN date('now', 'weekday 0', '-6 days') AND date('now', 'weekday 0'))
              > pk.WeeklySessions)
      OR (pk.MonthlySessions > 0
          AND (SELECT COUNT(*) FROM Attendance a
                 JOIN PackageSession ps ON ps.SessionId = a.SessionId AND ps.PackageId = pk.PackageId
                WHERE a.PersonId = pp.PersonId AND a.Attended = 1
                  AND a.SessionDate BETWEEN date('now', 'start of month')
                                        AND date('now', 'start of month', '1 months', '-1 days'))
              > pk.MonthlySessions))
),
-- The occurrence's appointments, one row per person: each person's
-- registration and attendance read from one row each.
Booking AS MATERIALIZED (
  SELECT PersonId, MAX(Attended) AS Attended FROM Appointment WHERE SessionId = ?3 AND SessionDate = ?2
  GROUP BY PersonId
),
Base AS (
  SELECT p.PersonId, )sql" DISPLAY_NAME("p") R"sql( AS StudentName, p.ImageUrl,
    CASE WHEN p.RoleId = 16 THEN 1 ELSE 0 END AS IsProspect,
    CASE WHEN p.Status = 2 THEN 1 ELSE 0 END AS IsCancelled,
    CASE WHEN p.Status = 3 THEN 1 ELSE 0 END AS IsSuspended,
    EXISTS (SELECT 1 FROM MedicalCondition m WHERE m.PersonId = p.PersonId) AS HasMedical,
    p.PhotoConsent AS HasPhotoConsent,
    CASE WHEN p.PersonId IN (SELECT PersonId FROM Over) THEN 1 ELSE 0 END AS IsOvertraining,
    p.MissedPayment AS FailedPayment,
    CASE WHEN substr(p.DateOfBirth, 6, 5) = (SELECT strftime('%m-%d', 'now')) THEN 1 ELSE 0 END AS IsBirthday,
    CASE WHEN a.Booked = 1 OR b.Attended IS NOT NULL THEN 1 ELSE 0 END AS IsRegistered,
    -- the appointment is asked first here
    COALESCE(b.Attended, a.Attended, 0) AS IsAttended,
    CASE WHEN COALESCE(p.AgreementNo, '') <> '' THEN 1 ELSE 0 END AS IsDD
  FROM Person p
  LEFT JOIN Attendance a ON a.PersonId = p.PersonId AND a.SessionId = ?3 AND a.SessionDate = ?2
  LEFT JOIN Booking b ON b.PersonId = p.PersonId
  WHERE p.PersonId IN (SELECT PersonId FROM Links)
    -- an empty search matches every name: no need to build each one
    AND (?1 = '' OR )sql" DISPLAY_NAME("p") R"sql( LIKE '%' || ?1 || '%')
)
SELECT PersonId, StudentName, ImageUrl, IsProspect, IsCancelled, IsSuspended, HasMedical, HasPhotoConsent,
  IsOvertraining, FailedPayment, IsBirthday, IsRegistered, IsAttended, IsDD
FROM Base
WHERE (?4 OR IsBirthday = 1)
  AND (?5 OR IsRegistered = 1)
  AND (?6 OR IsCancelled = 0)
  -- active DD students are left out
  AND (?7 OR IsProspect = 1 OR IsCancelled = 1 OR IsSuspended = 1 OR IsDD = 0)
  AND (?8 OR FailedPayment = 1)
  AND (?9 OR HasMedical = 1)
  AND (?10 OR HasPhotoConsent = 1)
  AND (?11 OR IsOvertraining = 1)
  AND (?12 OR HasPhotoConsent = 0)
  AND (?13 OR IsProspect = 0)
  -- active students without DD are left out
  AND (?14 OR IsProspect = 1 OR IsCancelled = 1 OR IsSuspended = 1 OR IsDD = 1)
  AND (?15 OR IsSuspended = 0)
ORDER BY IsProspect DESC, IsRegistered DESC, IsCancelled + IsSuspended ASC, StudentName
)sql";

// ?1 prospects flag, ?2 search, ?3 date, ?4 session, ?5 how many (-1 all).
// People are walked in name order through ixPersonNameList, which holds every
// column shown and the display name itself, so no sort is needed and no name
// is built: a page costs what it returns, and a search one LIKE a person. The
// name parts and the id close each row as the key of the next page.
constexpr const char *kCrossTrainingHead = R"sql(
WITH Linked AS (
  -- NOT IN reads them into one set, which drops the repeats itself
  SELECT PersonId FROM SessionPerson WHERE SessionId = ?4
  UNION ALL SELECT PersonId FROM Attendance WHERE SessionId = ?4 AND SessionDate = ?3
  UNION ALL SELECT PersonId FROM Appointment WHERE SessionId = ?4 AND SessionDate = ?3
)
SELECT p.PersonId, )sql" DISPLAY_NAME("p") R"sql( AS StudentName, p.ImageUrl,
  -- decided by the school roles, not by Person.RoleId: of the roles the list asks for, a prospect's
  -- lowest is the prospect's own, the student roles being lower. Without prospects asked for,
  -- everyone listed has a student's role, so none is one. (The person's roles are read as a range:
  -- a list of roles would be a look-up each.)
  CASE WHEN ?1 = 1
        AND (SELECT c.RoleId FROM ClientPerson c
              WHERE c.PersonId = p.PersonId AND (c.RoleId IN (2, 14, 15) OR c.RoleId = 16)
              ORDER BY c.RoleId LIMIT 1) = 16
    THEN 1 ELSE 0 END AS IsProspect,
  CASE WHEN p.Status = 2 THEN 1 ELSE 0 END AS IsCancelled,
  CASE WHEN p.Status = 3 THEN 1 ELSE 0 END AS IsSuspended,
  CASE WHEN COALESCE(p.AgreementNo, '') <> '' THEN 1 ELSE 0 END AS IsDD,
  p.FirstName, p.Surname
FROM Person p
)sql";
// The search ?2 in the display name; an empty one finds everyone.
constexpr const char *kCrossTrainingInName = "WHERE (?2 = '' OR " DISPLAY_NAME("p") " LIKE '%' || ?2 || '%')\n";
// ?6, ?7, ?8: the first name, surname and id of the last row of the page before.
constexpr const char *kCrossTrainingAfter = "  AND (p.FirstName, p.Surname, p.PersonId) > (?6, ?7, ?8)\n";
// Starts with AND because it follows the WHERE of kCrossTrainingInName, with or without the key
// clause between them. Its ORDER BY is the same tuple that kCrossTrainingAfter compares, so a page
// resumes exactly after the previous page's last row, and PersonId separates people with equal
// names. For example, a page ending at ("Ann", "Lee", 42) binds those values to ?6..?8, and the
// next page starts at the first row ordered after them. SQLite treats a negative LIMIT as no
// limit, so ?5 = -1 returns everyone.
constexpr const char *kCrossTrainingTail = R"sql(
  -- Filter out those already having appointments/attendances
  AND p.PersonId NOT IN (SELECT PersonId FROM Linked)
  AND EXISTS (SELECT 1 FROM ClientPerson c WHERE c.PersonId = p.PersonId
               AND (c.RoleId IN (2, 14, 15) -- Include Students (DD/Non-DD)
                    OR (?1 = 1 AND c.RoleId = 16))) -- Include Prospects if selected
-- people of the same name in id order
ORDER BY p.FirstName, p.Surname, p.PersonId
LIMIT ?5
)sql";

// Picks between two query texts: without the key clause for the first page, and with it for each
// later page.
std::string_view crossTrainingSql(bool afterKey)
{
    // The static local is built once, and its initialisation is thread-safe under the language's
    // rules. The returned view therefore stays valid for the life of the process. Index 1 puts the
    // key clause between the name filter and the tail.
    static const std::string texts[2] = {
        std::string(kCrossTrainingHead) + kCrossTrainingInName + kCrossTrainingTail,
        std::string(kCrossTrainingHead) + kCrossTrainingInName + kCrossTrainingAfter + kCrossTrainingTail,
    };
    return texts[afterKey ? 1 : 0];
}

// ?1 date, ?2 client (0 all). An empty name counts as none.
constexpr const char *kQryAppointmentList = "SELECT ap.PersonId, " DISPLAY_NAME("p") R"sql( AS ProspectName,
  COALESCE(NULLIF(si.Name, ''), NULLIF(ap.AppointmentName, ''), ' - ') AS SessionName,
  COALESCE(ap.SessionTime, '') AS SessionTime,
  ap.ClientId
FROM Appointment ap
JOIN Person p ON p.PersonId = ap.PersonId
LEFT JOIN SessionInstance si ON si.SessionId = ap.SessionId AND si.SessionDate = ap.SessionDate
WHERE ap.SessionDate = ?1 AND (?2 = 0 OR ap.ClientId = ?2)
ORDER BY ap.SessionTime, ap.AppointmentName, ProspectName
)sql";

// -1 when no local (negative) id exists yet, else the lowest minus 1.
constexpr const char *kNextAppointmentId = R"sql(
SELECT CASE WHEN MIN(AppointmentId) < 0 THEN MIN(AppointmentId) - 1 ELSE -1 END AS NextAppointmentId
FROM Appointment
)sql";

#undef DISPLAY_NAME
}

// Binds clientId to ?1, locationId to ?2 and sessionDate to ?3; 0 for client or location means all
// of them. Registered is every linked person minus those attended: 10 linked with 4 attended gives
// 6. An empty Person table gives no rows at all.
BoundQuery qrySessionSelectQuery(qint64 clientId, qint64 locationId, const QString &sessionDate)
{
    // The list order must match ?1..?3 in DAY_OCCURRENCES.
    return { kQrySessionSelect, { clientId, locationId, sessionDate } };
}

// Binds the search to ?1, the date to ?2, the session to ?3 and the twelve flags to ?4..?15. A
// true flag lets every row through its condition, while a false one keeps only rows that meet the
// condition. For example, birthday false leaves only IsBirthday = 1, and cancelled false drops
// cancelled people. With every flag true, only the search narrows the list.
BoundQuery qryAdminAttendanceQuery(const QString &search, const QString &sessionDate, qint64 sessionId, bool birthday,
    bool registered, bool cancelled, bool ddStudents, bool failedPayment, bool medical, bool photoConsent,
    bool overtraining, bool noPhotoConsent, bool prospects, bool students, bool suspended)
{
    // All twelve flags are bool, so swapping two entries in this list compiles but silently swaps
    // their filters.
    return { kQryAdminAttendance,
        { search, sessionDate, sessionId, birthday, registered, cancelled, ddStudents, failedPayment, medical,
            photoConsent, overtraining, noPhotoConsent, prospects, students, suspended } };
}

// includeProspects is compared as ?1 = 1, so only the value 1 adds prospects, and any other value
// acts as 0. sessionDate is read only when gathering the people already linked to the session. The
// first page binds ?1..?5.
BoundQuery qryCrossTrainingQuery(qint64 includeProspects, const QString &search, const QString &sessionDate,
    qint64 sessionId, const std::optional<CrossTrainingKey> &after, qint64 limit)
{
    // First page: no key, so the text without the key clause is used.
    if (!after)
        return { crossTrainingSql(false), { includeProspects, search, sessionDate, sessionId, limit } };
    // Later pages append the previous last row's first name, surname and id as ?6, ?7 and ?8,
    // matching kCrossTrainingAfter.
    return { crossTrainingSql(true),
        { includeProspects, search, sessionDate, sessionId, limit, after->firstName, after->surname,
            after->personId } };
}

// Builds the key from the FirstName and Surname columns, which the query returns for this purpose,
// together with the row's person id.
CrossTrainingKey CrossTrainingKey::of(const QryCrossTrainingRow &row)
{
    // A missing name part becomes an empty string.
    return { row.textValue(QStringLiteral("FirstName")).value_or(QString()),
        row.textValue(QStringLiteral("Surname")).value_or(QString()), row.personId() };
}

// Runs the session list on the given connection and returns one row per occurrence of the day,
// ordered by time and name.
QList<QrySessionSelectRow> performQrySessionSelect(
    SqliteDatabase &db, qint64 clientId, qint64 locationId, QString sessionDate)
{
    return readQuery<QrySessionSelectRow>(db, qrySessionSelectQuery(clientId, locationId, sessionDate));
}

// IsAttended takes the highest Attended of the person's appointments first, then the attendance
// row's value, then 0. IsRegistered holds when the attendance row is booked or any appointment
// exists. Rows come prospects first, then registered people, then active before cancelled or
// suspended, then by name.
QList<QryAdminAttendanceRow> performQryAdminAttendance(SqliteDatabase &db, QString search, QString sessionDate,
    qint64 sessionId, bool birthday, bool registered, bool cancelled, bool ddStudents, bool failedPayment, bool medical,
    bool photoConsent, bool overtraining, bool noPhotoConsent, bool prospects, bool students, bool suspended)
{
    return readQuery<QryAdminAttendanceRow>(db,
        qryAdminAttendanceQuery(search, sessionDate, sessionId, birthday, registered, cancelled, ddStudents,
            failedPayment, medical, photoConsent, overtraining, noPhotoConsent, prospects, students, suspended));
}

// Pass limit -1 for every match. For the next page, pass CrossTrainingKey::of of the last row
// returned.
QList<QryCrossTrainingRow> performQryCrossTraining(SqliteDatabase &db, qint64 includeProspects, QString search,
    QString sessionDate, qint64 sessionId, std::optional<CrossTrainingKey> after, qint64 limit)
{
    // An empty search matches every name without building any.
    return readQuery<QryCrossTrainingRow>(
        db, qryCrossTrainingQuery(includeProspects, search, sessionDate, sessionId, after, limit));
}

// An empty session name falls back to the appointment's own name, then to " - ". A null time
// becomes an empty string.
QList<QryAppointmentListRow> performQryAppointmentList(SqliteDatabase &db, QString date, qint64 clientId)
{
    // Reads with the text and its parameters directly: ?1 is the date and ?2 the client, where 0
    // means all clients.
    return readQuery<QryAppointmentListRow>(db, kQryAppointmentList, { date, clientId });
}

// An aggregate without GROUP BY always gives exactly one row. With no appointments MIN is NULL,
// the comparison fails and the result is -1. If the lowest id is -7 the result is -8, and if every
// id is positive it is -1.
QList<NextAppointmentIdRow> performNextAppointmentId(SqliteDatabase &db)
{
    // Takes no parameters.
    return readQuery<NextAppointmentIdRow>(db, kNextAppointmentId);
}
