// Times the kiosk and administration queries on a generated school of
// 10,000 people (or as many as asked), each beside the same statement
// stepped bare (the same text and values through the C API, no row objects)
// in the same run, on three Wednesdays: the day the school was generated
// (its sessions booked, none attended yet), a week earlier (finished: its
// attendance as full as a real school's) and a week later (booked only).
// The clock stands on each day in turn, for the application and for
// SQLite's own 'now'. The kiosk is asked at several hours of each: before
// the day's sessions, while they run, in the evening and at night when none
// is open; the administration reads at the hour the school was generated.
// Each figure is the median of its rounds, in wall time and in processor
// time (the latter barely moves when the machine is busy). Cross training's
// whole search is also set beside the text it replaced, round for round.
// Goals: a kiosk query <= 20 ms, an administration query <= 50 ms; each row
// is marked against its goal and the rows over it are listed at the end.
// Prints; asserts nothing.
// Usage: bench_queries [people] [rounds] [database file to keep]

#include "bench_figures.h"
#include "core/clock.h"
#include "data/school_data.h"
#include "db/queries/admin_queries.h"
#include "db/queries/checkin_queries.h"
#include "db/queries/read_query.h"
#include "db/schema.h"
#include "db/sqlite_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr double kKioskGoalMs = 20;
constexpr double kAdminGoalMs = 50;

// The school is generated around this time; the queries run on each of the
// days, the kiosk's at each of the hours.
const QDateTime kGenerated(QDate(2026, 3, 11), QTime(17, 40));
const QTime kHours[] = { QTime(9, 0), QTime(15, 10), QTime(17, 40), QTime(21, 30) };
struct Day
{
    const char *label;
    int fromGenerated;
};
const Day kDays[] = { { "today", 0 }, { "finished day", -7 }, { "future day", 7 } };

// Cross training's whole search as it was before the display name was kept
// in the people's list index (a search without a blank or a wildcard then
// looked in each name part alone): the new text must be faster in the same run.
constexpr const char *kEarlierCrossTrainingSearch = R"sql(
WITH Linked AS (
  SELECT PersonId FROM SessionPerson WHERE SessionId = ?4
  UNION SELECT PersonId FROM Attendance WHERE SessionId = ?4 AND SessionDate = ?3
  UNION SELECT PersonId FROM Appointment WHERE SessionId = ?4 AND SessionDate = ?3
)
SELECT p.PersonId, (COALESCE(p.FirstName, '') || ' ' || COALESCE(p.Surname, '')) AS StudentName, p.ImageUrl,
  CASE WHEN ?1 = 1 THEN
    (SELECT CASE WHEN MAX(c.RoleId = 16) = 1 AND MAX(c.RoleId IN (2, 14, 15)) = 0 THEN 1 ELSE 0 END
       FROM ClientPerson c WHERE c.PersonId = p.PersonId)
  ELSE 0 END AS IsProspect,
  CASE WHEN p.Status = 2 THEN 1 ELSE 0 END AS IsCancelled,
  CASE WHEN p.Status = 3 THEN 1 ELSE 0 END AS IsSuspended,
  CASE WHEN COALESCE(p.AgreementNo, '') <> '' THEN 1 ELSE 0 END AS IsDD,
  p.FirstName, p.Surname
FROM Person p
WHERE (p.FirstName LIKE '%' || ?2 || '%' OR p.Surname LIKE '%' || ?2 || '%')
  AND p.PersonId NOT IN (SELECT PersonId FROM Linked)
  AND EXISTS (SELECT 1 FROM ClientPerson c WHERE c.PersonId = p.PersonId
               AND (c.RoleId IN (2, 14, 15) OR (?1 = 1 AND c.RoleId = 16)))
ORDER BY p.FirstName, p.Surname, p.PersonId
LIMIT ?5
)sql";

struct Timing
{
    double wallMs = 0;
    double cpuMs = 0;
    double rows = 0;
};

// The medians of a number of rounds. Like a page, the caller keeps the rows
// of the last round until the next ones arrive, so each round is the time
// until the rows are there, with the heap as a running application has it.
template <typename F> Timing timed(int rounds, F f)
{
    std::vector<double> wall, cpu;
    decltype(f(0)) shown {};
    qsizetype rowsSeen = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        const std::clock_t c = std::clock();
        t.start();
        auto rows = f(i);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(double(std::clock() - c) * 1000.0 / CLOCKS_PER_SEC);
        rowsSeen += rows.size();
        shown = std::move(rows);
    }
    return { median(wall), median(cpu), double(rowsSeen) / rounds };
}

qint64 intAt(const SqliteRow &r, const char *column)
{
    return r.intValue(QString::fromLatin1(column)).value_or(0);
}

// SQLite's 'now' (the register's birthday and overtraining rules) from the
// clock too: the default file system with the clock's time, made the default.
sqlite3_vfs g_clockVfs;

int clockTimeInt64(sqlite3_vfs *, sqlite3_int64 *julianMs)
{
    constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000LL;
    *julianMs = Clock::instance().nowUtc().toMSecsSinceEpoch() + kUnixEpochJulianMs;
    return SQLITE_OK;
}

int clockTime(sqlite3_vfs *vfs, double *julianDay)
{
    sqlite3_int64 ms = 0;
    clockTimeInt64(vfs, &ms);
    *julianDay = double(ms) / 86400000.0;
    return SQLITE_OK;
}

void takeSqliteNowFromTheClock()
{
    g_clockVfs = *sqlite3_vfs_find(nullptr);
    g_clockVfs.zName = "bench-clock";
    g_clockVfs.xCurrentTime = clockTime;
    if (g_clockVfs.iVersion >= 2)
        g_clockVfs.xCurrentTimeInt64 = clockTimeInt64;
    sqlite3_vfs_register(&g_clockVfs, 1);
}

// The same text prepared once with the C API; each round binds the same
// values and steps every row, reading each column as SQLite holds it.
class BareStatement
{
public:
    BareStatement(sqlite3 *db, std::string_view sql)
    {
        if (sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr)
            != SQLITE_OK) {
            std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    ~BareStatement() { sqlite3_finalize(m_stmt); }
    BareStatement(const BareStatement &) = delete;
    BareStatement &operator=(const BareStatement &) = delete;

    qsizetype run(const QVariantList &values)
    {
        bind(values);
        qsizetype rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            ++rows;
            readRow();
        }
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return rows;
    }
    qint64 sink() const { return m_sink; }

private:
    void bind(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values.at(i);
            if (v.isNull())
                sqlite3_bind_null(m_stmt, i + 1);
            else if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(m_stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else
                sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
        }
    }
    void readRow()
    {
        const int columns = sqlite3_column_count(m_stmt);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(m_stmt, c)) {
            case SQLITE_INTEGER:
                m_sink += sqlite3_column_int64(m_stmt, c);
                break;
            case SQLITE_TEXT:
                m_sink += sqlite3_column_bytes(m_stmt, c) + *sqlite3_column_text(m_stmt, c);
                break;
            default:
                break;
            }
        }
    }

    sqlite3_stmt *m_stmt = nullptr;
    qint64 m_sink = 0;
};

// Stands in for a row list in timed(): only its size is read.
struct RowCount
{
    qsizetype n = 0;
    qsizetype size() const { return n; }
};

// What the kiosk meets at one hour: people with a regular place in a session
// open now, with their birthdays; and the register of the day's fullest session.
struct Subject
{
    qint64 personId;
    qint64 sessionId;
    qint64 month;
    qint64 day;
};

struct Hour
{
    const char *day;
    QDateTime now;
    QString today;
    std::vector<Subject> subjects;
    qint64 registerSession = 0;
    qint64 attendanceRows = 0;
};

std::vector<Subject> subjectsAt(SqliteDatabase &db, const QString &today, const QString &hour)
{
    std::vector<Subject> subjects;
    for (const SqliteRow &r :
        db.query("SELECT sp.PersonId, sp.SessionId, CAST(substr(p.DateOfBirth, 6, 2) AS INTEGER) AS Month, "
                 "CAST(substr(p.DateOfBirth, 9, 2) AS INTEGER) AS Day "
                 "FROM SessionInstance si JOIN SessionPerson sp ON sp.SessionId = si.SessionId "
                 "JOIN Person p ON p.PersonId = sp.PersonId "
                 "WHERE si.SessionDate = ?1 AND si.IsOpen = 1 AND p.DateOfBirth IS NOT NULL "
                 "AND (CASE substr(si.Time, 9, 2) WHEN '00' THEN '24' ELSE substr(si.Time, 9, 2) END) >= ?2 "
                 "ORDER BY sp.PersonId",
            { today, hour }))
        subjects.push_back({ intAt(r, "PersonId"), intAt(r, "SessionId"), intAt(r, "Month"), intAt(r, "Day") });
    return subjects;
}

Hour hourOf(SqliteDatabase &db, const Day &day, QTime time)
{
    Hour h;
    h.day = day.label;
    h.now = QDateTime(kGenerated.date().addDays(day.fromGenerated), time);
    h.today = h.now.date().toString("yyyy-MM-dd");
    h.subjects = subjectsAt(db, h.today, h.now.toString("HH"));
    h.registerSession = db.scalar("SELECT si.SessionId FROM SessionInstance si "
                                  "JOIN SessionPerson sp ON sp.SessionId = si.SessionId "
                                  "WHERE si.SessionDate = ? GROUP BY si.SessionId ORDER BY count(*) DESC LIMIT 1",
                              { h.today })
                            .toLongLong();
    h.attendanceRows = db.scalar("SELECT COUNT(*) FROM Attendance WHERE SessionDate = ?", { h.today }).toLongLong();
    return h;
}

// Runs each query at one hour beside its bare statement and prints a line each.
class Report
{
public:
    Report(SqliteDatabase &db, int rounds, QStringList codes)
        : m_db(db)
        , m_rounds(rounds)
        , m_codes(std::move(codes))
    {
    }
    // The kiosk at one hour; with `administration`, the administration reads too.
    void at(const Hour &hour, bool administration);
    // The rows over their goal, one line each.
    void listOver() const;

private:
    // f(i) runs the named read of round i; q(i) gives its text and values for the bare statement.
    template <typename F, typename Q> void line(const char *name, double goalMs, F f, Q q)
    {
        const Timing app = timed(m_rounds, f);
        BareStatement bare(m_db.handle(), q(0).sql);
        const Timing raw = timed(m_rounds, [&](int i) { return RowCount { bare.run(q(i).values) }; });
        const bool over = goalMs > 0 && app.wallMs > goalMs;
        const char *mark = goalMs <= 0 ? "-" : (over ? "OVER" : "ok");
        std::printf("  %-38s %9.3f %8.3f %9.3f %7.2f %8.1f %6.0f %5s%s\n", name, app.wallMs, app.cpuMs, raw.wallMs,
            app.wallMs / raw.wallMs, app.rows, goalMs, mark, raw.rows == app.rows ? "" : "  (bare rows differ)");
        if (over)
            m_over.push_back(QStringLiteral("%1 %2 %3: %4 ms over %5")
                                 .arg(QString::fromLatin1(m_day), m_time, QString::fromLatin1(name))
                                 .arg(app.wallMs, 0, 'f', 3)
                                 .arg(goalMs, 0, 'f', 0));
    }
    // The new and the earlier read of the same rows, their rounds taken in turn so that both meet the
    // same load; the new one must be the faster.
    template <typename F, typename G> void versus(const char *name, F now, G earlier)
    {
        std::vector<Timing> a, b;
        for (int i = 0; i < m_rounds; ++i) {
            a.push_back(timed(1, [&](int) { return now(i); }));
            b.push_back(timed(1, [&](int) { return earlier(i); }));
        }
        const auto wall = [](const std::vector<Timing> &t) {
            std::vector<double> v;
            for (const Timing &x : t)
                v.push_back(x.wallMs);
            return median(v);
        };
        const double ms = wall(a), earlierMs = wall(b);
        const bool over = ms >= earlierMs;
        std::printf("  %-38s %9.3f %8s %9.3f %7.2f %8.1f %6s %5s%s\n", name, ms, "", earlierMs, ms / earlierMs,
            a.back().rows, "earlier", over ? "OVER" : "ok", a.back().rows == b.back().rows ? "" : "  (rows differ)");
        if (over)
            m_over.push_back(QStringLiteral("%1 %2 %3: %4 ms, the earlier text %5 ms")
                                 .arg(QString::fromLatin1(m_day), m_time, QString::fromLatin1(name))
                                 .arg(ms, 0, 'f', 3)
                                 .arg(earlierMs, 0, 'f', 3));
    }
    void kiosk(const Hour &hour);
    void administration(const Hour &hour);
    void crossTraining(const Hour &hour);
    const Subject &subject(const Hour &hour, int i) const
    {
        return hour.subjects.at((size_t(i) * 7919) % hour.subjects.size());
    }
    QString code(int i) const { return m_codes.at((i * 31) % m_codes.size()); }

    SqliteDatabase &m_db;
    int m_rounds;
    QStringList m_codes;
    const char *m_day = "";
    QString m_time;
    QStringList m_over;
};

void Report::at(const Hour &hour, bool administration)
{
    m_day = hour.day;
    m_time = hour.now.toString("HH:mm");
    std::printf("%s, %s: %zu people with a session open now, %lld attendance rows on the day (SQLite %s UTC); "
                "register of session %lld\n",
        hour.day, qPrintable(hour.now.toString("ddd yyyy-MM-dd HH:mm")), hour.subjects.size(),
        qlonglong(hour.attendanceRows), qPrintable(m_db.scalar("SELECT datetime('now')").toString()),
        qlonglong(hour.registerSession));
    std::printf("  %-38s %9s %8s %9s %7s %8s %6s %5s\n", "query", "wall ms", "cpu ms", "bare ms", "ratio", "rows",
        "goal", "mark");
    if (!hour.subjects.empty())
        kiosk(hour);
    if (administration) {
        this->administration(hour);
        crossTraining(hour);
    }
    std::printf("\n");
}

void Report::listOver() const
{
    if (m_over.isEmpty()) {
        std::printf("every row within its goal\n");
        return;
    }
    std::printf("%lld rows over their goal:\n", qlonglong(m_over.size()));
    for (const QString &line : m_over)
        std::printf("  %s\n", qPrintable(line));
}

void Report::kiosk(const Hour &h)
{
    const QDateTime now = h.now;
    line(
        "qryScanBarcode", kKioskGoalMs, [&](int i) { return performQryScanBarcode(m_db, code(i)); },
        [&](int i) { return qryScanBarcodeQuery(code(i)); });
    line(
        "qryProfile", kKioskGoalMs, [&](int i) { return performQryProfile(m_db, 0, 0, subject(h, i).personId, now); },
        [&](int i) { return qryProfileQuery(0, 0, subject(h, i).personId, now); });
    line(
        "qryMonthPage", kKioskGoalMs, [&](int) { return performQryMonthPage(m_db, 0, 0, now); },
        [&](int) { return qryMonthPageQuery(0, 0, now); });
    line(
        "qryDayPage", kKioskGoalMs, [&](int i) { return performQryDayPage(m_db, 0, 0, subject(h, i).month, now); },
        [&](int i) { return qryDayPageQuery(0, 0, subject(h, i).month, now); });
    line(
        "qrySelectProfile", kKioskGoalMs,
        [&](int i) { return performQrySelectProfile(m_db, 0, subject(h, i).day, 0, subject(h, i).month, now); },
        [&](int i) { return qrySelectProfileQuery(0, subject(h, i).day, 0, subject(h, i).month, now); });
    line(
        "PackagesLogicSessionAllowed", kKioskGoalMs,
        [&](int i) {
            return performPackagesLogicSessionAllowed(m_db, subject(h, i).personId, h.today, subject(h, i).sessionId);
        },
        [&](int i) {
            return packagesLogicSessionAllowedQuery(subject(h, i).personId, h.today, subject(h, i).sessionId);
        });
    line(
        "PackagesLogicNonSessionAllowed", kKioskGoalMs,
        [&](int i) { return performPackagesLogicNonSessionAllowed(m_db, subject(h, i).personId, h.today); },
        [&](int i) { return packagesLogicNonSessionAllowedQuery(subject(h, i).personId, h.today); });
}

void Report::administration(const Hour &h)
{
    line(
        "qrySessionSelect", kAdminGoalMs, [&](int) { return performQrySessionSelect(m_db, 0, 0, h.today); },
        [&](int) { return qrySessionSelectQuery(0, 0, h.today); });
    line(
        "qryAdminAttendance", kAdminGoalMs,
        [&](int) {
            return performQryAdminAttendance(m_db, "", h.today, h.registerSession, true, true, true, true, true, true,
                true, true, true, true, true, true);
        },
        [&](int) {
            return qryAdminAttendanceQuery(
                "", h.today, h.registerSession, true, true, true, true, true, true, true, true, true, true, true, true);
        });
    line(
        "qryAdminAttendance (search)", kAdminGoalMs,
        [&](int) {
            return performQryAdminAttendance(m_db, "ol", h.today, h.registerSession, true, true, true, true, true, true,
                true, true, true, true, true, true);
        },
        [&](int) {
            return qryAdminAttendanceQuery("ol", h.today, h.registerSession, true, true, true, true, true, true, true,
                true, true, true, true, true);
        });
}

// The page reads its list a page at a time: the first one, one from the
// middle of the whole list, and the same with a search. A whole search is
// held to the administration goal too; the whole list without a search,
// which the page never reads at once, is shown for comparison, without one.
void Report::crossTraining(const Hour &h)
{
    const qint64 page = kCrossTrainingPageSize, session = h.registerSession;
    const auto middleOf = [&](const QString &search) -> std::optional<CrossTrainingKey> {
        const auto whole = performQryCrossTraining(m_db, 1, search, h.today, session);
        return whole.isEmpty() ? std::nullopt : std::optional(CrossTrainingKey::of(whole.at(whole.size() / 2)));
    };
    for (const QString &search : { QString(), QStringLiteral("ol") }) {
        const std::optional<CrossTrainingKey> middle = middleOf(search);
        const QByteArray first = "qryCrossTraining" + QByteArray(search.isEmpty() ? "" : " search") + ", first page";
        const QByteArray mid = "qryCrossTraining" + QByteArray(search.isEmpty() ? "" : " search") + ", middle page";
        const QByteArray whole = "qryCrossTraining" + QByteArray(search.isEmpty() ? "" : " search") + ", whole list";
        line(
            first.constData(), kAdminGoalMs,
            [&](int) { return performQryCrossTraining(m_db, 1, search, h.today, session, std::nullopt, page); },
            [&](int) { return qryCrossTrainingQuery(1, search, h.today, session, std::nullopt, page); });
        line(
            mid.constData(), kAdminGoalMs,
            [&](int) { return performQryCrossTraining(m_db, 1, search, h.today, session, middle, page); },
            [&](int) { return qryCrossTrainingQuery(1, search, h.today, session, middle, page); });
        line(
            whole.constData(), search.isEmpty() ? 0 : kAdminGoalMs,
            [&](int) { return performQryCrossTraining(m_db, 1, search, h.today, session); },
            [&](int) { return qryCrossTrainingQuery(1, search, h.today, session); });
        if (!search.isEmpty())
            versus(
                "  beside the earlier text (bare: earlier)",
                [&](int) { return performQryCrossTraining(m_db, 1, search, h.today, session); },
                [&](int) {
                    return readQuery<QryCrossTrainingRow>(
                        m_db, kEarlierCrossTrainingSearch, qryCrossTrainingQuery(1, search, h.today, session).values);
                });
    }
}

std::unique_ptr<SqliteDatabase> generatedSchool(const QString &path, int people, SchoolData &data)
{
    auto db = SqliteDatabase::open(path);
    performSetupDatabase(*db);
    SchoolDataOptions options;
    options.people = people;
    options.now = kGenerated;
    data = generateSchoolData(options);
    QElapsedTimer load;
    load.start();
    writeSchoolData(*db, data);
    std::printf("generated %d people, %lld attendance rows, %lld occurrences; written in %.0f ms\n\n", people,
        qlonglong(data.table("Attendance").rows.size()), qlonglong(data.table("SessionInstance").rows.size()),
        double(load.elapsed()));
    return db;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FixedClock clock(kGenerated);
    Clock::setInstance(&clock);
    takeSqliteNowFromTheClock();
    const int people = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(3, atoi(argv[2])) : 25;

    QTemporaryDir dir;
    SchoolData data;
    auto db = generatedSchool(argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.filePath("bench.db"), people, data);
    QStringList codes;
    for (const QVariantList &b : data.table("Barcode").rows)
        codes << b.at(1).toString();
    Report report(*db, rounds, codes);
    for (const Day &day : kDays)
        for (const QTime &time : kHours) {
            const Hour hour = hourOf(*db, day, time);
            clock.set(hour.now);
            report.at(hour, time == kGenerated.time());
        }
    report.listOver();
    Clock::setInstance(nullptr);
    return 0;
}
