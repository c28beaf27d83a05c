// Times the kiosk and administration queries on a generated school of
// 10,000 people, each beside the same statement stepped bare (the same text
// and values through the C API, no row objects) in the same run.
// The clock stands still at a fixed hour with sessions open, for the
// application and for SQLite's own 'now', so the figures do not depend on
// when it runs. Prints; asserts nothing.
// Usage: bench_queries [people] [rounds] [database file to keep]

#include "core/clock.h"
#include "data/school_data.h"
#include "db/queries/admin_queries.h"
#include "db/queries/checkin_queries.h"
#include "db/schema.h"
#include "db/sqlite_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {
// The median of a number of rounds. Like a page, the caller keeps the rows of
// the last round until the next ones arrive, so each round is the time until
// the rows are there, with the heap as a running application has it.
template <typename F> double medianMs(int rounds, F f, double *rowCount = nullptr)
{
    std::vector<double> times;
    decltype(f(0)) shown {};
    qsizetype rowsSeen = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        auto rows = f(i);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        rowsSeen += rows.size();
        shown = std::move(rows);
    }
    if (rowCount)
        *rowCount = double(rowsSeen) / rounds;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

qint64 intAt(const SqliteRow &r, const char *column)
{
    return r.intValue(QString::fromLatin1(column)).value_or(0);
}

// A Wednesday evening: today's sessions have ended, run now and are still to come.
const QDateTime kNow(QDate(2026, 3, 11), QTime(17, 40));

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
        qsizetype rows = 0;
        const int columns = sqlite3_column_count(m_stmt);
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            ++rows;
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
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return rows;
    }
    qint64 sink() const { return m_sink; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    qint64 m_sink = 0;
};

// Stands in for a row list in medianMs: only its size is read.
struct RowCount
{
    qsizetype n = 0;
    qsizetype size() const { return n; }
};
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FixedClock clock(kNow);
    Clock::setInstance(&clock);
    takeSqliteNowFromTheClock();
    const int people = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(3, atoi(argv[2])) : 25;

    QTemporaryDir dir;
    auto db = SqliteDatabase::open(argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.filePath("bench.db"));
    performSetupDatabase(*db);
    SchoolDataOptions options;
    options.people = people;
    options.now = Clock::instance().nowLocal();
    const SchoolData data = generateSchoolData(options);
    QElapsedTimer load;
    load.start();
    writeSchoolData(*db, data);
    std::printf("generated %d people, %lld attendance rows, %lld occurrences; written in %.0f ms\n", people,
        qlonglong(data.table("Attendance").rows.size()), qlonglong(data.table("SessionInstance").rows.size()),
        double(load.elapsed()));

    const QDateTime now = data.options.now;
    const QString today = now.date().toString("yyyy-MM-dd");
    const QString hour = now.toString("HH");

    // What the kiosk meets: people with a regular place in a session open now,
    // with their birthdays and the package that covers that session.
    struct Subject
    {
        qint64 personId;
        qint64 sessionId;
        qint64 month;
        qint64 day;
    };
    std::vector<Subject> subjects;
    for (const SqliteRow &r :
        db->query("SELECT sp.PersonId, sp.SessionId, CAST(substr(p.DateOfBirth, 6, 2) AS INTEGER) AS Month, "
                  "CAST(substr(p.DateOfBirth, 9, 2) AS INTEGER) AS Day "
                  "FROM SessionInstance si JOIN SessionPerson sp ON sp.SessionId = si.SessionId "
                  "JOIN Person p ON p.PersonId = sp.PersonId "
                  "WHERE si.SessionDate = ?1 AND si.IsOpen = 1 AND p.DateOfBirth IS NOT NULL "
                  "AND (CASE substr(si.Time, 9, 2) WHEN '00' THEN '24' ELSE substr(si.Time, 9, 2) END) >= ?2 "
                  "ORDER BY sp.PersonId",
            { today, hour }))
        subjects.push_back({ intAt(r, "PersonId"), intAt(r, "SessionId"), intAt(r, "Month"), intAt(r, "Day") });
    // The register: today's occurrence with the most people linked to it.
    const qint64 sessionId = db->scalar("SELECT si.SessionId FROM SessionInstance si "
                                        "JOIN SessionPerson sp ON sp.SessionId = si.SessionId "
                                        "WHERE si.SessionDate = ? GROUP BY si.SessionId ORDER BY count(*) DESC LIMIT 1",
                                   { today })
                                 .toLongLong();
    QStringList codes;
    for (const QVariantList &b : data.table("Barcode").rows)
        codes << b.at(1).toString();
    if (subjects.empty()) {
        std::printf("the generated school has no session open now\n");
        return 1;
    }
    std::printf("%zu people with a session open now (%s, SQLite %s UTC); register of session %lld\n\n", subjects.size(),
        qPrintable(now.toString("ddd yyyy-MM-dd HH:mm")), qPrintable(db->scalar("SELECT datetime('now')").toString()),
        qlonglong(sessionId));

    // The administration goals: 50 ms for a school of 10,000 people, 100 ms for 100,000.
    const double adminTarget = people >= 100000 ? 100 : 50;
    std::printf("%-32s %9s %9s %8s %7s %9s\n", "query", "median ms", "bare ms", "ratio", "rows", "target");
    // f(i) runs the named read of round i; q(i) gives its text and values for the bare statement.
    auto report = [&](const char *name, double targetMs, auto f, auto q) {
        double rows = 0;
        const double ms = medianMs(rounds, f, &rows);
        BareStatement bare(db->handle(), q(0).sql);
        double bareRows = 0;
        const double bareMs = medianMs(
            rounds, [&](int i) { return RowCount { bare.run(q(i).values) }; }, &bareRows);
        std::printf("%-32s %9.3f %9.3f %8.2f %7.1f %6.0f ms%s%s\n", name, ms, bareMs, ms / bareMs, rows, targetMs,
            ms <= targetMs ? "" : "  OVER", bareRows == rows ? "" : "  (bare rows differ)");
    };
    auto subject = [&](int i) -> const Subject & { return subjects.at((size_t(i) * 7919) % subjects.size()); };

    auto codeAt = [&](int i) { return codes.at((i * 31) % codes.size()); };
    report(
        "qryScanBarcode", 20, [&](int i) { return performQryScanBarcode(*db, codeAt(i)); },
        [&](int i) { return qryScanBarcodeQuery(codeAt(i)); });
    report(
        "qryProfile", 20, [&](int i) { return performQryProfile(*db, 0, 0, subject(i).personId, now); },
        [&](int i) { return qryProfileQuery(0, 0, subject(i).personId, now); });
    report(
        "qryMonthPage", 20, [&](int) { return performQryMonthPage(*db, 0, 0, now); },
        [&](int) { return qryMonthPageQuery(0, 0, now); });
    report(
        "qryDayPage", 20, [&](int i) { return performQryDayPage(*db, 0, 0, subject(i).month, now); },
        [&](int i) { return qryDayPageQuery(0, 0, subject(i).month, now); });
    report(
        "qrySelectProfile", 20,
        [&](int i) { return performQrySelectProfile(*db, 0, subject(i).day, 0, subject(i).month, now); },
        [&](int i) { return qrySelectProfileQuery(0, subject(i).day, 0, subject(i).month, now); });
    report(
        "PackagesLogicSessionAllowed", 20,
        [&](int i) {
            return performPackagesLogicSessionAllowed(*db, subject(i).personId, today, subject(i).sessionId);
        },
        [&](int i) { return packagesLogicSessionAllowedQuery(subject(i).personId, today, subject(i).sessionId); });
    report(
        "PackagesLogicNonSessionAllowed", 20,
        [&](int i) { return performPackagesLogicNonSessionAllowed(*db, subject(i).personId, today); },
        [&](int i) { return packagesLogicNonSessionAllowedQuery(subject(i).personId, today); });
    report(
        "qrySessionSelect", adminTarget, [&](int) { return performQrySessionSelect(*db, 0, 0, today); },
        [&](int) { return qrySessionSelectQuery(0, 0, today); });
    report(
        "qryAdminAttendance", adminTarget,
        [&](int) {
            return performQryAdminAttendance(
                *db, "", today, sessionId, true, true, true, true, true, true, true, true, true, true, true, true);
        },
        [&](int) {
            return qryAdminAttendanceQuery(
                "", today, sessionId, true, true, true, true, true, true, true, true, true, true, true, true);
        });
    report(
        "qryCrossTraining", adminTarget, [&](int) { return performQryCrossTraining(*db, 1, "", today, sessionId); },
        [&](int) { return qryCrossTrainingQuery(1, "", today, sessionId); });
    report(
        "qryCrossTraining (search)", adminTarget,
        [&](int) { return performQryCrossTraining(*db, 1, "ol", today, sessionId); },
        [&](int) { return qryCrossTrainingQuery(1, "ol", today, sessionId); });
    // The page reads its list a page at a time: the first one, and one from the middle of the whole list.
    const qint64 page = kCrossTrainingPageSize;
    const auto whole = performQryCrossTraining(*db, 1, "", today, sessionId);
    const std::optional<CrossTrainingKey> middle
        = whole.isEmpty() ? std::nullopt : std::optional(CrossTrainingKey::of(whole.at(whole.size() / 2)));
    report(
        "qryCrossTraining, first page", adminTarget,
        [&](int) { return performQryCrossTraining(*db, 1, "", today, sessionId, std::nullopt, page); },
        [&](int) { return qryCrossTrainingQuery(1, "", today, sessionId, std::nullopt, page); });
    report(
        "qryCrossTraining, middle page", adminTarget,
        [&](int) { return performQryCrossTraining(*db, 1, "", today, sessionId, middle, page); },
        [&](int) { return qryCrossTrainingQuery(1, "", today, sessionId, middle, page); });
    report(
        "qryCrossTraining search, page 1", adminTarget,
        [&](int) { return performQryCrossTraining(*db, 1, "ol", today, sessionId, std::nullopt, page); },
        [&](int) { return qryCrossTrainingQuery(1, "ol", today, sessionId, std::nullopt, page); });
    Clock::setInstance(nullptr);
    return 0;
}
