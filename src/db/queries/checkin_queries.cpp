#include "db/queries/checkin_queries.h"

#include "db/queries/read_query.h"
#include "db/sqlite_database.h"

namespace {
// The local date and two-digit hour that the open-now rule compares with.
QVariantList nowValues(const QDateTime &nowLocal)
{
    return { nowLocal.date().toString(QStringLiteral("yyyy-MM-dd")), nowLocal.toString(QStringLiteral("HH")) };
}

// The open-now rule, shared by qryProfile, qryMonthPage, qryDayPage and
// qrySelectProfile: any change here changes all four. Values: ?1 client
// (0 all), ?2 location (0 all), ?3 today, ?4 hour "HH". An occurrence stays
// listed until the end of the hour in which it ends; one ending at "00"
// counts as ending at 24, so it is listed all day. A person has a session
// open now when linked to one of these occurrences (a SessionPerson row of
// the session, or an Attendance or Appointment row of the occurrence) and not
// yet attended there. Each query asks that of the few people it is about,
// never of the whole school; the day page asks it of a birth month's people
// in the form OPEN_NOW_OF_MANY gives, which keeps the same answer.
#define TODAY_OPEN_CTE                                                                                                 \
    "WITH RECURSIVE TodayOpen AS MATERIALIZED (\n"                                                                     \
    "  SELECT si.SessionId, si.SessionDate FROM SessionInstance si\n"                                                  \
    "  WHERE si.SessionDate = ?3\n"                                                                                    \
    "    AND (CASE substr(si.Time, 9, 2) WHEN '00' THEN '24' ELSE substr(si.Time, 9, 2) END) >= ?4\n"                  \
    "    AND si.IsOpen = 1\n"                                                                                          \
    "    AND (?2 = 0 OR si.LocationId = ?2)\n"                                                                         \
    "    AND (?1 = 0 OR si.ClientId = ?1)\n"                                                                           \
    ")\n"

// Person P has not attended occurrence t: the attendance row decides;
// without one, any appointment row for the occurrence.
#define NOT_ATTENDED(P)                                                                                                \
    "COALESCE(\n"                                                                                                      \
    "    (SELECT a.Attended FROM Attendance a\n"                                                                       \
    "      WHERE a.PersonId = " P " AND a.SessionId = t.SessionId AND a.SessionDate = t.SessionDate),\n"               \
    "    (SELECT MAX(ap.Attended) FROM Appointment ap\n"                                                               \
    "      WHERE ap.PersonId = " P " AND ap.SessionId = t.SessionId AND ap.SessionDate = t.SessionDate),\n"            \
    "    0) = 0"

// Person P is linked to occurrence t.
#define LINKED(P)                                                                                                      \
    "(EXISTS (SELECT 1 FROM SessionPerson sp WHERE sp.SessionId = t.SessionId AND sp.PersonId = " P ")\n"              \
    "   OR EXISTS (SELECT 1 FROM Attendance a\n"                                                                       \
    "               WHERE a.PersonId = " P " AND a.SessionId = t.SessionId AND a.SessionDate = t.SessionDate)\n"       \
    "   OR EXISTS (SELECT 1 FROM Appointment ap\n"                                                                     \
    "               WHERE ap.PersonId = " P " AND ap.SessionId = t.SessionId AND ap.SessionDate = t.SessionDate))"

// Person P has a session open now.
#define OPEN_NOW_FOR(P) "EXISTS (SELECT 1 FROM TodayOpen t WHERE " LINKED(P) "\n    AND " NOT_ATTENDED(P) ")"

// Person P has a session open now, as OPEN_NOW_FOR says, asked from P's own
// rows so that a person without a session open costs little: P's
// SessionPerson rows (through the index by person) against the open
// occurrences; the people with an unattended attendance row of one, who are
// open there since that row decides; the people with an appointment row of
// one, asked about again only if P is among them. The two lists are made once
// for all the people asked about.
#define OPEN_BY_PLACE(P)                                                                                               \
    "EXISTS (SELECT 1 FROM SessionPerson sp CROSS JOIN TodayOpen t ON t.SessionId = sp.SessionId\n"                    \
    "         WHERE sp.PersonId = " P " AND " NOT_ATTENDED(P) ")"
#define OPEN_BY_ATTENDANCE(P)                                                                                          \
    P " IN (SELECT a.PersonId FROM TodayOpen t CROSS JOIN Attendance a\n"                                              \
      "          ON a.SessionId = t.SessionId AND a.SessionDate = t.SessionDate WHERE a.Attended = 0)"
#define OPEN_BY_APPOINTMENT(P)                                                                                         \
    "(" P " IN (SELECT ap.PersonId FROM TodayOpen t CROSS JOIN Appointment ap\n"                                       \
    "           ON ap.SessionId = t.SessionId AND ap.SessionDate = t.SessionDate)\n"                                   \
    "    AND EXISTS (SELECT 1 FROM TodayOpen t CROSS JOIN Appointment ap\n"                                            \
    "         ON ap.PersonId = " P " AND ap.SessionId = t.SessionId AND ap.SessionDate = t.SessionDate\n"              \
    "        WHERE " NOT_ATTENDED(P) "))"
#define OPEN_NOW_OF_MANY(P) "(" OPEN_BY_PLACE(P) "\n   OR " OPEN_BY_ATTENDANCE(P) "\n   OR " OPEN_BY_APPOINTMENT(P) ")"

// Someone born in month M has a session open now, found from the people
// linked to the open occurrences: it stops at the first one. CROSS JOIN
// keeps that order (SQLite never reorders it): from the people of a birth
// month it would read the whole school when few sessions are open.
#define OPEN_NOW_IN_MONTH(M, LINKS, ON)                                                                                \
    "EXISTS (SELECT 1 FROM TodayOpen t CROSS JOIN " LINKS " l ON " ON "\n"                                             \
    "      CROSS JOIN Person p ON p.PersonId = l.PersonId\n"                                                           \
    "     WHERE p.DateOfBirth IS NOT NULL AND CAST(substr(p.DateOfBirth, 6, 2) AS INTEGER) = " M "\n"                  \
    "       AND " NOT_ATTENDED("p.PersonId") ")"

#define SAME_OCCURRENCE "l.SessionId = t.SessionId AND l.SessionDate = t.SessionDate"

#define DISPLAY_NAME(p) "COALESCE(" p ".FirstName, '') || ' ' || COALESCE(" p ".Surname, '')"

// One row per occurrence, however many appointment rows the person holds for
// it; ?5 the person. Equal times and names keep the session order.
constexpr const char *kQryProfile = TODAY_OPEN_CTE R"sql(,
Mine AS (
  SELECT t.SessionId, t.SessionDate FROM TodayOpen t
  WHERE )sql" LINKED("?5") "\n    AND " NOT_ATTENDED("?5") R"sql(
)
SELECT si.SessionId, si.Name AS SessionName, si.Time AS SessionTime, si.SessionType, si.BookingCondition,
  CASE
    WHEN si.Capacity IS NULL THEN 0
    WHEN si.Capacity > (SELECT COUNT(*) FROM Attendance x
                         WHERE x.SessionId = si.SessionId AND x.SessionDate = si.SessionDate AND x.Attended = 1)
                     + (SELECT COUNT(DISTINCT y.PersonId) FROM Appointment y
                         WHERE y.SessionId = si.SessionId AND y.SessionDate = si.SessionDate AND y.Attended = 1)
      THEN 0
    ELSE 1
  END AS IsFull,
  CASE
    WHEN (SELECT a.Booked FROM Attendance a
           WHERE a.PersonId = ?5 AND a.SessionId = si.SessionId AND a.SessionDate = si.SessionDate) = 1 THEN 1
    WHEN EXISTS (SELECT 1 FROM Appointment ap
                  WHERE ap.PersonId = ?5 AND ap.SessionId = si.SessionId AND ap.SessionDate = si.SessionDate) THEN 1
    ELSE 0
  END AS IsRegistered,
  (SELECT COUNT(*) FROM PackagePerson pp
    WHERE pp.PersonId = ?5
      AND EXISTS (SELECT 1 FROM PackageSession ps WHERE ps.PackageId = pp.PackageId AND ps.SessionId = si.SessionId))
    AS InSessionPackage
FROM Mine o
JOIN SessionInstance si ON si.SessionId = o.SessionId AND si.SessionDate = o.SessionDate
ORDER BY si.Time, si.Name, si.SessionId
)sql";

// A month is enabled as soon as one person born in it has a session open now.
constexpr const char *kQryMonthPage = TODAY_OPEN_CTE R"sql(,
Months(MonthNo, MonthName) AS (
  VALUES (1, 'January'), (2, 'February'), (3, 'March'), (4, 'April'), (5, 'May'), (6, 'June'), (7, 'July'),
         (8, 'August'), (9, 'September'), (10, 'October'), (11, 'November'), (12, 'December')
)
SELECT m.MonthNo, m.MonthName,
  CASE
    WHEN )sql" OPEN_NOW_IN_MONTH("m.MonthNo", "SessionPerson", "l.SessionId = t.SessionId") R"sql(
      OR )sql" OPEN_NOW_IN_MONTH("m.MonthNo", "Attendance", SAME_OCCURRENCE) R"sql(
      OR )sql" OPEN_NOW_IN_MONTH("m.MonthNo", "Appointment", SAME_OCCURRENCE) R"sql(
    THEN 0 ELSE 1
  END AS IsDisabled
FROM Months m
ORDER BY m.MonthNo
)sql";

// The 29th of February is always offered. A day is enabled as soon as one
// person born on it (?5 month) has a session open now.
constexpr const char *kQryDayPage = TODAY_OPEN_CTE R"sql(,
Days(day) AS (
  SELECT 1
  UNION ALL
  SELECT day + 1 FROM Days
  WHERE day < CASE WHEN ?5 IN (4, 6, 9, 11) THEN 30 WHEN ?5 = 2 THEN 29 ELSE 31 END
)
SELECT d.day AS day,
  CASE WHEN EXISTS (
    SELECT 1 FROM Person p
    WHERE p.DateOfBirth IS NOT NULL AND CAST(substr(p.DateOfBirth, 6, 2) AS INTEGER) = ?5
      AND CAST(substr(p.DateOfBirth, 9, 2) AS INTEGER) = d.day
      AND )sql" OPEN_NOW_OF_MANY("p.PersonId") R"sql()
  THEN 1 ELSE 0 END AS IsEnabled
FROM Days d
ORDER BY d.day
)sql";

// ?5 month, ?6 day. People of the same name keep their id order.
constexpr const char *kQrySelectProfile = TODAY_OPEN_CTE "SELECT p.PersonId, " DISPLAY_NAME("p") R"sql( AS Name,
  p.ImageUrl, CASE WHEN p.RoleId = 16 THEN 1 ELSE 0 END AS IsProspect
FROM Person p
WHERE p.DateOfBirth IS NOT NULL
  AND CAST(substr(p.DateOfBirth, 6, 2) AS INTEGER) = ?5
  AND CAST(substr(p.DateOfBirth, 9, 2) AS INTEGER) = ?6
  AND )sql" OPEN_NOW_FOR("p.PersonId") R"sql(
ORDER BY Name, p.PersonId
)sql";

// Compared exactly: no trimming, case kept.
constexpr const char *kQryScanBarcode = "SELECT p.PersonId, p.ImageUrl, " DISPLAY_NAME("p") R"sql( AS Name,
  CASE WHEN p.RoleId = 16 THEN 1 ELSE 0 END AS IsProspect
FROM Barcode b
JOIN Person p ON p.PersonId = b.PersonId
WHERE b.Barcode = ?1
)sql";

// ?1 person, ?2 date D, ?3 session S. The greatest room left over the
// monthly and weekly parts of the session packages that cover S.
constexpr const char *kPackagesLogicSessionAllowed = R"sql(
WITH Held AS (
  SELECT pk.PackageId, pk.MonthlySessions, pk.WeeklySessions
  FROM PackagePerson pp
  JOIN Package pk ON pk.PackageId = pp.PackageId
  WHERE pp.PersonId = ?1
    AND EXISTS (SELECT 1 FROM PackageSession ps WHERE ps.PackageId = pk.PackageId AND ps.SessionId = ?3)
),
Used AS (
  SELECT h.PackageId, a.SessionDate
  FROM Held h
  JOIN PackageSession ps ON ps.PackageId = h.PackageId
  JOIN Attendance a ON a.SessionId = ps.SessionId AND a.PersonId = ?1 AND a.Attended = 1
  JOIN SessionInstance si ON si.SessionId = a.SessionId AND si.SessionDate = a.SessionDate AND si.SessionType = 2
),
Parts AS (
  SELECT 'Month Sessions' AS Part,
    h.MonthlySessions - (SELECT COUNT(*) FROM Used u WHERE u.PackageId = h.PackageId
      AND u.SessionDate BETWEEN date(?2, 'start of month') AND date(?2, 'start of month', '1 months', '-1 days'))
      AS Remaining
  FROM Held h WHERE h.MonthlySessions > 0
  UNION ALL
  SELECT 'Week Sessions' AS Part,
    h.WeeklySessions - (SELECT COUNT(*) FROM Used u WHERE u.PackageId = h.PackageId
      AND u.SessionDate BETWEEN date(?2, 'weekday 0', '-6 days') AND date(?2, 'weekday 0'))
  FROM Held h WHERE h.WeeklySessions > 0
)
SELECT PersonId, Availability FROM (
  SELECT ?1 AS PersonId, MAX(Remaining) AS Availability, COUNT(*) AS PartCount FROM Parts
) WHERE PartCount > 0
)sql";

// ?1 person, ?2 date D. The smallest room left in the open packages
// (those without any PackageSession row), by month and by week.
constexpr const char *kPackagesLogicNonSessionAllowed = R"sql(
WITH OpenHeld AS (
  SELECT MAX(pk.MonthlySessions) AS MonthAllowance, MAX(pk.WeeklySessions) AS WeekAllowance
  FROM PackagePerson pp
  JOIN Package pk ON pk.PackageId = pp.PackageId
  WHERE pp.PersonId = ?1
    AND NOT EXISTS (SELECT 1 FROM PackageSession ps WHERE ps.PackageId = pk.PackageId)
    AND (pk.WeeklySessions > 0 OR pk.MonthlySessions > 0)
),
OpenUse AS (
  SELECT a.SessionDate
  FROM Attendance a
  JOIN SessionInstance si ON si.SessionId = a.SessionId AND si.SessionDate = a.SessionDate AND si.SessionType = 2
  WHERE a.PersonId = ?1 AND a.Attended = 1
    AND NOT EXISTS (SELECT 1 FROM PackageSession ps
                     JOIN PackagePerson pp ON pp.PackageId = ps.PackageId AND pp.PersonId = ?1
                    WHERE ps.SessionId = a.SessionId)
),
Parts AS (
  SELECT 'Month Open' AS Part,
    o.MonthAllowance - (SELECT COUNT(*) FROM OpenUse u
      WHERE u.SessionDate BETWEEN date(?2, 'start of month') AND date(?2, 'start of month', '1 months', '-1 days'))
      AS Remaining
  FROM OpenHeld o WHERE o.MonthAllowance > 0
  UNION ALL
  SELECT 'Week Open' AS Part,
    o.WeekAllowance - (SELECT COUNT(*) FROM OpenUse u
      WHERE u.SessionDate BETWEEN date(?2, 'weekday 0', '-6 days') AND date(?2, 'weekday 0'))
  FROM OpenHeld o WHERE o.WeekAllowance > 0
)
SELECT PersonId, Availability FROM (
  SELECT ?1 AS PersonId, MIN(Remaining) AS Availability, COUNT(*) AS PartCount FROM Parts
) WHERE PartCount > 0
)sql";

constexpr const char *kGetClients = R"sql(
SELECT ClientId, ClientName, AllowOvertraining FROM Client
WHERE ?1 = 0 OR ClientId = ?1
ORDER BY ClientName
)sql";

constexpr const char *kGetSessionLocations = R"sql(
-- Used for dropdowns
SELECT 0 AS LocationId, ' All Locations' AS LocationName
UNION
SELECT sl.LocationId, sl.LocationName FROM SessionLocation sl
WHERE EXISTS (SELECT 1 FROM SessionInstance si
               WHERE si.LocationId = sl.LocationId AND si.SessionDate = ?2
                 AND (?1 IS NULL OR ?1 = 0 OR si.ClientId = ?1))
ORDER BY LocationName
)sql";

constexpr const char *kQryQRCode = "SELECT LocationName FROM SessionLocation WHERE LocationId = ?1";

constexpr const char *kQrySchoolSelect = R"sql(
SELECT c.ClientId, c.ClientName,
  (SELECT s.Value FROM AppSetting s WHERE s.ClientId = c.ClientId AND s.Key = 'CompanyLogo') AS CompanyLogoUrl
FROM Client c
ORDER BY c.ClientName
)sql";

constexpr const char *kGetAppSetting = "SELECT Value AS SettingValue FROM AppSetting WHERE ClientId = ?1 AND Key = ?2";

#undef TODAY_OPEN_CTE
#undef NOT_ATTENDED
#undef LINKED
#undef OPEN_NOW_FOR
#undef OPEN_NOW_OF_MANY
#undef OPEN_BY_PLACE
#undef OPEN_BY_APPOINTMENT
#undef OPEN_BY_ATTENDANCE
#undef OPEN_NOW_IN_MONTH
#undef SAME_OCCURRENCE
#undef DISPLAY_NAME
}

BoundQuery qryProfileQuery(qint64 clientId, qint64 locationId, qint64 personId, const QDateTime &nowLocal)
{
    return { kQryProfile, QVariantList { clientId, locationId } + nowValues(nowLocal) + QVariantList { personId } };
}

BoundQuery qryMonthPageQuery(qint64 clientId, qint64 locationId, const QDateTime &nowLocal)
{
    return { kQryMonthPage, QVariantList { clientId, locationId } + nowValues(nowLocal) };
}

BoundQuery qryDayPageQuery(qint64 clientId, qint64 locationId, qint64 monthNo, const QDateTime &nowLocal)
{
    return { kQryDayPage, QVariantList { clientId, locationId } + nowValues(nowLocal) + QVariantList { monthNo } };
}

BoundQuery qrySelectProfileQuery(
    qint64 clientId, qint64 day, qint64 locationId, qint64 monthNo, const QDateTime &nowLocal)
{
    return { kQrySelectProfile,
        QVariantList { clientId, locationId } + nowValues(nowLocal) + QVariantList { monthNo, day } };
}

BoundQuery qryScanBarcodeQuery(const QString &barcode)
{
    return { kQryScanBarcode, { barcode } };
}

BoundQuery packagesLogicSessionAllowedQuery(qint64 personId, const QString &date, qint64 sessionId)
{
    return { kPackagesLogicSessionAllowed, { personId, date, sessionId } };
}

BoundQuery packagesLogicNonSessionAllowedQuery(qint64 personId, const QString &date)
{
    return { kPackagesLogicNonSessionAllowed, { personId, date } };
}

QList<QryProfileRow> performQryProfile(
    SqliteDatabase &db, qint64 clientId, qint64 locationId, qint64 personId, const QDateTime &nowLocal)
{
    return readQuery<QryProfileRow>(db, qryProfileQuery(clientId, locationId, personId, nowLocal));
}

QList<QryMonthPageRow> performQryMonthPage(
    SqliteDatabase &db, qint64 clientId, qint64 locationId, const QDateTime &nowLocal)
{
    return readQuery<QryMonthPageRow>(db, qryMonthPageQuery(clientId, locationId, nowLocal));
}

QList<QryDayPageRow> performQryDayPage(
    SqliteDatabase &db, qint64 clientId, qint64 locationId, qint64 monthNo, const QDateTime &nowLocal)
{
    return readQuery<QryDayPageRow>(db, qryDayPageQuery(clientId, locationId, monthNo, nowLocal));
}

QList<QrySelectProfileRow> performQrySelectProfile(
    SqliteDatabase &db, qint64 clientId, qint64 day, qint64 locationId, qint64 monthNo, const QDateTime &nowLocal)
{
    return readQuery<QrySelectProfileRow>(db, qrySelectProfileQuery(clientId, day, locationId, monthNo, nowLocal));
}

QList<QryScanBarcodeRow> performQryScanBarcode(SqliteDatabase &db, QString barcode)
{
    return readQuery<QryScanBarcodeRow>(db, qryScanBarcodeQuery(barcode));
}

QList<PackagesLogicSessionAllowedRow> performPackagesLogicSessionAllowed(
    SqliteDatabase &db, qint64 personId, QString date, qint64 sessionId)
{
    return readQuery<PackagesLogicSessionAllowedRow>(db, packagesLogicSessionAllowedQuery(personId, date, sessionId));
}

QList<PackagesLogicNonSessionAllowedRow> performPackagesLogicNonSessionAllowed(
    SqliteDatabase &db, qint64 personId, QString date)
{
    return readQuery<PackagesLogicNonSessionAllowedRow>(db, packagesLogicNonSessionAllowedQuery(personId, date));
}

QList<GetClientsRow> performGetClients(SqliteDatabase &db, qint64 clientId)
{
    return readQuery<GetClientsRow>(db, kGetClients, { clientId });
}

QList<GetSessionLocationsRow> performGetSessionLocations(SqliteDatabase &db, qint64 clientId, QString sessionDate)
{
    return readQuery<GetSessionLocationsRow>(db, kGetSessionLocations, { clientId, sessionDate });
}

QList<QryQRCodeRow> performQryQRCode(SqliteDatabase &db, qint64 locationId)
{
    return readQuery<QryQRCodeRow>(db, kQryQRCode, { locationId });
}

QList<QrySchoolSelectRow> performQrySchoolSelect(SqliteDatabase &db)
{
    return readQuery<QrySchoolSelectRow>(db, kQrySchoolSelect);
}

QList<GetAppSettingRow> performGetAppSetting(SqliteDatabase &db, qint64 clientId, QString key)
{
    return readQuery<GetAppSettingRow>(db, kGetAppSetting, { clientId, key });
}
