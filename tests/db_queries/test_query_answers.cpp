// The reads rewritten for large schools give the rows of the texts they
// replaced, in the same order, on generated schools at several times of day:
// the earlier texts are kept here, and run on the indexes they had.
#include "qt_printers.h"
#include "query_fixture.h"

#include "data/school_data.h"
#include "db/queries/admin_queries.h"
#include "db/queries/read_query.h"

#include <QStringList>

namespace {

#define DISPLAY_NAME(p) "(COALESCE(" p ".FirstName, '') || ' ' || COALESCE(" p ".Surname, ''))"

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
constexpr const char *kEarlierCrossTrainingAfter = "  AND (p.FirstName, p.Surname, p.PersonId) > (?6, ?7, ?8)\n";
constexpr const char *kEarlierCrossTrainingTail = R"sql(
  AND p.PersonId NOT IN (SELECT PersonId FROM Linked)
  AND EXISTS (SELECT 1 FROM ClientPerson c WHERE c.PersonId = p.PersonId
               AND (c.RoleId IN (2, 14, 15) OR (?1 = 1 AND c.RoleId = 16)))
ORDER BY p.FirstName, p.Surname, p.PersonId
LIMIT ?5
)sql";

#undef DISPLAY_NAME

// The query indexes as they were.
constexpr const char *kEarlierIndexes = R"sql(
DROP INDEX ixAttendanceOccurrenceRows;
DROP INDEX ixAppointmentOccurrenceRows;
CREATE INDEX ixAttendanceOccurrence ON Attendance (SessionId, SessionDate);
CREATE INDEX ixAppointmentOccurrence ON Appointment (SessionId, SessionDate);
)sql";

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

template <typename Row> QList<SqliteRow> plain(const QList<Row> &rows)
{
    return QList<SqliteRow>(rows.begin(), rows.end());
}

// One read asked of the new texts and of the earlier ones.
struct Asked
{
    QString what;
    std::function<QList<SqliteRow>(SqliteDatabase &)> now;
    std::function<QList<SqliteRow>(SqliteDatabase &)> earlier;
};

const QStringList kSearches = { "", "ol", "A", "li", "ver", "an S", "%a", "o_", "'", "zz" };

struct DayTime
{
    const char *label;
    QTime time;
    quint32 seed;
};

class RewrittenReads : public QueryParamTest<DayTime>
{
protected:
    void SetUp() override
    {
        QueryParamTest<DayTime>::SetUp();
        SchoolDataOptions o;
        o.people = 700;
        o.seed = GetParam().seed;
        o.now = QDateTime(QDate(2026, 3, 11), GetParam().time);
        data = generateSchoolData(o);
        writeSchoolData(db(), data);
        // Some of today's rows marked attended or waiting, so every count has something to count.
        exec("UPDATE Attendance SET Attended = 1 WHERE SessionDate = ?1 AND PersonId % 3 = 0", { today() });
        exec("UPDATE Appointment SET Attended = 1 WHERE SessionDate = ?1 AND PersonId % 2 = 0", { today() });
        exec("DELETE FROM Person WHERE PersonId % 97 = 0");
    }
    QString today() const { return data.options.now.date().toString("yyyy-MM-dd"); }
    QList<qint64> occurrences(const QString &date)
    {
        QList<qint64> out;
        for (const SqliteRow &r : db().query("SELECT SessionId FROM SessionInstance WHERE SessionDate = ?", { date }))
            out << r.intValue("SessionId").value();
        return out;
    }
    QList<Asked> asked();
    void sessionSelects(QList<Asked> &out);
    void registers(QList<Asked> &out);
    void crossTraining(QList<Asked> &out);

    SchoolData data;
};

void RewrittenReads::sessionSelects(QList<Asked> &out)
{
    const QDate day = data.options.now.date();
    for (const QDate d : { day.addDays(-1), day, day.addDays(1) })
        for (const auto &[client, location] : QList<QPair<qint64, qint64>> { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 } }) {
            const QString date = d.toString("yyyy-MM-dd");
            out.append({ QStringLiteral("qrySessionSelect %1 %2 %3").arg(client).arg(location).arg(date),
                [=](SqliteDatabase &db) { return plain(performQrySessionSelect(db, client, location, date)); },
                [=](SqliteDatabase &db) {
                    return plain(readQuery<QrySessionSelectRow>(db, kEarlierSessionSelect, { client, location, date }));
                } });
        }
}

void RewrittenReads::registers(QList<Asked> &out)
{
    const QString date = today();
    for (const qint64 session : occurrences(date))
        for (int filter = -1; filter < 12; ++filter)
            for (const QString &search : { QString(), QStringLiteral("a") }) {
                // All flags true, or one of them false.
                const auto read = [=](SqliteDatabase &db) {
                    bool f[12];
                    for (int i = 0; i < 12; ++i)
                        f[i] = i != filter;
                    return plain(performQryAdminAttendance(db, search, date, session, f[0], f[1], f[2], f[3], f[4],
                        f[5], f[6], f[7], f[8], f[9], f[10], f[11]));
                };
                out.append({ QStringLiteral("qryAdminAttendance %1 %2 '%3'").arg(session).arg(filter).arg(search), read,
                    read });
            }
}

void RewrittenReads::crossTraining(QList<Asked> &out)
{
    const QString date = today();
    const QList<qint64> sessions = occurrences(date);
    for (const qint64 session : { sessions.first(), sessions.last() })
        for (const qint64 prospects : { 0, 1 })
            for (const QString &search : kSearches) {
                const QString what
                    = QStringLiteral("qryCrossTraining %1 %2 '%3'").arg(session).arg(prospects).arg(search);
                out.append({ what,
                    [=](SqliteDatabase &db) {
                        return plain(performQryCrossTraining(db, prospects, search, date, session));
                    },
                    [=](SqliteDatabase &db) {
                        return plain(readQuery<QryCrossTrainingRow>(db,
                            std::string(kEarlierCrossTrainingHead) + kEarlierCrossTrainingTail,
                            { prospects, search, date, session, -1 }));
                    } });
                // A page from the middle of the list, after a key of the earlier list.
                out.append({ what + " after",
                    [=](SqliteDatabase &db) {
                        const auto all = performQryCrossTraining(db, prospects, search, date, session);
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

QList<Asked> RewrittenReads::asked()
{
    QList<Asked> out;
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
    for (const Asked &a : reads)
        now << text(a.now(db()));
    db().executeScript(kEarlierIndexes);
    int nonEmpty = 0;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const QStringList earlier = text(reads[i].earlier(db()));
        EXPECT_EQ(now[i], earlier) << reads[i].what.toStdString();
        nonEmpty += !earlier.isEmpty();
    }
    EXPECT_GT(nonEmpty, reads.size() / 2) << "most reads find rows to compare";
}

INSTANTIATE_TEST_SUITE_P(Clocks, RewrittenReads,
    ::testing::Values(DayTime { "Morning", QTime(7, 10), 11 }, DayTime { "Noon", QTime(12, 40), 12 },
        DayTime { "Evening", QTime(17, 40), 13 }, DayTime { "Night", QTime(21, 30), 14 }),
    [](const auto &info) { return std::string(info.param.label); });

// A file made before the occurrence indexes held the rows' values gets the
// new ones in their place, and a second start changes nothing more.
TEST_F(QueryTest, AnEarlierFilesOccurrenceIndexesAreReplaced)
{
    db().executeScript(kEarlierIndexes);
    performCreateQueryIndexes(db());
    const auto indexes = [&] {
        QStringList names;
        for (const SqliteRow &r : db().query("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                                             "'ix%Occurrence%' ORDER BY name"))
            names << r.textValue("name").value();
        return names;
    };
    EXPECT_EQ(indexes(),
        QStringList({ "ixAppointmentOccurrenceRows", "ixAppointmentPersonOccurrence", "ixAttendanceOccurrenceRows" }));
    const qint64 before = scalar("PRAGMA schema_version").toLongLong();
    performCreateQueryIndexes(db());
    EXPECT_EQ(scalar("PRAGMA schema_version").toLongLong(), before);
}
