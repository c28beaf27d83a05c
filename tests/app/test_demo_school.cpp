// The barcodes the demo server prints, on a kiosk that downloaded the demo
// school from it the way a new device does: each checks its person in at once
// (one session open, with room, needing no booking the person lacks) at every
// school the kiosk may choose, at any hour of the day, on later days too.
#include "core/app_state.h"
#include "core/error_reporting.h"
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
#include <QJsonArray>
#include <QJsonObject>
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

// A new device signed in at the demo server: the first download.
void downloadTheDemoAsANewDevice(StandInServer &server, const DemoSchool &school)
{
    ASSERT_TRUE(serveAccount(server, school.username, school.password, school.token, 10));
    server.loadData(school.data);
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
}

void leaveTheDemoDevice()
{
    SyncSingleton::instance().setOnlineCheck({});
    runSync(SyncSingleton::instance().pause()).reset(); // lets go of the sync lock beside the database
    runSync(SQLiteManager::instance().close());
    Clock::setInstance(nullptr);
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
    ASSERT_NO_FATAL_FAILURE(downloadTheDemoAsANewDevice(server, school));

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

    leaveTheDemoDevice();
}

// A prospect's check-in makes an appointment at the kiosk; the demo server
// keeps it as a real server does, with its session's name, place and times,
// and serves it back whole: no element of the next downloads is skipped.
TEST(DemoSchoolUploads, AProspectsAppointmentComesBackWithItsTimes)
{
    static const RunningClock clock(kServerStart);
    Clock::setInstance(&clock);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    openAppDatabase(dir);
    const DemoSchool school = makeDemoSchool(clock.nowLocal(), 60);
    StandInServer server;
    server.setApplyUploads(true); // as the demo server does
    ASSERT_NO_FATAL_FAILURE(downloadTheDemoAsANewDevice(server, school));

    // A prospect of a school and one of that school's sessions today, without an appointment yet.
    const QString today = kServerStart.date().toString(QStringLiteral("yyyy-MM-dd"));
    QFuture<QList<SqliteRow>> found = SQLiteManager::instance().run([today](SqliteDatabase &db) {
        return db.query("SELECT cp.PersonId, si.SessionId, si.SessionDate FROM ClientPerson cp "
                        "JOIN SessionInstance si ON si.ClientId = cp.ClientId "
                        "WHERE cp.RoleId = 16 AND substr(si.SessionDate, 1, 10) = ? AND NOT EXISTS "
                        "(SELECT 1 FROM Appointment a WHERE a.PersonId = cp.PersonId AND a.SessionId = si.SessionId) "
                        "ORDER BY cp.PersonId, si.SessionId LIMIT 1",
            { today });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.isFinished(); }, 10000));
    ASSERT_EQ(found.result().size(), 1) << "the demo school has no prospect to check in";
    const SqliteRow pick = found.result().first();
    const qint64 personId = pick.value(QStringLiteral("PersonId")).toLongLong();
    const qint64 sessionId = pick.value(QStringLiteral("SessionId")).toLongLong();
    runSync(SQLiteManager::instance().markAppointment(
        1, personId, pick.value(QStringLiteral("SessionDate")).toString(), sessionId));

    QList<ErrorReport> reports;
    setErrorSink([&reports](const ErrorReport &r) { reports << r; });
    runSync(backgroundSync(2)); // uploads it, and downloads it back
    runSync(backgroundSync(2));
    setErrorSink({});

    ASSERT_EQ(server.requestsTo("POST", QStringLiteral("/api/appointment")).size(), 1);
    QJsonObject kept;
    for (const QJsonValue &v : server.data(QStringLiteral("/api/appointment")).toArray())
        for (const QJsonValue &who : v.toObject().value(QLatin1String("attendees")).toArray())
            if (who.toObject().value(QLatin1String("personId")).toInteger() == personId
                && v.toObject().value(QLatin1String("sessionId")).toInteger() == sessionId)
                kept = v.toObject();
    ASSERT_FALSE(kept.isEmpty()) << "the server did not keep the appointment";
    for (const char *key : { "startTime", "endTime", "appointmentName" })
        EXPECT_FALSE(kept.value(QLatin1String(key)).toString().isEmpty()) << key;
    for (const ErrorReport &r : reports)
        ADD_FAILURE() << r.className.toStdString() << ": " << r.message.toStdString();

    QFuture<QList<SqliteRow>> stored = SQLiteManager::instance().run([personId, sessionId](SqliteDatabase &db) {
        return db.query("SELECT AppointmentId, SessionTime, SyncComplete FROM Appointment "
                        "WHERE PersonId = ? AND SessionId = ?",
            { personId, sessionId });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.isFinished(); }, 10000));
    ASSERT_EQ(stored.result().size(), 1);
    const SqliteRow row = stored.result().first();
    EXPECT_EQ(row.value(QStringLiteral("AppointmentId")).toLongLong(), kept.value("appointmentId").toInteger());
    EXPECT_EQ(row.value(QStringLiteral("SyncComplete")).toLongLong(), 1);
    EXPECT_TRUE(row.value(QStringLiteral("SessionTime")).toString().contains(QStringLiteral(" - ")))
        << row.value(QStringLiteral("SessionTime")).toString().toStdString();
    leaveTheDemoDevice();
}
