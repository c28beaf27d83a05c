// Times the kiosk and administration queries on a generated school of
// 10,000 people, each beside a bare primary-key lookup of the same run.
// Prints; asserts nothing. Usage: bench_queries [people] [rounds] [database file to keep]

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
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int people = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(3, atoi(argv[2])) : 25;

    QTemporaryDir dir;
    auto db = SqliteDatabase::open(argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.filePath("bench.db"));
    performSetupDatabase(*db);
    SchoolDataOptions options;
    options.people = people;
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
    QList<qint64> ids;
    for (const SqliteRow &r : db->query("SELECT PersonId FROM Person ORDER BY PersonId"))
        ids << intAt(r, "PersonId");
    QStringList codes;
    for (const QVariantList &b : data.table("Barcode").rows)
        codes << b.at(1).toString();
    if (subjects.empty() || ids.isEmpty()) {
        std::printf("the generated school has no session open now\n");
        return 1;
    }
    std::printf(
        "%zu people with a session open now; register of session %lld\n\n", subjects.size(), qlonglong(sessionId));

    const double pk = medianMs(rounds * 20, [&](int i) {
        return db->query("SELECT FirstName FROM Person WHERE PersonId = ?", { ids.at((i * 7919) % ids.size()) });
    });
    std::printf("%-32s %9s %9s %8s %7s %9s\n", "query", "median ms", "pk ms", "ratio", "rows", "target");
    auto report = [&](const char *name, double targetMs, auto f) {
        double rows = 0;
        const double ms = medianMs(rounds, f, &rows);
        std::printf("%-32s %9.3f %9.4f %8.0f %7.1f %6.0f ms%s\n", name, ms, pk, ms / pk, rows, targetMs,
            ms <= targetMs ? "" : "  OVER");
    };
    auto subject = [&](int i) -> const Subject & { return subjects.at((size_t(i) * 7919) % subjects.size()); };

    report("qryScanBarcode", 20, [&](int i) { return performQryScanBarcode(*db, codes.at((i * 31) % codes.size())); });
    report("qryProfile", 20, [&](int i) { return performQryProfile(*db, 0, 0, subject(i).personId, now); });
    report("qryMonthPage", 20, [&](int) { return performQryMonthPage(*db, 0, 0, now); });
    report("qryDayPage", 20, [&](int i) { return performQryDayPage(*db, 0, 0, subject(i).month, now); });
    report("qrySelectProfile", 20,
        [&](int i) { return performQrySelectProfile(*db, 0, subject(i).day, 0, subject(i).month, now); });
    report("PackagesLogicSessionAllowed", 20, [&](int i) {
        return performPackagesLogicSessionAllowed(*db, subject(i).personId, today, subject(i).sessionId);
    });
    report("PackagesLogicNonSessionAllowed", 20,
        [&](int i) { return performPackagesLogicNonSessionAllowed(*db, subject(i).personId, today); });
    report("qrySessionSelect", 50, [&](int) { return performQrySessionSelect(*db, 0, 0, today); });
    report("qryAdminAttendance", 50, [&](int) {
        return performQryAdminAttendance(
            *db, "", today, sessionId, true, true, true, true, true, true, true, true, true, true, true, true);
    });
    report("qryCrossTraining", 50, [&](int) { return performQryCrossTraining(*db, 1, "", today, sessionId); });
    report(
        "qryCrossTraining (search)", 50, [&](int) { return performQryCrossTraining(*db, 1, "ol", today, sessionId); });
    return 0;
}
