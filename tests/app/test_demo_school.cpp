// The barcodes the demo server prints, on a kiosk that downloaded the demo
// school from it the way a new device does: each checks its person in at once
// (one session open, with room, needing no booking the person lacks) at every
// school the kiosk may choose, at any hour of the day, on later days too.
#include "core/app_state.h"
#include "core/running_clock.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "demo_school.h"
#include "support/app_database.h"
#include "support/memory_secure_store.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "sync/sync_service.h"
#include "sync/sync_singleton.h"

#include <QFuture>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QDateTime kServerStart(QDate(2026, 12, 16), QTime(10, 20));

// What a scan of `code` at the kiosk of `clientId` and `locationId` (0: all)
// finds at `when`: empty when it checks the person in at once, else why not.
QString scanOutcome(SqliteDatabase &db, const QString &code, qint64 clientId, qint64 locationId, const QDateTime &when)
{
    const QList<QryScanBarcodeRow> people = performQryScanBarcode(db, code);
    if (people.size() != 1)
        return QStringLiteral("%1 people hold the code").arg(people.size());
    const QList<QryProfileRow> open = performQryProfile(db, clientId, locationId, people.first().personId(), when);
    if (open.size() != 1)
        return QStringLiteral("%1 sessions open").arg(open.size());
    const QryProfileRow &session = open.first();
    if (session.isFull() != 0)
        return QStringLiteral("the session is full");
    if (session.isRegistered() != 1 && session.bookingCondition() != 1)
        return QStringLiteral("the session needs a booking");
    if (session.value(QStringLiteral("SessionType")).toLongLong() == 2) {
        const QList<PackagesLogicSessionAllowedRow> allowed = performPackagesLogicSessionAllowed(
            db, people.first().personId(), when.date().toString(QStringLiteral("yyyy-MM-dd")), session.sessionId());
        if (!allowed.isEmpty() && allowed.first().value(QStringLiteral("Availability")).toLongLong() < 1)
            return QStringLiteral("no allowance left");
    }
    return {};
}

// The kiosk's location choices that the demo's steps name: all, and "Main Hall".
QList<qint64> namedLocations(SqliteDatabase &db, qint64 clientId, const QDate &day)
{
    QList<qint64> ids { 0 };
    for (const GetSessionLocationsRow &l : performGetSessionLocations(db, clientId, day.toString(Qt::ISODate)))
        if (l.locationName() == QLatin1String("Main Hall"))
            ids << l.locationId();
    return ids;
}

} // namespace

TEST(DemoSchoolBarcodes, CheckInAtOnceAtEverySchoolAtAnyHour)
{
    static const RunningClock clock(kServerStart);
    Clock::setInstance(&clock);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    openAppDatabase(dir);
    const DemoSchool school = makeDemoSchool(clock.nowLocal(), 60);
    ASSERT_FALSE(school.barcodes.isEmpty());
    StandInServer server;
    ASSERT_TRUE(serveAccount(server, school.username, school.password, school.token, 10));
    server.loadData(school.data);

    // A new device signed in: the first download.
    FFAppState &state = FFAppState::instance();
    runSync(state.initializePersistedState(std::make_shared<MemorySecureStore>()));
    state.setToken(school.token);
    state.setExpires(QStringLiteral("2099-01-01T00:00:00Z"));
    state.updateLoginDetailsStruct([&](LoginDetailsStruct &d) {
        d.Username = school.username;
        d.Password = school.password;
    });
    state.shouldStopSync = false;
    SyncSingleton::instance().setOnlineCheck([] { return true; });
    runSync(backgroundSync(3));

    const QList<QDateTime> times { kServerStart, kServerStart.addSecs(29 * 60), QDateTime(kServerStart.date(), QTime(0, 5)),
        QDateTime(kServerStart.date(), QTime(23, 55)), QDateTime(kServerStart.date().addDays(1), QTime(15, 0)),
        QDateTime(kServerStart.date().addDays(9), QTime(7, 30)) };
    QFuture<QStringList> checked = SQLiteManager::instance().run([&](SqliteDatabase &db) {
        QStringList faults;
        const QList<QrySchoolSelectRow> schools = performQrySchoolSelect(db);
        if (schools.size() < 2)
            faults << QStringLiteral("%1 schools downloaded").arg(schools.size());
        for (const QString &line : school.barcodes)
            for (const QrySchoolSelectRow &s : schools)
                for (const QDateTime &when : times) {
                    const QList<qint64> locations = namedLocations(db, s.clientId(), when.date());
                    if (locations.size() != 2)
                        faults << QStringLiteral("school %1 has no \"Main Hall\" session").arg(s.clientId());
                    for (const qint64 location : locations) {
                        const QString code = line.section(QStringLiteral(": "), 0, 0);
                        const QString outcome = scanOutcome(db, code, s.clientId(), location, when);
                        if (!outcome.isEmpty())
                            faults << QStringLiteral("%1 at school %2, location %3, at %4: %5")
                                          .arg(code)
                                          .arg(s.clientId())
                                          .arg(location)
                                          .arg(when.toString(Qt::ISODate), outcome);
                    }
                }
        return faults;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked.isFinished(); }, 20000));
    EXPECT_TRUE(checked.result().isEmpty()) << checked.result().join(QLatin1Char('\n')).toStdString();

    SyncSingleton::instance().setOnlineCheck({});
    runSync(SyncSingleton::instance().pause()).reset(); // lets go of the sync lock beside the database
    runSync(SQLiteManager::instance().close());
    Clock::setInstance(nullptr);
}
