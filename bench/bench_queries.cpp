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
#include <functional>
#include <vector>

namespace {
double medianMs(int rounds, const std::function<void(int)> &f)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f(i);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
    // People with an open session now, and the sessions of today, to query with.
    QList<qint64> ids;
    for (const auto &r : db->query("SELECT PersonId FROM Person ORDER BY PersonId"))
        ids << r.intValue("PersonId").value();
    const qint64 sessionId = db->scalar("SELECT SessionId FROM SessionInstance WHERE SessionDate = ? LIMIT 1", {today})
                                 .toLongLong();
    QStringList codes;
    for (const QVariantList &b : data.table("Barcode").rows)
        codes << b.at(1).toString();

    const double pk = medianMs(rounds * 20, [&](int i) {
        db->query("SELECT FirstName FROM Person WHERE PersonId = ?", {ids.at((i * 7919) % ids.size())});
    });
    std::printf("%-36s %9s %9s %8s %8s\n", "query", "median ms", "pk ms", "ratio", "target");
    auto report = [&](const char *name, double targetMs, const std::function<void(int)> &f) {
        const double ms = medianMs(rounds, f);
        std::printf("%-36s %9.3f %9.4f %8.0f %6.0f ms%s\n", name, ms, pk, ms / pk, targetMs,
                    ms <= targetMs ? "" : "  OVER");
    };
    auto person = [&](int i) { return ids.at((i * 7919) % ids.size()); };

    report("qryScanBarcode", 20, [&](int i) { performQryScanBarcode(*db, codes.at((i * 31) % codes.size())); });
    report("qryProfile", 20, [&](int i) { performQryProfile(*db, 0, 0, person(i), now); });
    report("qryMonthPage", 20, [&](int) { performQryMonthPage(*db, 0, 0, now); });
    report("qryDayPage", 20, [&](int i) { performQryDayPage(*db, 0, 0, 1 + i % 12, now); });
    report("qrySelectProfile", 20, [&](int i) { performQrySelectProfile(*db, 0, 1 + i % 28, 0, 1 + i % 12, now); });
    report("PackagesLogicSessionAllowed", 20,
           [&](int i) { performPackagesLogicSessionAllowed(*db, person(i), today, sessionId); });
    report("PackagesLogicNonSessionAllowed", 20,
           [&](int i) { performPackagesLogicNonSessionAllowed(*db, person(i), today); });
    report("qrySessionSelect", 50, [&](int) { performQrySessionSelect(*db, 0, 0, today); });
    report("qryAdminAttendance", 50, [&](int) {
        performQryAdminAttendance(*db, "", today, sessionId, true, true, true, true, true, true, true, true, true, true,
                                  true, true);
    });
    report("qryCrossTraining", 50, [&](int) { performQryCrossTraining(*db, 1, "", today, sessionId); });
    return 0;
}
