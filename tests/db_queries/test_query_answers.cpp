// The reads rewritten for large schools give the rows of the texts they
// replaced, in the same order, on generated schools at several times of day,
// on the day itself, a finished day and a day to come: the earlier texts are
// kept here, and run on the indexes they had.
#include "qt_printers.h"
#include "query_fixture.h"

#include "data/school_data.h"
#include "db/queries/admin_queries.h"
#include "db/queries/checkin_queries.h"
#include "db/queries/read_query.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <iterator>
#include <sqlite3.h>

namespace {

// Builds an SQL expression that joins first name and surname with a space for the table alias p,
// pasted between raw string pieces by literal concatenation. COALESCE keeps one missing part from
// making the whole name NULL, so a person with only a surname reads as a space then the surname.
#define DISPLAY_NAME(p) "(COALESCE(" p ".FirstName, '') || ' ' || COALESCE(" p ".Surname, ''))"

// The earlier session list, built in one read over the day's occurrences: ?1 is the school (0 for
// any), ?2 the location (0 for any) and ?3 the date. A location name comes from the occurrence's
// own school first, else from the lowest ClientId. Registered counts regulars plus people linked
// only by attendance or appointment rows, minus those attended: 5 regulars, 1 walk-in and 2
// attended give 4. The final EXISTS returns no rows at all when Person is empty.
constexpr const char *kEarlierSessionSelect = R"sql(
WITH Occ AS (
  SELECT si.ClientId, si.SessionId, si.Name, si.Time, si.SessionType, si.IsOpen, si.BookingCondition,
    COALESCE(
      (SELECT sl.LocationName FROM SessionLocation sl WHERE sl.LocationId = si.LocationId AND sl.ClientId = si.ClientId),
      (SELECT sl.LocationName FROM SessionLocation sl WHERE sl.LocationId = si.LocationId
        ORDER BY sl.ClientId LIMIT 1)) AS LocationName
  FROM SessionInstance si
  WHERE si.SessionDate = ?3 AND (?2 = 0 OR si.LocationId = ?2) AND (?1 = 0 OR si.ClientId = ?1)
),
Touched AS (
  SELECT o.SessionId, a.PersonId FROM Occ o JOIN Attendance a ON a.SessionId = o.SessionId AND a.SessionDate = ?3
  UNION
  SELECT o.SessionId, ap.PersonId FROM Occ o JOIN Appointment ap ON ap.SessionId = o.SessionId AND ap.SessionDate = ?3
),
Status AS MATERIALIZED (
  SELECT l.SessionId, l.PersonId,
    COALESCE(a.Attended, 0) AS AttAttended, COALESCE(a.Booked, 0) AS AttBooked,
    (SELECT MAX(ap.Attended) FROM Appointment ap
      WHERE ap.PersonId = l.PersonId AND ap.SessionId = l.SessionId AND ap.SessionDate = ?3) AS ApAttended,
    EXISTS (SELECT 1 FROM SessionPerson sp WHERE sp.SessionId = l.SessionId AND sp.PersonId = l.PersonId) AS Regular
  FROM Touched l
  JOIN Person p ON p.PersonId = l.PersonId
  LEFT JOIN Attendance a ON a.PersonId = l.PersonId AND a.SessionId = l.SessionId AND a.SessionDate = ?3
),
Counts AS (
  SELECT SessionId,
    SUM(CASE WHEN AttAttended = 1 OR ApAttended = 1 THEN 1 ELSE 0 END) AS Attended,
    SUM(CASE WHEN AttBooked = 1 OR ApAttended IS NOT NULL THEN 1 ELSE 0 END) AS Booked,
    SUM(CASE WHEN Regular THEN 0 ELSE 1 END) AS LinkedByRowsOnly
  FROM Status
  GROUP BY SessionId
)
SELECT o.ClientId, o.SessionId, o.Name AS SessionName, o.Time AS SessionTime, o.LocationName, o.SessionType,
  COALESCE(c.Attended, 0) AS Attended, COALESCE(c.Booked, 0) AS Booked,
  (SELECT COUNT(*) FROM SessionPerson sp JOIN Person p ON p.PersonId = sp.PersonId WHERE sp.SessionId = o.SessionId)
    + COALESCE(c.LinkedByRowsOnly, 0) - COALESCE(c.Attended, 0) AS Registered,
  o.IsOpen, o.BookingCondition
FROM Occ o
LEFT JOIN Counts c ON c.SessionId = o.SessionId
WHERE EXISTS (SELECT 1 FROM Person)
ORDER BY SessionTime, SessionName
)sql";

// The register as it was before each person's rows were read from one row each.
constexpr const char *kEarlierAdminAttendance = R"sql(
WITH Links AS (
  SELECT PersonId FROM SessionPerson WHERE SessionId = ?3
  UNION SELECT PersonId FROM Attendance WHERE SessionId = ?3 AND SessionDate = ?2
  UNION SELECT PersonId FROM Appointment WHERE SessionId = ?3 AND SessionDate = ?2
),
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
Base AS (
  SELECT p.PersonId, )sql" DISPLAY_NAME("p") R"sql( AS StudentName, p.ImageUrl,
    CASE WHEN p.RoleId = 16 THEN 1 ELSE 0 END AS IsProspect,
    CASE WHEN p.Status = 2 THEN 1 ELSE 0 END AS IsCancelled,
    CASE WHEN p.Status = 3 THEN 1 ELSE 0 END AS IsSuspended,
    EXISTS (SELECT 1 FROM MedicalCondition m WHERE m.PersonId = p.PersonId) AS HasMedical,
    p.PhotoConsent AS HasPhotoConsent,
    CASE WHEN p.PersonId IN (SELECT PersonId FROM Over) THEN 1 ELSE 0 END AS IsOvertraining,
    p.MissedPayment AS FailedPayment,
    CASE WHEN substr(p.DateOfBirth, 6, 5) = strftime('%m-%d', 'now') THEN 1 ELSE 0 END AS IsBirthday,
    CASE
      WHEN (SELECT a.Booked FROM Attendance a
             WHERE a.PersonId = p.PersonId AND a.SessionId = ?3 AND a.SessionDate = ?2) = 1 THEN 1
      WHEN EXISTS (SELECT 1 FROM Appointment ap
                    WHERE ap.PersonId = p.PersonId AND ap.SessionId = ?3 AND ap.SessionDate = ?2) THEN 1
      ELSE 0
    END AS IsRegistered,
    COALESCE((SELECT MAX(ap.Attended) FROM Appointment ap
               WHERE ap.PersonId = p.PersonId AND ap.SessionId = ?3 AND ap.SessionDate = ?2),
             (SELECT a.Attended FROM Attendance a
               WHERE a.PersonId = p.PersonId AND a.SessionId = ?3 AND a.SessionDate = ?2),
             0) AS IsAttended,
    CASE WHEN COALESCE(p.AgreementNo, '') <> '' THEN 1 ELSE 0 END AS IsDD
  FROM Person p
  WHERE p.PersonId IN (SELECT PersonId FROM Links)
    AND (?1 = '' OR )sql" DISPLAY_NAME("p") R"sql( LIKE '%' || ?1 || '%')
)
SELECT PersonId, StudentName, ImageUrl, IsProspect, IsCancelled, IsSuspended, HasMedical, HasPhotoConsent,
  IsOvertraining, FailedPayment, IsBirthday, IsRegistered, IsAttended, IsDD
FROM Base
WHERE (?4 OR IsBirthday = 1)
  AND (?5 OR IsRegistered = 1)
  AND (?6 OR IsCancelled = 0)
  AND (?7 OR IsProspect = 1 OR IsCancelled = 1 OR IsSuspended = 1 OR IsDD = 0)
  AND (?8 OR FailedPayment = 1)
  AND (?9 OR HasMedical = 1)
  AND (?10 OR HasPhotoConsent = 1)
  AND (?11 OR IsOvertraining = 1)
  AND (?12 OR HasPhotoConsent = 0)
  AND (?13 OR IsProspect = 0)
  AND (?14 OR IsProspect = 1 OR IsCancelled = 1 OR IsSuspended = 1 OR IsDD = 1)
  AND (?15 OR IsSuspended = 0)
ORDER BY IsProspect DESC, IsRegistered DESC, IsCancelled + IsSuspended ASC, StudentName
)sql";

// Head of the earlier cross-training list: people not linked to session ?4 on date ?3 whose name
// matches the search ?2. It ends inside the WHERE clause, so the optional key condition and then
// the tail must follow. IsProspect is 1 only when some ClientPerson row has RoleId 16 and none has
// 2, 14 or 15.
constexpr const char *kEarlierCrossTrainingHead = R"sql(
WITH Linked AS (
  SELECT PersonId FROM SessionPerson WHERE SessionId = ?4
  UNION SELECT PersonId FROM Attendance WHERE SessionId = ?4 AND SessionDate = ?3
  UNION SELECT PersonId FROM Appointment WHERE SessionId = ?4 AND SessionDate = ?3
)
SELECT p.PersonId, )sql" DISPLAY_NAME("p") R"sql( AS StudentName, p.ImageUrl,
  (SELECT CASE WHEN MAX(c.RoleId = 16) = 1 AND MAX(c.RoleId IN (2, 14, 15)) = 0 THEN 1 ELSE 0 END
     FROM ClientPerson c WHERE c.PersonId = p.PersonId) AS IsProspect,
  CASE WHEN p.Status = 2 THEN 1 ELSE 0 END AS IsCancelled,
  CASE WHEN p.Status = 3 THEN 1 ELSE 0 END AS IsSuspended,
  CASE WHEN COALESCE(p.AgreementNo, '') <> '' THEN 1 ELSE 0 END AS IsDD,
  p.FirstName, p.Surname
FROM Person p
WHERE (?2 = '' OR )sql" DISPLAY_NAME("p") R"sql( LIKE '%' || ?2 || '%')
)sql";
// Condition for a page after a key row. The row-value comparison follows the same FirstName,
// Surname, PersonId order as the ORDER BY, so the page starts right after the row described by ?6
// to ?8.
constexpr const char *kEarlierCrossTrainingAfter = "  AND (p.FirstName, p.Surname, p.PersonId) > (?6, ?7, ?8)\n";
// Keeps people with a ClientPerson row of RoleId 2, 14 or 15, or of RoleId 16 when ?1 is 1, and
// caps the list at ?5. SQLite reads a negative LIMIT as no limit, so -1 returns the whole list.
constexpr const char *kEarlierCrossTrainingTail = R"sql(
  AND p.PersonId NOT IN (SELECT PersonId FROM Linked)
  AND EXISTS (SELECT 1 FROM ClientPerson c WHERE c.PersonId = p.PersonId
               AND (c.RoleId IN (2, 14, 15) OR (?1 = 1 AND c.RoleId = 16)))
ORDER BY p.FirstName, p.Surname, p.PersonId
LIMIT ?5
)sql";

#undef DISPLAY_NAME

// The day page as it was before it asked from each person's own rows.
constexpr const char *kEarlierDayPage = R"sql(
WITH RECURSIVE TodayOpen AS MATERIALIZED (
  SELECT si.SessionId, si.SessionDate FROM SessionInstance si
  WHERE si.SessionDate = ?3
    AND (CASE substr(si.Time, 9, 2) WHEN '00' THEN '24' ELSE substr(si.Time, 9, 2) END) >= ?4
    AND si.IsOpen = 1
    AND (?2 = 0 OR si.LocationId = ?2)
    AND (?1 = 0 OR si.ClientId = ?1)
)
,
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
      AND EXISTS (SELECT 1 FROM TodayOpen t WHERE (EXISTS (SELECT 1 FROM SessionPerson sp WHERE sp.SessionId = t.SessionId AND sp.PersonId = p.PersonId)
   OR EXISTS (SELECT 1 FROM Attendance a
               WHERE a.PersonId = p.PersonId AND a.SessionId = t.SessionId AND a.SessionDate = t.SessionDate)
   OR EXISTS (SELECT 1 FROM Appointment ap
               WHERE ap.PersonId = p.PersonId AND ap.SessionId = t.SessionId AND ap.SessionDate = t.SessionDate))
    AND COALESCE(
    (SELECT a.Attended FROM Attendance a
      WHERE a.PersonId = p.PersonId AND a.SessionId = t.SessionId AND a.SessionDate = t.SessionDate),
    (SELECT MAX(ap.Attended) FROM Appointment ap
      WHERE ap.PersonId = p.PersonId AND ap.SessionId = t.SessionId AND ap.SessionDate = t.SessionDate),
    0) = 0))
  THEN 1 ELSE 0 END AS IsEnabled
FROM Days d
ORDER BY d.day
)sql";

// The query indexes as they were.
constexpr const char *kEarlierIndexes = R"sql(
DROP INDEX ixAttendanceOccurrenceRows;
DROP INDEX ixAppointmentOccurrenceRows;
DROP INDEX ixPersonHeld;
DROP INDEX ixPersonNameList;
DROP INDEX ixSessionPersonPersonSession;
CREATE INDEX ixSessionPersonPerson ON SessionPerson (PersonId);
CREATE INDEX ixAttendanceOccurrence ON Attendance (SessionId, SessionDate);
CREATE INDEX ixAppointmentOccurrence ON Appointment (SessionId, SessionDate);
CREATE INDEX ixPersonList ON Person (FirstName, Surname, PersonId, ImageUrl, Status, AgreementNo);
)sql";

// Renders each row as column=value pairs joined by |, in the order data() yields them, writing
// NULL for null values so a null and an empty string compare as different. The lists compare row
// by row, so a change of order fails just as a change of value does.
QStringList text(const QList<SqliteRow> &rows)
{
    QStringList out;
    for (const SqliteRow &r : rows) {
        QStringList values;
        for (const auto &[column, value] : r.data())
            values << column + QLatin1Char('=') + (value.isNull() ? QStringLiteral("NULL") : value.toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Copies typed rows into SqliteRow form so every read, whatever its row type, can go through
// text().
template <typename Row> QList<SqliteRow> plain(const QList<Row> &rows)
{
    return QList<SqliteRow>(rows.begin(), rows.end());
}

// One read asked of the new texts and of the earlier ones.
struct Asked
{
    // Label streamed with a mismatch, naming the read and its arguments.
    QString what;
    // Runs the current perform function.
    std::function<QList<SqliteRow>(SqliteDatabase &)> now;
    // Runs the kept text through readQuery with the same arguments. Both callables take the
    // database at call time, so the test decides which indexes each one runs on.
    std::function<QList<SqliteRow>(SqliteDatabase &)> earlier;
};

// Besides the empty string, the searches include the LIKE wildcards % and _ and a single quote.
// The entry "an S" can only match across the space between first name and surname.
const QStringList kSearches = { "", "ol", "A", "li", "ver", "an S", "%a", "o_", "'", "zz" };

// label names the test instance, time sets the school's clock on the generated day, and seed feeds
// the generated data.
struct DayTime
{
    const char *label;
    QTime time;
    quint32 seed;
};

// The day before (finished: its attendance written), the day itself and the
// day after (booked only).
constexpr int kDays[] = { -1, 0, 1 };

// SQLite's 'now' (the register's birthday and overtraining rules) at the
// school's clock: the default file system with that time. A connection keeps
// the file system it was opened with, so the default is given back at once.
class SqliteNowAt
{
public:
    explicit SqliteNowAt(const QDateTime &now)
    {
        // The Unix epoch as a Julian day in milliseconds; adding Unix milliseconds to it gives the
        // Julian milliseconds that SQLite's clock methods work in.
        constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000LL;
        // Kept in a static because the clock callbacks are captureless lambdas turned into plain
        // function pointers and can reach only static state. Each new instance moves the clock by
        // overwriting this value.
        s_julianMs = now.toUTC().toMSecsSinceEpoch() + kUnixEpochJulianMs;
        m_default = sqlite3_vfs_find(nullptr);
        // The VFS copy is static because SQLite keeps the registered pointer, so it must outlive
        // the constructor. It is built once, from the default found by the first instance; later
        // instances only re-register it.
        static sqlite3_vfs clockVfs = [&] {
            sqlite3_vfs vfs = *m_default;
            vfs.zName = "school-clock";
            // Gives the fractional Julian day as milliseconds divided by 86,400,000, so 43,200,000
            // ms is half a day.
            vfs.xCurrentTime = [](sqlite3_vfs *, double *julianDay) {
                *julianDay = double(s_julianMs) / 86400000.0;
                return SQLITE_OK;
            };
            // xCurrentTimeInt64 exists only from struct version 2, and SQLite prefers it to
            // xCurrentTime when present, so both must report the school's clock.
            if (vfs.iVersion >= 2)
                vfs.xCurrentTimeInt64 = [](sqlite3_vfs *, sqlite3_int64 *julianMs) {
                    *julianMs = s_julianMs;
                    return SQLITE_OK;
                };
            return vfs;
        }();
        // The second argument 1 makes this VFS the default for connections opened without naming
        // one.
        sqlite3_vfs_register(&clockVfs, 1);
    }
    // Puts the saved default back, so later connections use the real clock again.
    ~SqliteNowAt() { sqlite3_vfs_register(m_default, 1); }
    // Not copyable, so one object alone restores the default.
    SqliteNowAt(const SqliteNowAt &) = delete;
    SqliteNowAt &operator=(const SqliteNowAt &) = delete;

private:
    static inline sqlite3_int64 s_julianMs = 0;
    sqlite3_vfs *m_default = nullptr;
};

// Compares each rewritten read with its kept text on a generated school of 700 people, once for
// each clock in the instantiation.
class RewrittenReads : public QueryParamTest<DayTime>
{
protected:
    // Only the base SetUp runs inside the clock's scope; the data is generated and written after
    // it ends. The rest of SetUp bends the data so every branch of the compared reads has rows to
    // meet.
    void SetUp() override
    {
        SchoolDataOptions o;
        o.people = 700;
        o.seed = GetParam().seed;
        o.now = QDateTime(QDate(2026, 3, 11), GetParam().time);
        {
            const SqliteNowAt schoolClock(o.now);
            QueryParamTest<DayTime>::SetUp();
        }
        data = generateSchoolData(o);
        writeSchoolData(db(), data);
        // Some of today's rows marked attended or waiting, so every count has something to count.
        exec("UPDATE Attendance SET Attended = 1 WHERE SessionDate = ?1 AND PersonId % 3 = 0", { today() });
        // Attendance is marked attended for multiples of three and appointments for even
        // PersonIds, so some people are attended on both kinds of row and some on one.
        exec("UPDATE Appointment SET Attended = 1 WHERE SessionDate = ?1 AND PersonId % 2 = 0", { today() });
        // A finished day's no-shows; people who come without a regular place; appointments beside an
        // attendance row, one or two per person, attended or not.
        exec("UPDATE Attendance SET Attended = 0 WHERE SessionDate < ?1 AND PersonId % 5 = 0", { today() });
        // Every eleventh person loses their regular places, which leaves them linked to sessions
        // only by attendance or appointment rows.
        exec("DELETE FROM SessionPerson WHERE PersonId % 11 = 0");
        // The window runs from the first to the last entry of kDays, std::end(kDays)[-1] being the
        // last element: yesterday to tomorrow.
        const QVariantList window = { day(kDays[0]), day(std::end(kDays)[-1]) };
        // Each attendance row of a multiple of seven in the window gets an Extra appointment on
        // the same occurrence. Its id is the negated attendance rowid, so the new ids differ from
        // one another, and Attended is PersonId % 2.
        exec("INSERT INTO Appointment (AppointmentId, ClientId, PersonId, SessionId, AppointmentName, SessionDate, "
             "SessionTime, Attended, SyncComplete) "
             "SELECT -a.rowid, si.ClientId, a.PersonId, a.SessionId, 'Extra', a.SessionDate, COALESCE(si.Time, ''), "
             "a.PersonId % 2, 1 FROM Attendance a "
             "JOIN SessionInstance si ON si.SessionId = a.SessionId AND si.SessionDate = a.SessionDate "
             "WHERE a.PersonId % 7 = 0 AND a.SessionDate BETWEEN ?1 AND ?2",
            window);
        // A multiple of 14 is even, so its Extra row has Attended 0. The Again copy flips that to
        // 1 and takes the Extra id minus 10,000,000. PersonId 14 thus gets an unattended Extra and
        // an attended Again on the same occurrence.
        exec("INSERT INTO Appointment (AppointmentId, ClientId, PersonId, SessionId, AppointmentName, SessionDate, "
             "SessionTime, Attended, SyncComplete) "
             "SELECT AppointmentId - 10000000, ClientId, PersonId, SessionId, 'Again', SessionDate, SessionTime, "
             "1 - Attended, 1 FROM Appointment WHERE AppointmentName = 'Extra' AND PersonId % 14 = 0");
        // Students who are prospects at another school too, and prospects of one school students at another.
        exec("INSERT OR IGNORE INTO ClientPerson (ClientId, PersonId, RoleId) "
             "SELECT ClientId % 2 + 1, PersonId, 16 FROM ClientPerson "
             "WHERE RoleId IN (2, 14, 15) AND PersonId % 13 = 1");
        // ClientId % 2 + 1 swaps schools 1 and 2 (1 gives 2, 2 gives 1), and OR IGNORE skips pairs
        // that already exist. Here RoleId 16 rows with PersonId % 4 = 1 gain a RoleId 14 row at
        // the other school.
        exec("INSERT OR IGNORE INTO ClientPerson (ClientId, PersonId, RoleId) "
             "SELECT ClientId % 2 + 1, PersonId, 14 FROM ClientPerson WHERE RoleId = 16 AND PersonId % 4 = 1");
        // Every 97th person is deleted while their other rows stay, so the reads meet rows whose
        // person is gone.
        exec("DELETE FROM Person WHERE PersonId % 97 = 0");
    }
    QString today() const { return day(0); }
    // Days count from the generated school's clock, not the machine's.
    QString day(int fromToday) const { return data.options.now.date().addDays(fromToday).toString("yyyy-MM-dd"); }
    // Ids of the occurrences on the given date, in the order the table returns them.
    QList<qint64> occurrences(const QString &date)
    {
        QList<qint64> out;
        for (const SqliteRow &r : db().query("SELECT SessionId FROM SessionInstance WHERE SessionDate = ?", { date }))
            out << r.intValue("SessionId").value();
        return out;
    }
    // Builds the full list of reads. The helpers append in a fixed order, so a read has the same
    // position in the current and earlier passes.
    QList<Asked> asked();
    void dayPages(QList<Asked> &out);
    void sessionSelects(QList<Asked> &out);
    void registers(QList<Asked> &out);
    void crossTraining(QList<Asked> &out);
    void crossTraining(QList<Asked> &out, const QString &date);

    // Generated school; its options hold the clock that day() counts from.
    SchoolData data;
};

// Each month at the school's clock and at hours around the day's sessions,
// the last minute of an hour beside the first of the next among them.
void RewrittenReads::dayPages(QList<Asked> &out)
{
    // Besides the instance's own time, the list holds hours at the edges of the day and on either
    // side of an hour: 9:59 and 10:00, and 18:59 and 19:00.
    const QList<QTime> hours = { GetParam().time, QTime(0, 10), QTime(9, 59), QTime(10, 0), QTime(13, 30),
        QTime(18, 59), QTime(19, 0), QTime(23, 50) };
    // 3 days, 8 hours, 3 school and location pairs and 12 months give 864 reads.
    for (const int d : kDays)
        for (const QTime &hour : hours)
            for (const auto &[client, location] : QList<QPair<qint64, qint64>> { { 0, 0 }, { 1, 0 }, { 0, 1 } })
                for (qint64 month = 1; month <= 12; ++month) {
                    // The clock passed to the read is the chosen day at the chosen hour, apart
                    // from SQLite's now.
                    const QDateTime now(data.options.now.date().addDays(d), hour);
                    out.append({ QStringLiteral("qryDayPage %1 %2 %3 %4")
                                     .arg(client)
                                     .arg(location)
                                     .arg(month)
                                     .arg(now.toString(Qt::ISODate)),
                        [=](SqliteDatabase &db) { return plain(performQryDayPage(db, client, location, month, now)); },
                        [=](SqliteDatabase &db) {
                            // The earlier text gets the same bound values that the current read's
                            // query builder makes, so only the SQL text differs.
                            BoundQuery q = qryDayPageQuery(client, location, month, now);
                            return plain(readQuery<QryDayPageRow>(db, kEarlierDayPage, q.values));
                        } });
                }
}

void RewrittenReads::sessionSelects(QList<Asked> &out)
{
    // The pairs cover any school, schools 1 and 2, and location 1 at any school: 12 reads in all.
    for (const int d : kDays)
        for (const auto &[client, location] : QList<QPair<qint64, qint64>> { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 } }) {
            const QString date = day(d);
            out.append({ QStringLiteral("qrySessionSelect %1 %2 %3").arg(client).arg(location).arg(date),
                [=](SqliteDatabase &db) { return plain(performQrySessionSelect(db, client, location, date)); },
                [=](SqliteDatabase &db) {
                    // The values bind as ?1 school, ?2 location and ?3 date of the earlier text.
                    return plain(readQuery<QrySessionSelectRow>(db, kEarlierSessionSelect, { client, location, date }));
                } });
        }
}

void RewrittenReads::registers(QList<Asked> &out)
{
    // Every occurrence of each day is read with 13 flag sets and two searches, giving 26 reads per
    // occurrence.
    for (const int d : kDays) {
        const QString date = day(d);
        for (const qint64 session : occurrences(date))
            for (int filter = -1; filter < 12; ++filter)
                for (const QString &search : { QString(), QStringLiteral("a") }) {
                    // All flags true, or one of them false.
                    QVariantList flags;
                    // A filter of -1 leaves all twelve flags true; 0 to 11 makes just that one
                    // false. Filter 3, for example, gives three true, one false, then eight true.
                    for (int i = 0; i < 12; ++i)
                        flags << (i != filter);
                    const auto f = [=](int i) { return flags.at(i).toBool(); };
                    out.append({ QStringLiteral("qryAdminAttendance %1 %2 %3 '%4'")
                                     .arg(date)
                                     .arg(session)
                                     .arg(filter)
                                     .arg(search),
                        [=](SqliteDatabase &db) {
                            // The twelve flags go in the same order as ?4 to ?15 of the earlier
                            // text. There, true lifts a filter and false keeps only the rows that
                            // meet its condition.
                            return plain(performQryAdminAttendance(db, search, date, session, f(0), f(1), f(2), f(3),
                                f(4), f(5), f(6), f(7), f(8), f(9), f(10), f(11)));
                        },
                        [=](SqliteDatabase &db) {
                            // search, date and session bind as ?1 to ?3, and the flags follow as
                            // ?4 to ?15.
                            return plain(readQuery<QryAdminAttendanceRow>(
                                db, kEarlierAdminAttendance, QVariantList { search, date, session } + flags));
                        } });
                }
    }
}

void RewrittenReads::crossTraining(QList<Asked> &out)
{
    for (const int d : kDays)
        crossTraining(out, day(d));
}

void RewrittenReads::crossTraining(QList<Asked> &out, const QString &date)
{
    const QList<qint64> sessions = occurrences(date);
    // Only the first and last occurrence of the day are read, each with and without prospects and
    // for every search. Each of the 40 iterations appends a full-list read and an after-key read.
    for (const qint64 session : { sessions.first(), sessions.last() })
        for (const qint64 prospects : { 0, 1 })
            for (const QString &search : kSearches) {
                const QString what = QStringLiteral("qryCrossTraining %1 %2 %3 '%4'")
                                         .arg(date)
                                         .arg(session)
                                         .arg(prospects)
                                         .arg(search);
                out.append({ what,
                    [=](SqliteDatabase &db) {
                        return plain(performQryCrossTraining(db, prospects, search, date, session));
                    },
                    [=](SqliteDatabase &db) {
                        // A limit of -1 makes the earlier text return the whole list.
                        return plain(readQuery<QryCrossTrainingRow>(db,
                            std::string(kEarlierCrossTrainingHead) + kEarlierCrossTrainingTail,
                            { prospects, search, date, session, -1 }));
                    } });
                // A page from the middle of the list, after a key of the earlier list.
                out.append({ what + " after",
                    [=](SqliteDatabase &db) {
                        // Each side takes its key from the middle row of its own full list. When
                        // the lists agree, both pages start after the same person and hold up to
                        // 10 rows.
                        const auto all = performQryCrossTraining(db, prospects, search, date, session);
                        // An empty list has no middle row, so the page is empty too.
                        if (all.isEmpty())
                            return QList<SqliteRow>();
                        return plain(performQryCrossTraining(
                            db, prospects, search, date, session, CrossTrainingKey::of(all.at(all.size() / 2)), 10));
                    },
                    [=](SqliteDatabase &db) {
                        const auto all = readQuery<QryCrossTrainingRow>(db,
                            std::string(kEarlierCrossTrainingHead) + kEarlierCrossTrainingTail,
                            { prospects, search, date, session, -1 });
                        if (all.isEmpty())
                            return QList<SqliteRow>();
                        const CrossTrainingKey key = CrossTrainingKey::of(all.at(all.size() / 2));
                        return plain(readQuery<QryCrossTrainingRow>(db,
                            std::string(kEarlierCrossTrainingHead) + kEarlierCrossTrainingAfter
                                + kEarlierCrossTrainingTail,
                            { prospects, search, date, session, 10, key.firstName, key.surname, key.personId }));
                    } });
            }
}

// The order of these calls fixes the position each read has in both passes.
QList<Asked> RewrittenReads::asked()
{
    QList<Asked> out;
    dayPages(out);
    sessionSelects(out);
    registers(out);
    crossTraining(out);
    return out;
}

} // namespace

TEST_P(RewrittenReads, GiveTheEarlierRowsInTheEarlierOrder)
{
    const QList<Asked> reads = asked();
    QList<QStringList> now;
    // All current reads run first, while the current indexes exist.
    for (const Asked &a : reads)
        now << text(a.now(db()));
    // Swaps to the earlier indexes. From here only the earlier texts run, so each text is compared
    // on the indexes it had.
    db().executeScript(kEarlierIndexes);
    int nonEmpty = 0;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const QStringList earlier = text(reads[i].earlier(db()));
        EXPECT_EQ(now[i], earlier) << reads[i].what.toStdString();
        // Counts the reads that found rows, so that agreement on empty results alone cannot pass.
        nonEmpty += !earlier.isEmpty();
    }
    // Fails a run where most pairs agree only because both sides find nothing.
    EXPECT_GT(nonEmpty, reads.size() / 2) << "most reads find rows to compare";
    // SQLite's 'now' stands at the school's clock, so the register's own rules find people.
    const auto some = [&](const QString &value) {
        return std::any_of(
            now.begin(), now.end(), [&](const QStringList &rows) { return !rows.filter(value).isEmpty(); });
    };
    EXPECT_TRUE(some(QStringLiteral("IsOvertraining=1")));
    EXPECT_TRUE(some(QStringLiteral("IsEnabled=1")));
}

// Four clocks through the day, each with its own seed, so each instance also runs on different
// data.
INSTANTIATE_TEST_SUITE_P(Clocks, RewrittenReads,
    ::testing::Values(DayTime { "Morning", QTime(7, 10), 11 }, DayTime { "Noon", QTime(12, 40), 12 },
        DayTime { "Evening", QTime(17, 40), 13 }, DayTime { "Night", QTime(21, 30), 14 }),
    [](const auto &info) { return std::string(info.param.label); });

// A file made before the occurrence indexes held the rows' values, the
// people's list the display name and a person's session rows their session
// gets the new ones in their place, and a second start changes nothing more.
TEST_F(QueryTest, AnEarlierFilesOccurrenceIndexesAreReplaced)
{
    // Starts from the earlier index set.
    db().executeScript(kEarlierIndexes);
    performCreateQueryIndexes(db());
    const auto indexes = [&] {
        QStringList names;
        for (const SqliteRow &r : db().query("SELECT name FROM sqlite_master WHERE type = 'index' AND (name LIKE "
                                             "'ix%Occurrence%' OR name LIKE 'ixPerson%') ORDER BY name"))
            names << r.textValue("name").value();
        return names;
    };
    // After one run, the earlier occurrence and person-list indexes are gone and their
    // replacements exist.
    EXPECT_EQ(indexes(),
        QStringList({ "ixAppointmentOccurrenceRows", "ixAppointmentPersonOccurrence", "ixAttendanceOccurrenceRows",
            "ixPersonBirthday", "ixPersonHeld", "ixPersonNameList" }));
    // ixSessionPersonPerson is gone. ixSessionPersonPersonSession is left as the only ix index on
    // SessionPerson apart from the ixWaiting ones.
    EXPECT_EQ(db().firstColumn("SELECT name FROM sqlite_master WHERE tbl_name = 'SessionPerson' AND name LIKE 'ix%' "
                               "AND name NOT LIKE 'ixWaiting%'"),
        QStringList({ "ixSessionPersonPersonSession" }));
    // SQLite bumps schema_version on each schema change, so an unchanged value shows the second
    // run created and dropped nothing.
    const qint64 before = scalar("PRAGMA schema_version").toLongLong();
    performCreateQueryIndexes(db());
    EXPECT_EQ(scalar("PRAGMA schema_version").toLongLong(), before);
}
